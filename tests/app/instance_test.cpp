// One monitor per program file: a second start of the same file brings the running
// monitor to the front and ends at once; a start after the first has ended runs; copies in
// other folders run side by side; every running monitor holds the session-wide marker.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "sim/sim_testing.h"
#include "tests/support/monitor_run.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::sim::SimFixture;
using namespace velmo::monitor;

namespace {

bool MarkerHeld() {
  HANDLE marker = ::OpenMutexW(SYNCHRONIZE, FALSE, kMarker);
  if (!marker) return false;
  ::CloseHandle(marker);
  return true;
}

// A window of the test's own, to take the front away from the program.
HWND MakeForegroundWindow() {
  HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SetForegroundWindow(hwnd);
  return hwnd;
}

}  // namespace

TEST(SingleInstance, ASecondStartBringsTheRunningWindowToTheFrontAndEnds) {
  SimFixture sim;
  EXPECT_FALSE(MarkerHeld()) << "a monitor runs already";
  drv::Program first;
  ASSERT_TRUE(first.Start(ProgramPath(), drv::ExeFolder()));
  HWND main = drv::WaitTopWindow(first.pid(), kMainCaption);
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(MarkerHeld());
  EXPECT_EQ(velmo::probe::MutexSecurity(kMarker), kMarkerSecurity) << "not every user may see it";
  const std::string loaded = sim.LogText();

  HWND other = MakeForegroundWindow();
  ASSERT_EQ(::GetForegroundWindow(), other);
  drv::Program second;
  ASSERT_TRUE(second.Start(ProgramPath(), drv::ExeFolder()));
  DWORD code = 1;
  EXPECT_TRUE(second.WaitExit(drv::kWaitMs, &code));
  EXPECT_EQ(code, 0u);
  // The foreground passes to another process's window when that process takes it up, a
  // moment after the second start has ended: until then the system reads it as no window.
  EXPECT_TRUE(drv::WaitUntil([&] { return ::GetForegroundWindow() == main; }))
      << "the running monitor did not come to the front: the foreground is " << ::GetForegroundWindow()
      << ", the monitor " << main;
  EXPECT_TRUE(sim.LogText() == loaded) << "the second start reached the printer";
  EXPECT_TRUE(first.Running());
  ::DestroyWindow(other);

  // Once the first has ended, a start runs as always.
  CloseAndExpectEnd(first, main);
  EXPECT_FALSE(MarkerHeld());
  drv::Program third;
  ASSERT_TRUE(third.Start(ProgramPath(), drv::ExeFolder()));
  HWND again = drv::WaitTopWindow(third.pid(), kMainCaption);
  ASSERT_NE(again, nullptr) << "a start after the end did not run";
  CloseAndExpectEnd(third, again);
}

// Another folder, another program file: both run, each with its own component, and both
// hold the marker; it goes with the last of them.
TEST(SingleInstance, CopiesInOtherFoldersRunSideBySide) {
  SimFixture sim;
  const std::wstring folder = drv::MakeTempFolder(L"velmo_copy_");
  ASSERT_TRUE(drv::CopyInto(ProgramPath(), folder));
  ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kPortDll, folder));

  drv::Program here, there;
  ASSERT_TRUE(here.Start(ProgramPath(), drv::ExeFolder()));
  HWND mainHere = drv::WaitTopWindow(here.pid(), kMainCaption);
  ASSERT_NE(mainHere, nullptr);
  ASSERT_TRUE(there.Start(folder + L"\\" + kProgramFile, folder));
  HWND mainThere = drv::WaitTopWindow(there.pid(), kMainCaption);
  ASSERT_NE(mainThere, nullptr) << "the copy in another folder did not run";
  EXPECT_TRUE(here.Running());

  CloseAndExpectEnd(here, mainHere);
  EXPECT_TRUE(MarkerHeld()) << "the copy still runs";
  CloseAndExpectEnd(there, mainThere);
  EXPECT_FALSE(MarkerHeld());
  drv::RemoveTree(folder);
}
