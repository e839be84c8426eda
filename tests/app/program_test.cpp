// The whole program under wine, driven from outside as a user and the system would drive
// it, against the simulated printer; what reached the printer is read from the
// simulator's log.
#include <windows.h>

#include <dbt.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/commands.h"
#include "sim/sim_testing.h"
#include "tests/support/exchanges.h"
#include "tests/support/monitor_run.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::CommandId;
using velmo::sim::LogEntry;
using namespace velmo::expect;
using velmo::sim::SimFixture;
using namespace velmo::monitor;

namespace {

Exchange Asked(CommandId id, uint8_t arg = 0) {
  const velmo::QueryCommand q = velmo::EncodeQuery(id, arg);
  return Query({q.bytes.begin(), q.bytes.end()});
}

Exchange SelectGroup(uint8_t group) {
  const velmo::ControlCommand c = velmo::EncodeSelectGroup(group);
  return Control({c.begin(), c.end()});
}

int Occurrences(const std::vector<LogEntry>& log, const Exchange& call) {
  int n = 0;
  for (const LogEntry& entry : log) n += Matches(entry, call) ? 1 : 0;
  return n;
}

// The exchanges of the load sequence that show it ran to its end, in their order (the
// pages may add their own label and value-text reads in between).
const Exchanges& LoadSequence() {
  static const Exchanges calls = {
      Asked(CommandId::CMD_GET_EDS_IMAGE),        Asked(CommandId::CMD_GET_PARAM_LIMITS),
      Asked(CommandId::CMD_GET_PARAM_VALUES),     Asked(CommandId::CMD_GET_FIRMWARE_VERSION),
      Asked(CommandId::CMD_GET_STATUS_WORDS),     SelectGroup(0),
      Asked(CommandId::CMD_GET_GROUP_LIST, 0),    Asked(CommandId::CMD_GET_GROUP_LIST, 1),
      SelectGroup(1),                             Asked(CommandId::CMD_GET_GROUP_LIST, 0),
      Asked(CommandId::CMD_GET_GROUP_LIST, 1),    SelectGroup(2),
      Asked(CommandId::CMD_GET_GROUP_LIST, 0),    Asked(CommandId::CMD_GET_GROUP_LIST, 1)};
  return calls;
}

// A started program with its main window, and the simulator it talks to.
class RunningProgram : public ::testing::Test {
 protected:
  void StartWith(const std::string& profileJson = "") {
    sim_ = profileJson.empty() ? std::make_unique<SimFixture>() : std::make_unique<SimFixture>(profileJson);
    ASSERT_TRUE(program_.Start(ProgramPath(), drv::ExeFolder()));
  }
  void StartAndWaitForWindow() {
    StartWith();
    main_ = drv::WaitTopWindow(program_.pid(), kMainCaption);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    tab_ = drv::FindControl(main_, kTab);
    ASSERT_NE(tab_, nullptr);
  }
  HWND Page(int k) const { return drv::TabPage(main_, kTab, k); }
  void ExpectOnlyPageShown(int k) const {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(drv::IsShown(Page(i)), i == k) << "page " << i;
  }
  void ExpectButtonsEnabled(bool enabled) const {
    EXPECT_EQ(drv::IsEnabled(drv::FindControl(main_, kSave)), enabled);
    EXPECT_EQ(drv::IsEnabled(drv::FindControl(main_, kRestore)), enabled);
  }
  void CloseAndExpectEnd() { velmo::monitor::CloseAndExpectEnd(program_, main_); }

  std::unique_ptr<SimFixture> sim_;
  drv::Program program_;
  HWND main_ = nullptr;
  HWND tab_ = nullptr;
};

}  // namespace

// Without the port component the start-up probe shows the not-found message once and the
// program ends. The component only in the working folder (and on PATH) is not loaded:
// libraries are looked for in the program's folder and the system's, never there.
TEST(ProgramStart, WithoutTheComponentShowsOneMessageAndEnds) {
  for (const bool plantedInWorkFolder : {false, true}) {
    SCOPED_TRACE(plantedInWorkFolder ? "component planted in the working folder" : "no component");
    SimFixture sim;
    const std::wstring programFolder = drv::MakeTempFolder(L"velmo_prog_");
    const std::wstring workFolder = drv::MakeTempFolder(L"velmo_work_");
    ASSERT_TRUE(drv::CopyInto(ProgramPath(), programFolder));
    std::wstring oldPath(32767, L'\0');
    oldPath.resize(::GetEnvironmentVariableW(L"PATH", &oldPath[0], 32767));
    if (plantedInWorkFolder) {
      ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kPortDll, workFolder));
      ::SetEnvironmentVariableW(L"PATH", (workFolder + L";" + oldPath).c_str());
    }

    drv::Program program;
    ASSERT_TRUE(program.Start(programFolder + L"\\" + kProgramFile, workFolder));
    ::SetEnvironmentVariableW(L"PATH", oldPath.c_str());
    auto box = drv::WaitMessageBox(program.pid(), {});
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, kNotFound);
    EXPECT_EQ(box->caption, kAppName);
    drv::AnswerMessageBox(box->hwnd, IDOK);
    // A second message would keep the program waiting.
    DWORD code = 1;
    EXPECT_TRUE(program.WaitExit(drv::kWaitMs, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(sim.Log().empty()) << "the component was loaded: " << sim.LogText();

    drv::RemoveTree(programFolder);
    drv::RemoveTree(workFolder);
  }
}

TEST_F(RunningProgram, WithoutAPrinterEndsSilently) {
  StartWith(R"({"extends": "default", "faults": {"openResult": 0}})");
  DWORD code = 1;
  EXPECT_TRUE(program_.WaitExit(drv::kWaitMs, &code)) << "the program waits for something";
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(sim_->Exchanges().empty()) << sim_->LogText();
}

TEST_F(RunningProgram, StartsOnTheStatusPageWithEverythingLoaded) {
  StartAndWaitForWindow();
  EXPECT_TRUE(IncludesInOrder(sim_->Exchanges(), LoadSequence())) << sim_->LogText();

  ASSERT_EQ(drv::TabCount(tab_), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(drv::TabText(tab_, k), kTabTexts[k]);
  EXPECT_EQ(drv::TabSelection(tab_), 0);
  ExpectOnlyPageShown(0);
  ExpectButtonsEnabled(true);

  HWND status = Page(0);
  for (int id : kHiddenStatusControls) EXPECT_FALSE(drv::IsShown(drv::FindControl(status, id))) << id;
  EXPECT_TRUE(drv::IsShown(drv::FindControl(status, kUpdateStatus)));
  EXPECT_EQ(drv::Text(drv::FindControl(status, kFirmwareFrame)), std::wstring(kFirmwareCaption) + L":V1.02 2026-03-18");

  // Every page fills the area under the tabs: x 1, y 25, W - 11 by H - 45.
  RECT client;
  ::GetClientRect(tab_, &client);
  for (int k = 0; k < 4; ++k) {
    const RECT page = velmo::probe::RectIn(Page(k), tab_);
    EXPECT_EQ(page.left, 1) << k;
    EXPECT_EQ(page.top, 25) << k;
    EXPECT_EQ(page.right - page.left, client.right - 11) << k;
    EXPECT_EQ(page.bottom - page.top, client.bottom - 45) << k;
  }
  CloseAndExpectEnd();
}

TEST_F(RunningProgram, TabsShowOnlyTheirOwnPage) {
  StartAndWaitForWindow();
  for (int k : {2, 0, 3, 1}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(drv::SelectTab(tab_, k));
    EXPECT_EQ(drv::TabSelection(tab_), k);
    ExpectOnlyPageShown(k);
  }
  CloseAndExpectEnd();
}

// Unplugging disables the buttons; plugging in again enables them and reads nothing. An
// arrival whose probe fails (the component is gone) shows the not-found message and
// leaves the buttons as they were.
TEST_F(RunningProgram, RemovalAndArrivalOnlyToggleTheButtons) {
  // The program runs from a folder of its own, so its component can be taken away.
  sim_ = std::make_unique<SimFixture>();
  const std::wstring folder = drv::MakeTempFolder(L"velmo_prog_");
  const std::wstring dll = folder + L"\\" + kPortDll;
  ASSERT_TRUE(drv::CopyInto(ProgramPath(), folder));
  ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kPortDll, folder));
  ASSERT_TRUE(program_.Start(folder + L"\\" + kProgramFile, folder));
  main_ = drv::WaitTopWindow(program_.pid(), kMainCaption);
  ASSERT_NE(main_, nullptr);
  const std::size_t loaded = sim_->Exchanges().size();
  LRESULT answer = 0;

  ASSERT_TRUE(drv::SendDeviceChange(main_, DBT_DEVICEREMOVECOMPLETE, &answer));
  EXPECT_EQ(answer, TRUE);
  ExpectButtonsEnabled(false);

  ASSERT_TRUE(::DeleteFileW(dll.c_str()));
  drv::PostDeviceChange(main_, DBT_DEVICEARRIVAL);
  auto box = drv::WaitMessageBox(program_.pid(), {main_});
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, kNotFound);
  drv::AnswerMessageBox(box->hwnd, IDOK);
  ASSERT_TRUE(drv::WaitGone(box->hwnd));
  ExpectButtonsEnabled(false);

  ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kPortDll, folder));
  ASSERT_TRUE(drv::SendDeviceChange(main_, DBT_DEVICEARRIVAL, &answer));
  EXPECT_EQ(answer, TRUE);
  ExpectButtonsEnabled(true);

  // Other events change nothing and are answered TRUE as well.
  ASSERT_TRUE(drv::SendDeviceChange(main_, DBT_DEVICEQUERYREMOVE, &answer));
  EXPECT_EQ(answer, TRUE);
  ExpectButtonsEnabled(true);

  EXPECT_EQ(sim_->Exchanges().size(), loaded) << "something was read again: " << sim_->LogText();
  CloseAndExpectEnd();
  drv::RemoveTree(folder);
}

// A printer arrival while the load sequence waits in one of its message boxes waits for the
// load's end: then its probe, and nothing is loaded twice.
TEST_F(RunningProgram, ArrivalDuringTheLoadSequenceWaitsForItsEnd) {
  StartWith(R"({"extends": "default", "faults": {"badEdsCrc": true}})");
  auto box = drv::WaitMessageBox(program_.pid(), {});
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, L"eds data bad!");
  EXPECT_EQ(box->caption, kAppName);
  HWND main = drv::FindTopWindow(program_.pid(), kMainCaption);
  ASSERT_NE(main, nullptr);

  LRESULT answer = 0;
  EXPECT_TRUE(drv::SendDeviceChange(main, DBT_DEVICEARRIVAL, &answer, 5000)) << "the arrival started a nested load";
  EXPECT_EQ(answer, TRUE);

  std::vector<HWND> seen = {main};
  for (int i = 0; i < 2; ++i) {  // "eds data bad!", then the CRCs
    ASSERT_TRUE(box.has_value());
    seen.push_back(box->hwnd);
    drv::AnswerMessageBox(box->hwnd, IDOK);
    ASSERT_TRUE(drv::WaitGone(box->hwnd));
    if (i == 0) {
      box = drv::WaitMessageBox(program_.pid(), seen);
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->text.rfind(L"cr:0x", 0), 0u) << "the CRC message";
    }
  }
  main_ = drv::WaitTopWindow(program_.pid(), kMainCaption);
  ASSERT_NE(main_, nullptr);

  const auto exchanges = sim_->Exchanges();
  EXPECT_TRUE(IncludesInOrder(exchanges, LoadSequence())) << sim_->LogText();
  for (const Exchange& call : {Asked(CommandId::CMD_GET_EDS_IMAGE), Asked(CommandId::CMD_GET_PARAM_VALUES),
                               SelectGroup(0), SelectGroup(2)}) {
    EXPECT_EQ(Occurrences(exchanges, call), 1) << sim_->LogText();
  }
  const std::vector<LogEntry> log = sim_->Log();
  const Exchanges probe = {Line("Unload"), Line("Load"), Line("OpenUSBPort result=1"), Line("Unload")};
  ASSERT_GT(log.size(), probe.size()) << sim_->LogText();
  EXPECT_TRUE(SameExchanges({log.end() - probe.size(), log.end()}, probe)) << "no probe after the load";
  ExpectButtonsEnabled(true);
  CloseAndExpectEnd();
}

TEST_F(RunningProgram, AboutBoxFromTheSystemMenu) {
  StartAndWaitForWindow();
  const std::size_t before = sim_->Log().size();
  drv::PostSysCommand(main_, kAboutCommand);
  auto about = drv::WaitMessageBox(program_.pid(), {main_});
  ASSERT_TRUE(about.has_value());
  EXPECT_EQ(about->caption, kAboutCaption);
  bool textFound = false;
  for (HWND child = ::GetWindow(about->hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    textFound = textFound || drv::Text(child) == kAboutText;
  }
  EXPECT_TRUE(textFound);
  EXPECT_FALSE(drv::IsEnabled(main_)) << "the About box is modal";

  drv::AnswerMessageBox(about->hwnd, IDOK);
  ASSERT_TRUE(drv::WaitGone(about->hwnd));
  EXPECT_TRUE(drv::IsEnabled(main_));
  EXPECT_EQ(drv::TabSelection(tab_), 0);
  ExpectOnlyPageShown(0);
  EXPECT_EQ(sim_->Log().size(), before) << "the About box reached the printer";
  CloseAndExpectEnd();
}
