// A load that takes seconds (every transaction of the simulated printer waits): the
// progress window shows while it runs, the exchanges are those of a quick load, a removal
// is handled at once and an arrival once the load has ended, and a second start ends
// without touching the printer. "取消" (or Esc) on the progress window stops the load
// after the transaction under way and ends the program; keys given to the main window
// while it loads are dropped.
#include <windows.h>

#include <commctrl.h>
#include <dbt.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/sim_testing.h"
#include "tests/support/exchanges.h"
#include "tests/support/monitor_run.h"
#include "tests/support/ui_driver.h"

namespace drv = velmo::driver;
using velmo::sim::SimFixture;
using namespace velmo::expect;
using namespace velmo::monitor;

namespace {

// About 90 transactions of 25 ms: a load of a few seconds.
const char kSlowPrinter[] = R"({"extends": "default", "faults": {"latencyMs": 25}})";
const Exchanges kProbe = {Line("Load"), Line("OpenUSBPort result=1"), Line("Unload")};

// The exchange log of a whole start-up against the default printer without latency, every
// line as it stands (empty when the program did not start or showed no main window).
const Exchanges& QuickLoadLog() {
  static const Exchanges log = [] {
    SimFixture sim;
    drv::Program program;
    if (!program.Start(ProgramPath(), drv::ExeFolder())) return Exchanges{};
    HWND main = drv::WaitTopWindow(program.pid(), kMainCaption);
    const Exchanges lines = Exactly(sim.Log());
    if (main) drv::PostClose(main);
    program.WaitExit();
    return main ? lines : Exchanges{};
  }();
  return log;
}

bool ButtonsEnabled(HWND main) {
  return drv::IsEnabled(drv::FindControl(main, kSave)) && drv::IsEnabled(drv::FindControl(main, kRestore));
}

bool ButtonsDisabled(HWND main) {
  return !drv::IsEnabled(drv::FindControl(main, kSave)) && !drv::IsEnabled(drv::FindControl(main, kRestore));
}

class SlowLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::any_of(QuickLoadLog().begin(), QuickLoadLog().end(),
                            [](const Exchange& e) { return e.call == "UsbPrinterGetCmd"; }))
        << "the quick load did not run";
    sim_ = std::make_unique<SimFixture>(kSlowPrinter);
    ASSERT_TRUE(program_.Start(ProgramPath(), drv::ExeFolder()));
    progress_ = drv::WaitTopWindow(program_.pid(), kProgressCaption, 15000);
    ASSERT_NE(progress_, nullptr) << "no progress window";
  }
  HWND WaitMain() {
    HWND main = drv::WaitTopWindow(program_.pid(), kMainCaption);
    EXPECT_NE(main, nullptr) << "the main window did not appear";
    return main;
  }
  void CloseAndExpectEnd(HWND main) { velmo::monitor::CloseAndExpectEnd(program_, main); }

  std::unique_ptr<SimFixture> sim_;
  drv::Program program_;
  HWND progress_ = nullptr;
};

}  // namespace

TEST_F(SlowLoad, ProgressWindowWhileItRunsThenTheMainWindowWithTheSameExchanges) {
  EXPECT_EQ(drv::ClassName(progress_), kProgressClass) << "a window class of its own";
  HWND bar = nullptr;
  for (HWND child = ::GetWindow(progress_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (drv::ClassName(child) == PROGRESS_CLASSW) bar = child;
  }
  ASSERT_NE(bar, nullptr) << "no progress bar";
  EXPECT_EQ(::SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 1000);
  // The main window is not shown while the load runs.
  HWND hidden = drv::FindTopWindow(program_.pid(), kMainCaption);
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(::IsWindowVisible(hidden));

  HWND main = WaitMain();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(::IsWindow(progress_)) << "the progress window outlived the load";
  EXPECT_TRUE(ButtonsEnabled(main));
  EXPECT_TRUE(SameExchanges(sim_->Log(), QuickLoadLog())) << "the exchanges differ from a quick load's";
  CloseAndExpectEnd(main);
}

// The system sends device notifications: between two transactions of the load they are
// delivered. A removal disables the buttons at once; an arrival waits for the load's end,
// then probes and enables them, and nothing is loaded again.
TEST_F(SlowLoad, ARemovalIsHandledAtOnceAndAnArrivalAfterTheLoad) {
  HWND hidden = drv::FindTopWindow(program_.pid(), kMainCaption);
  ASSERT_NE(hidden, nullptr);
  LRESULT answer = 0;
  ASSERT_TRUE(drv::SendDeviceChange(hidden, DBT_DEVICEREMOVECOMPLETE, &answer, 5000)) << "not delivered in the load";
  EXPECT_EQ(answer, TRUE);
  EXPECT_TRUE(ButtonsDisabled(hidden)) << "the removal waited";
  ASSERT_TRUE(drv::SendDeviceChange(hidden, DBT_DEVICEARRIVAL, &answer, 5000)) << "not delivered in the load";
  EXPECT_EQ(answer, TRUE);
  EXPECT_TRUE(::IsWindow(progress_)) << "the load should still run";

  HWND main = WaitMain();
  ASSERT_NE(main, nullptr);
  for (int i = 0; i < 100 && !ButtonsEnabled(main); ++i) ::Sleep(50);
  EXPECT_TRUE(ButtonsEnabled(main)) << "the arrival was not handled after the load";
  EXPECT_TRUE(SameExchanges(sim_->Log(), QuickLoadLog() + kProbe)) << "expected the load, then one probe";
  CloseAndExpectEnd(main);
}

TEST_F(SlowLoad, ASecondStartDuringTheLoadEndsAtOnceWithoutTouchingThePrinter) {
  drv::Program second;
  ASSERT_TRUE(second.Start(ProgramPath(), drv::ExeFolder()));
  DWORD code = 1;
  EXPECT_TRUE(second.WaitExit(10000, &code)) << "the second start waits";
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(::IsWindow(progress_)) << "the load should still run";
  HWND main = WaitMain();
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(SameExchanges(sim_->Log(), QuickLoadLog())) << "the second start reached the printer";
  CloseAndExpectEnd(main);
}

// "取消" clicked, or Esc pressed, on the progress window: the load stops after the
// transaction under way, nothing is written, the main window never shows and the program
// ends with 0. Each transaction takes a fifth of a second, so that the count is exact.
TEST(LoadCancel, TheProgressWindowsButtonOrEscEndsTheProgramAfterOneMoreTransaction) {
  const struct {
    bool click;
    const char* name;
  } ways[] = {{true, "a click on the button"}, {false, "Esc"}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    SimFixture sim(R"({"extends": "default", "faults": {"latencyMs": 200}})");
    drv::Program program;
    ASSERT_TRUE(program.Start(ProgramPath(), drv::ExeFolder()));
    HWND progress = drv::WaitTopWindow(program.pid(), kProgressCaption, 15000);
    ASSERT_NE(progress, nullptr) << "no progress window";
    HWND button = nullptr;
    for (HWND child = ::GetWindow(progress, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if (::GetDlgCtrlID(child) == kProgressCancelId) button = child;
    }
    ASSERT_NE(button, nullptr) << "no button";
    EXPECT_EQ(drv::Text(button), kProgressCancel);
    EXPECT_EQ(drv::ClassName(button), L"Button");
    ASSERT_TRUE(drv::BringToFront(progress));

    auto finished = [&] {
      const std::string log = sim.LogText();
      std::size_t n = 0;
      for (std::size_t at = log.find("Unload\n"); at != std::string::npos; at = log.find("Unload\n", at + 1)) ++n;
      return n;
    };
    const std::size_t before = finished();
    if (way.click) {
      RECT r{};
      ::GetWindowRect(button, &r);
      drv::MouseClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    } else {
      drv::KeyPress(VK_ESCAPE);
    }
    DWORD code = 1;
    ASSERT_TRUE(program.WaitExit(10000, &code)) << "the program runs on";
    EXPECT_EQ(code, 0u);
    const std::string log = sim.LogText();
    EXPECT_LE(finished(), before + 1) << "more than the transaction under way:\n" << log;
    EXPECT_GT(finished(), 0u);
    EXPECT_EQ(log.find("PrinterWriteUsb"), std::string::npos) << log;
    EXPECT_EQ(log.find("UsbPrinterSetCmd bytes=18 01 00 08"), std::string::npos) << log;
    EXPECT_EQ(log.find("Load\n", log.rfind("Unload\n")), std::string::npos) << "a transaction was left open";
  }
}

// Keys given to the main window while it loads (it is not shown yet) are dropped when the
// load ends: Esc does not close the window that then appears, and Enter does not either.
TEST_F(SlowLoad, KeysGivenToTheMainWindowDuringTheLoadAreDropped) {
  HWND hidden = drv::FindTopWindow(program_.pid(), kMainCaption);
  ASSERT_NE(hidden, nullptr);
  for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
    ::PostMessageW(hidden, WM_KEYDOWN, key, 1);
    ::PostMessageW(hidden, WM_KEYUP, key, 0xC0000001);
  }
  EXPECT_TRUE(::IsWindow(progress_)) << "the load should still run";
  HWND main = WaitMain();
  ASSERT_NE(main, nullptr);
  // Whatever was queued has been taken by now.
  DWORD_PTR ignored = 0;
  ASSERT_NE(::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, drv::kWaitMs, &ignored), 0);
  ::Sleep(500);
  EXPECT_TRUE(program_.Running()) << "a key of the load ended the program";
  EXPECT_TRUE(::IsWindowVisible(main));
  EXPECT_TRUE(SameExchanges(sim_->Log(), QuickLoadLog())) << "a key of the load reached the printer";
  CloseAndExpectEnd(main);
}
