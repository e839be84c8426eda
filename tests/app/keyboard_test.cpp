// The monitor by keyboard alone, with real key presses (SendInput) into the running program
// against the simulated printer: Tab's round through the tabs, the shown page and the
// buttons; Ctrl+Tab and Ctrl+PgUp/PgDn through the tabs; PgUp/PgDn by a page of rows; keys
// that must not change a closed value box; a change saved by keyboard; where the focus goes
// after an action; and the window order that names every field by its label.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/sim_testing.h"
#include "tests/support/monitor_run.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::sim::SimFixture;
using namespace velmo::monitor;
using velmo::probe::RectIn;

namespace {

// The status page's fields as the eye reads them, top to bottom, with their labels.
struct Field {
  int id;
  const wchar_t* label;
};
const Field kStatusFields[] = {{kPrintMode, L"打印模式："},          {kPaperPath, L"进纸方式："},
                               {kOnlineState, L"联机状态："},        {kPaperState, L"缺纸状态："},
                               {kMultiPartPaper, L"多层纸打印："},   {kHeadTemperature, L"打印头温度："},
                               {kHeadVoltage, L"打印头电压："}};

std::wstring Describe(HWND hwnd) {
  if (!hwnd) return L"(none)";
  return drv::ClassName(hwnd) + L" " + std::to_wstring(::GetDlgCtrlID(hwnd)) + L" \"" + drv::Text(hwnd) + L"\"";
}

class Keyboard : public ::testing::Test {
 protected:
  void Start(const char* profile = "") {
    sim_ = *profile ? std::make_unique<SimFixture>(
                          SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/" + profile))
                    : std::make_unique<SimFixture>();
    ASSERT_TRUE(program_.Start(ProgramPath(), drv::ExeFolder()));
    main_ = drv::WaitTopWindow(program_.pid(), kMainCaption);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    tab_ = drv::FindControl(main_, kTab);
    ASSERT_TRUE(drv::BringToFront(main_)) << "the main window did not come to the front";
    // The dialog manager gives the first tab stop the focus once the window shows.
    ASSERT_TRUE(WaitFocus(tab_)) << Describe(Focus());
  }
  void TearDown() override {
    if (program_.Running() && main_) CloseAndExpectEnd(program_, main_);
  }

  HWND Page(int k) const { return drv::TabPage(main_, kTab, k); }
  HWND Box(int page, int row) const { return ::GetDlgItem(Page(page), kFirstRowBox + row); }
  HWND Focus() const { return drv::FocusOf(main_); }
  bool WaitFocus(HWND hwnd) const {
    return drv::WaitUntil([&] { return Focus() == hwnd; }, 5000);
  }
  // Presses a key and gives the program time to take it. A key whose effect shows is
  // better waited for by its effect (PressMovingFocus, WaitFocus).
  void Press(WORD key, bool ctrl = false, bool shift = false) {
    drv::KeyPress(key, ctrl, shift);
    ::Sleep(100);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, drv::kWaitMs, &ignored);
  }
  // Presses a key that moves the focus, and waits until it has moved.
  void PressMovingFocus(WORD key, bool ctrl = false, bool shift = false) {
    const HWND from = Focus();
    drv::KeyPress(key, ctrl, shift);
    drv::WaitUntil([&] { return Focus() != from; }, 3000);
  }
  // Tab's round from the tab control with page k shown: the tab control, the page's
  // controls in order, Save, Restore defaults.
  std::vector<HWND> Round(int k) const {
    std::vector<HWND> round = {tab_};
    HWND page = Page(k);
    if (k == 0) {
      for (const Field& f : kStatusFields) round.push_back(::GetDlgItem(page, f.id));
      round.push_back(::GetDlgItem(page, kUpdateStatus));
    } else {
      for (int row = 0; ::GetDlgItem(page, kFirstRowBox + row); ++row) round.push_back(Box(k, row));
      if (k == 3) round.push_back(::GetDlgItem(page, kTestPrint));
    }
    round.push_back(drv::FindControl(main_, kSave));
    round.push_back(drv::FindControl(main_, kRestore));
    return round;
  }
  // Ctrl+Tab until tab k is the selected one (nothing when it is already); the focus is
  // then on the tab control.
  void SelectTabByKeys(int k) {
    bool pressed = false;
    for (int i = 0; i < 4 && drv::TabSelection(tab_) != k; ++i) {
      const int from = drv::TabSelection(tab_);
      drv::KeyPress(VK_TAB, true);
      pressed = true;
      drv::WaitUntil([&] { return drv::TabSelection(tab_) != from; }, 3000);
    }
    ASSERT_EQ(drv::TabSelection(tab_), k);
    if (pressed) {
      ASSERT_TRUE(WaitFocus(tab_)) << Describe(Focus());
    }
  }
  // Tab from the tab control until `target` has the focus.
  void TabTo(HWND target) {
    ASSERT_NE(target, nullptr);
    for (int i = 0; i < 40 && Focus() != target; ++i) PressMovingFocus(VK_TAB);
    ASSERT_EQ(Focus(), target) << Describe(Focus());
  }

  std::unique_ptr<SimFixture> sim_;
  drv::Program program_;
  HWND main_ = nullptr;
  HWND tab_ = nullptr;
};

}  // namespace

// From start-up on each tab: Tab visits the tab control, every control of the shown page,
// Save and Restore defaults, and comes round to the tab control; Shift+Tab goes the same
// round backwards.
TEST_F(Keyboard, TabGoesRoundInTheOrderTheEyeReads) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("tab " + std::to_string(k));
    ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(k));
    ASSERT_EQ(Focus(), tab_);
    const std::vector<HWND> round = Round(k);
    ASSERT_GT(round.size(), 4u);
    for (std::size_t i = 1; i <= round.size(); ++i) {
      PressMovingFocus(VK_TAB);
      const HWND expected = round[i % round.size()];
      ASSERT_EQ(Focus(), expected) << "step " << i << ": " << Describe(Focus()) << " instead of " << Describe(expected);
    }
    for (std::size_t i = round.size(); i-- > 0;) {
      PressMovingFocus(VK_TAB, false, true);
      ASSERT_EQ(Focus(), round[i]) << "back to " << i << ": " << Describe(Focus());
    }
  }
}

// On the 40-parameter printer the system page shows 30 rows and scrolls: Tab reaches the
// last row, which is then in view; PgUp and PgDn move by a page of rows without changing
// a value.
TEST_F(Keyboard, TabAndPageKeysReachEveryRowOfALongPage) {
  ASSERT_NO_FATAL_FAILURE(Start("forty-params.json"));
  ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(1));
  HWND page = Page(1);
  ASSERT_TRUE(::GetWindowLongW(page, GWL_STYLE) & WS_VSCROLL);
  std::vector<int> before;
  for (int row = 0; row < kMaxRows; ++row) before.push_back(drv::ComboSelection(Box(1, row)));
  auto inView = [&](int row) {
    RECT client{};
    ::GetClientRect(page, &client);
    const RECT box = RectIn(Box(1, row), page);
    return box.top >= 0 && box.top < client.bottom;
  };

  ASSERT_NO_FATAL_FAILURE(TabTo(Box(1, kMaxRows - 1)));
  EXPECT_TRUE(inView(kMaxRows - 1));

  // Back to the first row by PgUp, a page at a time.
  int pages = 0;
  for (; pages < kMaxRows && Focus() != Box(1, 0); ++pages) PressMovingFocus(VK_PRIOR);
  EXPECT_EQ(Focus(), Box(1, 0));
  EXPECT_TRUE(inView(0));
  EXPECT_GT(pages, 1) << "one PgUp went all the way";
  // PgDn: each press moves the focus down, into view.
  int last = 0;
  for (int i = 0; i < pages; ++i) {
    PressMovingFocus(VK_NEXT);
    const int row = ::GetDlgCtrlID(Focus()) - kFirstRowBox;
    ASSERT_GT(row, last) << "PgDn did not move down";
    EXPECT_TRUE(inView(row)) << row;
    last = row;
  }
  for (int row = 0; row < kMaxRows; ++row) EXPECT_EQ(drv::ComboSelection(Box(1, row)), before[row]) << row;
}

// Ctrl+Tab and Ctrl+PgDn go to the next tab, Ctrl+Shift+Tab and Ctrl+PgUp to the
// previous one, around the ends, from every tab; only that page shows, and the tab control
// has the focus. With the focus in a closed value box they change no value.
TEST_F(Keyboard, CtrlKeysStepThroughTheTabs) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const struct {
    WORD key;
    bool shift;
    int step;
    const char* name;
  } keys[] = {{VK_TAB, false, 1, "Ctrl+Tab"},
              {VK_NEXT, false, 1, "Ctrl+PgDn"},
              {VK_TAB, true, -1, "Ctrl+Shift+Tab"},
              {VK_PRIOR, false, -1, "Ctrl+PgUp"}};
  for (const auto& key : keys) {
    for (int from = 0; from < 4; ++from) {
      SCOPED_TRACE(std::string(key.name) + " from tab " + std::to_string(from));
      ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(from));
      HWND box = nullptr;
      int selection = 0;
      if (from > 0) {
        // From inside the page: the first row's value box.
        box = Box(from, 0);
        ASSERT_NO_FATAL_FAILURE(TabTo(box));
        selection = drv::ComboSelection(box);
      }
      drv::KeyPress(key.key, true, key.shift);
      const int to = (from + key.step + 4) % 4;
      EXPECT_TRUE(drv::WaitUntil([&] { return drv::TabSelection(tab_) == to; }, 3000)) << drv::TabSelection(tab_);
      Press(VK_SHIFT);  // and nothing more after it
      for (int i = 0; i < 4; ++i) EXPECT_EQ(drv::IsShown(Page(i)), i == to) << "page " << i;
      EXPECT_EQ(Focus(), tab_) << Describe(Focus());
      if (box) {
        EXPECT_EQ(drv::ComboSelection(box), selection) << "the box's value changed";
      }
    }
  }
}

// Keys in a closed value box that must not change its value nor end the program: Enter
// leaves the choice in place, PgDn on a page that does not scroll moves the focus, Ctrl+PgDn
// changes the tab. Down is the key that does change it.
TEST_F(Keyboard, KeysThatLeaveAClosedBoxAlone) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(2));
  HWND first = Box(2, 0);
  ASSERT_NO_FATAL_FAILURE(TabTo(first));
  const int selection = drv::ComboSelection(first);
  const struct {
    WORD key;
    bool ctrl;
    const char* name;
  } keys[] = {{VK_RETURN, false, "Enter"}, {VK_NEXT, false, "PgDn"}, {VK_PRIOR, false, "PgUp"},
              {VK_NEXT, true, "Ctrl+PgDn"}};
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(2));
    ASSERT_NO_FATAL_FAILURE(TabTo(first));
    Press(key.key, key.ctrl);
    EXPECT_TRUE(program_.Running()) << "the program ended";
    EXPECT_TRUE(::IsWindowVisible(main_));
    EXPECT_EQ(drv::ComboSelection(first), selection) << "the value changed";
  }
  ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(2));
  ASSERT_NO_FATAL_FAILURE(TabTo(first));
  drv::KeyPress(VK_DOWN);
  EXPECT_TRUE(drv::WaitUntil([&] { return drv::ComboSelection(first) != selection; }, 3000))
      << "Down should pick the next value";
}

// A value changed by keyboard alone (Tab to the box, Down, Tab to Save, Enter) makes the
// same Save exchange as the same change made with the mouse.
TEST_F(Keyboard, AChangeSavedByKeyboardSendsWhatTheMouseSends) {
  std::string byMouse;
  {
    SimFixture sim;
    drv::Program program;
    ASSERT_TRUE(program.Start(ProgramPath(), drv::ExeFolder()));
    HWND main = drv::WaitTopWindow(program.pid(), kMainCaption);
    ASSERT_NE(main, nullptr);
    HWND box = ::GetDlgItem(drv::TabPage(main, kTab, 1), kFirstRowBox + 2);
    ASSERT_TRUE(drv::SelectTab(drv::FindControl(main, kTab), 1));
    ::SendMessageW(box, CB_SETCURSEL, drv::ComboSelection(box) + 1, 0);
    sim.ClearLog();
    drv::PostClick(drv::FindControl(main, kSave));
    auto done = drv::WaitMessageBox(program.pid(), {main});
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->text, kWriteDone);
    drv::AnswerMessageBox(done->hwnd, IDOK);
    ASSERT_TRUE(program.WaitExit());
    byMouse = sim.LogText();
  }
  ASSERT_NE(byMouse.find("PrinterWriteUsb"), std::string::npos) << byMouse;

  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(1));
  ASSERT_NO_FATAL_FAILURE(TabTo(Box(1, 2)));
  const int before = drv::ComboSelection(Box(1, 2));
  drv::KeyPress(VK_DOWN);
  ASSERT_TRUE(drv::WaitUntil([&] { return drv::ComboSelection(Box(1, 2)) == before + 1; }, 3000));
  sim_->ClearLog();
  ASSERT_NO_FATAL_FAILURE(TabTo(drv::FindControl(main_, kSave)));
  drv::KeyPress(VK_RETURN);
  auto done = drv::WaitMessageBox(program_.pid(), {main_});
  ASSERT_TRUE(done.has_value()) << "Enter on Save did not save";
  EXPECT_EQ(done->text, kWriteDone);
  drv::AnswerMessageBox(done->hwnd, IDOK);
  ASSERT_TRUE(program_.WaitExit());
  EXPECT_EQ(sim_->LogText(), byMouse);
}

// After an action the focus is back on the button that acted: Save with nothing changed,
// Restore defaults answered No, the test print answered No and Yes; after a tab change by
// the mouse it is on the tab control.
TEST_F(Keyboard, TheFocusReturnsToTheButtonThatActed) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const struct {
    int page;    // the tab to show first
    int id;      // the button, on the main window (page -1) or on the page
    int answer;  // the confirmation's answer, 0 for none
    const char* name;
  } cases[] = {{0, kSave, 0, "Save, nothing changed"},
               {0, kRestore, IDNO, "Restore defaults, No"},
               {3, kTestPrint, IDNO, "test print, No"},
               {3, kTestPrint, IDYES, "test print, Yes"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(SelectTabByKeys(c.page));
    HWND button = c.id == kTestPrint ? ::GetDlgItem(Page(3), kTestPrint) : drv::FindControl(main_, c.id);
    ASSERT_NO_FATAL_FAILURE(TabTo(button));
    drv::KeyPress(VK_SPACE);
    if (c.answer) {
      auto box = drv::WaitMessageBox(program_.pid(), {main_});
      ASSERT_TRUE(box.has_value());
      drv::AnswerMessageBox(box->hwnd, c.answer);
      ASSERT_TRUE(drv::WaitGone(box->hwnd));
    }
    EXPECT_TRUE(WaitFocus(button)) << Describe(Focus());
    EXPECT_TRUE(program_.Running());
  }
  // A click on a tab.
  ASSERT_NO_FATAL_FAILURE(TabTo(drv::FindControl(main_, kSave)));
  const RECT item = drv::TabItemRect(tab_, 2);
  POINT at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ::ClientToScreen(tab_, &at);
  drv::MouseClick(at);
  ASSERT_TRUE(drv::WaitUntil([&] { return drv::TabSelection(tab_) == 2; }, 5000));
  EXPECT_TRUE(WaitFocus(tab_)) << Describe(Focus());
}

// The system names a control without a text of its own by the static text just before it
// in the window order: on every page, each value box and each status field has its own
// label there.
TEST_F(Keyboard, EveryFieldFollowsItsLabelInTheWindowOrder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const Field& f : kStatusFields) {
    HWND field = ::GetDlgItem(Page(0), f.id);
    HWND before = ::GetWindow(field, GW_HWNDPREV);
    EXPECT_EQ(drv::ClassName(before), L"Static") << f.id;
    EXPECT_EQ(drv::Text(before), f.label) << f.id;
  }
  for (int k = 1; k < 4; ++k) {
    int rows = 0;
    for (HWND c = ::GetWindow(Page(k), GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      const int row = ::GetDlgCtrlID(c) - kFirstRowBox;
      if (row < 0 || row >= kMaxRows) continue;
      ++rows;
      HWND before = ::GetWindow(c, GW_HWNDPREV);
      SCOPED_TRACE("page " + std::to_string(k) + " row " + std::to_string(row));
      ASSERT_NE(before, nullptr);
      EXPECT_EQ(::GetDlgCtrlID(before), kRowLabelId);
      // Row i's label is the one on its line.
      EXPECT_EQ(RectIn(before, Page(k)).top, RectIn(c, Page(k)).top);
      EXPECT_FALSE(drv::Text(before).empty());
    }
    EXPECT_GT(rows, 0) << "page " << k;
  }
}
