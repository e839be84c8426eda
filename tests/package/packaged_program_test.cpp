// The x64 program as the release package ships it (stripped, linked to a debug file it
// does not carry) runs the whole load against the simulated printer: copied into a scratch
// folder with the simulator beside it, it shows its main window with every page built and
// makes the same exchanges, in the same order, as the program built here. Skipped when no
// package has been made (scripts/test makes one before the tests run).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/sim_testing.h"
#include "tests/support/exchanges.h"
#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::sim::LogEntry;
using namespace velmo::expect;
using velmo::sim::SimFixture;

using namespace velmo::monitor;

namespace {

const wchar_t* const kProgram = kProgramFile;
const int kFirmware = kFirmwareFrame;

// The package folder, a path of the Linux side: wine shows the root as drive Z:.
std::wstring PackagedProgram() {
  std::wstring path = velmo::probe::Utf16(VELMO_PACKAGE_DIR);
  for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
  return L"Z:" + path + L"\\x64\\" + kProgram;
}

struct Seen {
  std::vector<LogEntry> exchanges;
  std::wstring firmware;
  int rowBoxes = 0;  // value boxes on the system page
};

int CountValueBoxes(HWND page) {
  int n = 0;
  for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    n += drv::ClassName(child) == L"ComboBox" ? 1 : 0;
  }
  return n;
}

// Runs the program from a scratch folder that holds only it and the simulator, waits for its
// main window (shown once the load has run), reads what it shows and closes it.
::testing::AssertionResult RunFromScratchFolder(const std::wstring& program, Seen& run) {
  SimFixture sim;
  const std::wstring folder = drv::MakeTempFolder(L"velmo_pkg_");
  if (folder.empty()) return ::testing::AssertionFailure() << "no scratch folder";
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (!drv::CopyInto(program, folder) || !drv::CopyInto(drv::ExeFolder() + L"\\" + kPortDll, folder)) {
    result = ::testing::AssertionFailure() << "cannot copy the program and the simulator";
  } else {
    drv::Program running;
    const std::wstring exe = folder + L"\\" + kProgram;
    HWND main = running.Start(exe, folder) ? drv::WaitTopWindow(running.pid(), kMainCaption) : nullptr;
    if (main == nullptr) {
      result = ::testing::AssertionFailure() << "the main window did not appear";
      running.Kill();
    } else {
      run.firmware = drv::Text(drv::FindControl(drv::TabPage(main, kTab, 0), kFirmware));
      run.rowBoxes = CountValueBoxes(drv::TabPage(main, kTab, 1));
      drv::PostClose(main);
      DWORD code = 1;
      if (!running.WaitExit(drv::kWaitMs, &code) || code != 0) {
        result = ::testing::AssertionFailure() << "the program did not end with exit code 0";
      }
    }
    running.WaitExit(drv::kWaitMs);
  }
  run.exchanges = sim.Exchanges();
  drv::RemoveTree(folder);
  return result;
}

}  // namespace

TEST(PackagedProgram, LoadsEverythingAsTheBuiltProgramDoes) {
  const std::wstring packaged = PackagedProgram();
  if (::GetFileAttributesW(packaged.c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no package at " << VELMO_PACKAGE_DIR;
  }
  Seen built, shipped;
  ASSERT_TRUE(RunFromScratchFolder(drv::ExeFolder() + L"\\" + kProgram, built));
  ASSERT_TRUE(RunFromScratchFolder(packaged, shipped));

  EXPECT_EQ(shipped.firmware, L"打印机固件版本:V1.02 2026-03-18");
  EXPECT_EQ(shipped.rowBoxes, built.rowBoxes);
  EXPECT_GT(shipped.rowBoxes, 0) << "the system page has no rows";

  // Every exchange with the printer: the command bytes, lengths and capacities, in order.
  ASSERT_GE(built.exchanges.size(), 14u) << "the built program did not run the whole load";
  EXPECT_TRUE(SameExchanges(shipped.exchanges, SameCallsAs(built.exchanges)));
}

// The monitor as an installer put it (run by install_test.sh, which names its folder in
// VELMO_INSTALLED_FOLDER): with the simulator placed beside it, it starts and shows its
// main window with the printer's firmware. The simulator is taken away again, so that
// uninstalling leaves nothing.
TEST(DISABLED_InstalledProgram, ShowsItsWindow) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"VELMO_INSTALLED_FOLDER", folder, MAX_PATH);
  ASSERT_TRUE(length > 0 && length < MAX_PATH) << "VELMO_INSTALLED_FOLDER is not set";
  const std::wstring component = std::wstring(folder) + L"\\" + kPortDll;
  ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kPortDll, folder));
  {
    SimFixture sim;
    drv::Program running;
    const std::wstring exe = std::wstring(folder) + L"\\" + kProgram;
    HWND main = running.Start(exe, folder) ? drv::WaitTopWindow(running.pid(), kMainCaption) : nullptr;
    EXPECT_NE(main, nullptr) << "the main window did not appear";
    if (main) {
      EXPECT_EQ(drv::Text(drv::FindControl(drv::TabPage(main, kTab, 0), kFirmware)), L"打印机固件版本:V1.02 2026-03-18");
      drv::PostClose(main);
    } else {
      running.Kill();
    }
    EXPECT_TRUE(running.WaitExit(drv::kWaitMs));
  }
  EXPECT_TRUE(::DeleteFileW(component.c_str()));
}
