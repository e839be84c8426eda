// The whole program, driven from outside: on a printer whose system group lists 40
// parameters the system page shows the first 30 and scrolls them into view; on a damaged
// printer whose rows span 65,536 named values, no value text is asked.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_testing.h"
#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::probe::RectIn;
using velmo::sim::SimFixture;
using namespace velmo::monitor;

TEST(ProgramRows, AGroupOfFortyParametersShowsThirtyRows) {
  auto sim = SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/forty-params.json");
  drv::Program program;
  ASSERT_TRUE(program.Start(drv::ExeFolder() + L"\\" + kProgramFile, drv::ExeFolder()));
  HWND main = drv::WaitTopWindow(program.pid(), kMainCaption);
  ASSERT_NE(main, nullptr) << "the main window did not appear";
  HWND tab = drv::FindControl(main, kTab);
  ASSERT_TRUE(drv::SelectTab(tab, 1));
  HWND page = drv::TabPage(main, kTab, 1);
  ASSERT_TRUE(drv::IsShown(page));

  std::vector<std::wstring> labels;
  for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == kRowLabelId) labels.push_back(drv::Text(c));
  }
  ASSERT_EQ(labels.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(labels[i], L"系统参数" + std::to_wstring(i + 1) + L":");
    EXPECT_NE(::GetDlgItem(page, kFirstRowBox + i), nullptr) << i;
  }
  EXPECT_EQ(::GetDlgItem(page, kFirstRowBox + 30), nullptr);
  HWND first = ::GetDlgItem(page, kFirstRowBox);
  EXPECT_EQ(drv::ComboItems(first), (std::vector<std::wstring>{L"关闭", L"打开"}));
  EXPECT_EQ(drv::ComboSelection(first), 0);
  HWND last = ::GetDlgItem(page, kFirstRowBox + 29);  // 0..9, not set: the default 9
  EXPECT_EQ(drv::ComboItems(last).size(), 10u);
  EXPECT_EQ(drv::ComboSelection(last), 9);

  // The system page asked labels 0 to 29 and no further one; the other two pages one each.
  std::vector<int> labelsAsked;
  for (const auto& entry : sim.Exchanges()) {
    if (entry.bytes.size() == 3 && entry.bytes[0] == 0x17 && entry.bytes[1] == 0x03) labelsAsked.push_back(entry.bytes[2]);
  }
  std::vector<int> expected;
  for (int i = 0; i < 30; ++i) expected.push_back(i);
  expected.push_back(0);
  expected.push_back(0);
  EXPECT_EQ(labelsAsked, expected);

  drv::PostClose(main);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(drv::kWaitMs, &code));
  EXPECT_EQ(code, 0u);
}

// A damaged printer whose every row, 30 on each page, names 65,536 values: the program asks
// for none of those names. The window opens after 15 transactions for the tables, the status
// and the groups' lists, and 90 labels; every row keeps its label beside an empty, disabled
// box.
TEST(ProgramRows, RowsOverWideRangesOnEveryPageReadNoValueText) {
  auto sim = SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/damaged-wide-ranges.json");
  drv::Program program;
  ASSERT_TRUE(program.Start(drv::ExeFolder() + L"\\" + kProgramFile, drv::ExeFolder()));
  HWND main = drv::WaitTopWindow(program.pid(), kMainCaption);
  ASSERT_NE(main, nullptr) << "the main window did not appear";

  // The load has run by the time the window shows.
  int transactions = 0;
  for (const auto& entry : sim.Log()) transactions += entry.call == "Load";
  EXPECT_EQ(transactions, 105);
  for (const auto& entry : sim.Exchanges()) {
    EXPECT_FALSE(entry.bytes.size() == 3 && entry.bytes[0] == 0x17 && entry.bytes[1] == 0x01) << entry.line;
  }

  const wchar_t* prefixes[] = {L"系统", L"仿真", L"纵向"};
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    HWND page = drv::TabPage(main, kTab, k);
    ASSERT_NE(page, nullptr);
    int labels = 0;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      if (::GetDlgCtrlID(c) != 0xFFFF) continue;
      EXPECT_EQ(drv::Text(c), prefixes[k - 1] + std::to_wstring(labels + 1) + L":");
      ++labels;
    }
    EXPECT_EQ(labels, 30);
    for (int i = 0; i < 30; ++i) {
      HWND box = ::GetDlgItem(page, kFirstRowBox + i);
      ASSERT_NE(box, nullptr) << i;
      EXPECT_TRUE(drv::ComboItems(box).empty()) << i;
      EXPECT_EQ(drv::ComboSelection(box), -1) << i;
      EXPECT_FALSE(drv::IsEnabled(box)) << i;
    }
  }

  drv::PostClose(main);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(drv::kWaitMs, &code));
  EXPECT_EQ(code, 0u);
}

namespace {

const int kRows = kMaxRows;

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

bool HasVScroll(HWND hwnd) { return (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0; }

// The program on the 40-parameter printer, with the system page shown.
class FortyRows : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<SimFixture>(SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/forty-params.json"));
    ASSERT_TRUE(program_.Start(drv::ExeFolder() + L"\\" + kProgramFile, drv::ExeFolder()));
    main_ = drv::WaitTopWindow(program_.pid(), kMainCaption);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
    ASSERT_TRUE(drv::SelectTab(drv::FindControl(main_, kTab), 1));
    page_ = drv::TabPage(main_, kTab, 1);
    ASSERT_TRUE(drv::IsShown(page_));
    for (HWND c = ::GetWindow(page_, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
      if (::GetDlgCtrlID(c) == kRowLabelId) labels_.push_back(c);
    }
    ASSERT_EQ(labels_.size(), static_cast<std::size_t>(kRows));
    for (int i = 0; i < kRows; ++i) boxes_.push_back(::GetDlgItem(page_, kFirstRowBox + i));
  }
  void TearDown() override {
    if (program_.Running()) {
      drv::PostClose(main_);
      EXPECT_TRUE(program_.WaitExit());
    }
  }

  int ClientHeight() const {
    RECT client{};
    ::GetClientRect(page_, &client);
    return client.bottom;
  }
  // Waits until `ready`, then until the program has finished handling what made it so
  // (the rows move one by one; a message sent after the first has moved is handled once
  // the last one has).
  bool WaitSettled(const std::function<bool()>& ready) {
    DWORD_PTR ignored = 0;
    return drv::WaitUntil(ready) &&
           ::SendMessageTimeoutW(page_, WM_NULL, 0, 0, SMTO_NORMAL, drv::kWaitMs, &ignored) != 0;
  }
  static std::string Pointer() {
    POINT at{};
    ::GetCursorPos(&at);
    return std::to_string(at.x) + "," + std::to_string(at.y);
  }
  // How far the rows have moved up: row 0's box against where it stands at the start.
  int Offset() const { return 10 - RectIn(boxes_[0], page_).top; }
  std::vector<int> Selections() const {
    std::vector<int> picks;
    for (HWND box : boxes_) picks.push_back(drv::ComboSelection(box));
    return picks;
  }
  // Save with nothing changed: the log it put into the status-word list; nothing sent.
  std::wstring SaveUnchanged() {
    sim_->ClearLog();
    drv::Click(drv::FindControl(main_, kSave));
    EXPECT_TRUE(sim_->Exchanges().empty()) << sim_->LogText();
    return drv::Text(drv::FindControl(drv::TabPage(main_, kTab, 0), kStatusWords));
  }
  // Every row stands where it stands at the start, moved up by `offset`.
  void ExpectRowsAt(int offset) {
    for (int i = 0; i < kRows; ++i) {
      SCOPED_TRACE("row " + std::to_string(i + 1));
      const RECT label = RectIn(labels_[i], page_);
      EXPECT_TRUE(SameRect(label, RECT{0, 10 + 25 * i - offset, 150, 100 + 25 * i - offset})) << Show(label);
      const RECT box = RectIn(boxes_[i], page_);
      EXPECT_EQ(box.left, 160);
      EXPECT_EQ(box.top, 10 + 25 * i - offset);
      EXPECT_EQ(box.right, 260);
    }
  }

  std::unique_ptr<SimFixture> sim_;
  drv::Program program_;
  HWND main_ = nullptr;
  HWND page_ = nullptr;
  std::vector<HWND> labels_, boxes_;
};

}  // namespace

// Only the system page's rows overrun their page, and only it gets the scroll bar: the
// page's own, which narrows its client area. At the bottom, row 30 is in view and row 1
// is not; back at the top every row has its rectangle again. Scrolling picks nothing,
// sends nothing, and Save logs the same lines after it as before.
TEST_F(FortyRows, TheSystemPageScrollsItsRowsIntoView) {
  ASSERT_EQ(::GetDeviceCaps(::GetDC(nullptr), LOGPIXELSY), 96) << "these rectangles are those of 96 DPI";
  EXPECT_TRUE(HasVScroll(page_));
  for (int k : {0, 2, 3}) EXPECT_FALSE(HasVScroll(drv::TabPage(main_, kTab, k))) << "page " << k;
  RECT window{}, client{};
  ::GetWindowRect(page_, &window);
  ::GetClientRect(page_, &client);
  EXPECT_EQ(client.right, window.right - window.left - ::GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(client.bottom, window.bottom - window.top);
  ASSERT_GT(10 + 25 * kRows, ClientHeight());

  ExpectRowsAt(0);
  const std::vector<int> picks = Selections();
  const std::wstring log = SaveUnchanged();
  ASSERT_NE(log.find(L"sys i:29 29\r\n"), std::wstring::npos) << "the log of a Save that saw all 30 rows";

  ::SendMessageW(page_, WM_VSCROLL, SB_BOTTOM, 0);
  // Whole rows, and just as many as it takes for the last one to be in view.
  const int offset = Offset();
  EXPECT_EQ(offset % 25, 0);
  EXPECT_LE(10 + 25 * kRows - offset, ClientHeight());
  EXPECT_GT(10 + 25 * kRows - (offset - 25), ClientHeight());
  ExpectRowsAt(offset);
  const RECT last = RectIn(boxes_[kRows - 1], page_);
  EXPECT_GE(last.top, 0);
  EXPECT_LE(last.bottom, ClientHeight()) << "row 30's box is out of view";
  EXPECT_LE(RectIn(boxes_[0], page_).bottom, 0) << "row 1's box is still in view";
  EXPECT_LE(RectIn(labels_[0], page_).bottom, 0) << "row 1's label is still in view";
  // Further down there is nothing.
  ::SendMessageW(page_, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Offset(), offset);

  EXPECT_EQ(Selections(), picks);
  EXPECT_EQ(SaveUnchanged(), log);

  ::SendMessageW(page_, WM_VSCROLL, SB_TOP, 0);
  ExpectRowsAt(0);
  EXPECT_EQ(Selections(), picks);

  // A wheel turn goes to the window with the focus, here the tabs, and up to the main
  // window: with the pointer over the page it scrolls the page, elsewhere nothing.
  HWND tab = drv::FindControl(main_, kTab);
  auto turn = [&](HWND over, int delta) {
    RECT r{};
    ::GetWindowRect(over, &r);
    ::SendMessageW(tab, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
                   MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  };
  turn(page_, -WHEEL_DELTA);
  EXPECT_EQ(Offset(), 75);
  turn(drv::FindControl(main_, kSave), WHEEL_DELTA);
  EXPECT_EQ(Offset(), 75);
  turn(labels_[5], WHEEL_DELTA);
  EXPECT_EQ(Offset(), 0);
  EXPECT_EQ(Selections(), picks);
}

// A user with a mouse: the wheel over the page scrolls it, whatever has the focus; the
// scroll bar's arrow brings row 30 into view a row at a time; its list opens on a click
// and takes another item; the wheel over that box, closed and with the focus, scrolls the
// page and leaves the pick alone; Save writes the change.
TEST_F(FortyRows, EveryRowCanBeReachedAndChangedWithTheMouse) {
  RECT window{};
  ::GetWindowRect(page_, &window);
  const POINT middle = {(window.left + window.right) / 2, (window.top + window.bottom) / 2};
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  ASSERT_TRUE(::GetGUIThreadInfo(::GetWindowThreadProcessId(main_, nullptr), &gui));
  ASSERT_FALSE(gui.hwndFocus == page_ || ::IsChild(page_, gui.hwndFocus)) << "the focus is in the page already";
  drv::MouseWheel(middle, -WHEEL_DELTA);
  ASSERT_TRUE(WaitSettled([&] { return Offset() == 75; }))
      << "a notch, three rows; moved " << Offset() << "; the notch at " << middle.x << "," << middle.y
      << ", the pointer now at " << Pointer();

  // A click on the arrow moves a row; a click the program takes late for a held button
  // may move more, but always whole rows. The clicks alternate between two points of the
  // arrow, too far apart to make a double click.
  const POINT downArrow[2] = {{window.right - ::GetSystemMetrics(SM_CXVSCROLL) / 4, window.bottom - 4},
                              {window.right - ::GetSystemMetrics(SM_CXVSCROLL) * 3 / 4, window.bottom - 12}};
  HWND last = boxes_[kRows - 1];
  for (int clicks = 0; clicks < kRows && RectIn(last, page_).bottom > ClientHeight(); ++clicks) {
    const int before = Offset();
    drv::MouseClick(downArrow[clicks % 2]);
    ASSERT_TRUE(WaitSettled([&] { return Offset() != before; })) << "click " << clicks + 1;
    EXPECT_EQ((Offset() - before) % 25, 0) << "click " << clicks + 1 << " moved from " << before << " to " << Offset();
    EXPECT_GT(Offset(), before);
  }
  ASSERT_LE(RectIn(last, page_).bottom, ClientHeight());
  const int bottom = Offset();

  // Open row 30's list and take its fourth item (the number 3).
  RECT box{};
  ::GetWindowRect(last, &box);
  drv::MouseClick({(box.left + box.right) / 2, (box.top + box.bottom) / 2});
  ASSERT_TRUE(WaitSettled([&] { return ::SendMessageW(last, CB_GETDROPPEDSTATE, 0, 0) != 0; }))
      << "the list did not open";
  std::vector<HWND> lists = drv::TopWindows(program_.pid(), L"ComboLBox");
  ASSERT_EQ(lists.size(), 1u);
  // The list opens scrolled to the current pick (9); bring the wanted item into its view
  // first, as the user would with the list's own scroll bar.
  ::SendMessageW(lists[0], LB_SETTOPINDEX, 3, 0);
  const int itemHeight = static_cast<int>(::SendMessageW(lists[0], LB_GETITEMHEIGHT, 0, 0));
  const int top = static_cast<int>(::SendMessageW(lists[0], LB_GETTOPINDEX, 0, 0));
  RECT listClient{};
  ::GetClientRect(lists[0], &listClient);
  POINT item = {10, (3 - top) * itemHeight + itemHeight / 2};
  ASSERT_TRUE(item.y > 0 && item.y < listClient.bottom) << "item 3 is not in the list's view: top " << top;
  ::ClientToScreen(lists[0], &item);
  drv::MouseClick(item);
  ASSERT_TRUE(WaitSettled([&] { return ::SendMessageW(last, CB_GETDROPPEDSTATE, 0, 0) == 0; }));
  EXPECT_EQ(drv::ComboSelection(last), 3) << "clicked " << item.x << "," << item.y << ", top " << top << ", item height "
                                          << itemHeight << ", list height " << listClient.bottom;
  EXPECT_EQ(Offset(), bottom);

  // The wheel, with the pointer over the closed box that has the focus: three rows up a
  // notch, and the box keeps its pick.
  const std::vector<int> picks = Selections();
  ::GetWindowRect(last, &box);
  drv::MouseWheel({(box.left + box.right) / 2, (box.top + box.bottom) / 2}, WHEEL_DELTA);
  ASSERT_TRUE(WaitSettled([&] { return Offset() == bottom - 75; })) << "moved to " << Offset();
  drv::MouseWheel(middle, -2 * WHEEL_DELTA);
  ASSERT_TRUE(WaitSettled([&] { return Offset() == bottom; })) << "moved to " << Offset();
  EXPECT_EQ(Selections(), picks);

  sim_->ClearLog();
  drv::PostClick(drv::FindControl(main_, kSave));
  auto done = drv::WaitMessageBox(program_.pid(), {main_});
  ASSERT_TRUE(done.has_value());
  EXPECT_NE(drv::Text(drv::FindControl(drv::TabPage(main_, kTab, 0), kStatusWords))
                .find(L"@@sys i:29 j:29 ipos:3 pnt_params:-1\r\n"),
            std::wstring::npos);
  drv::AnswerMessageBox(done->hwnd, IDOK);
  ASSERT_TRUE(program_.WaitExit());
  EXPECT_EQ(sim_->ReadState().values.at(29), 3);
}
