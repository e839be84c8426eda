// The three parameter pages in-process, made from the program's own templates as children
// of a plain window, built against the simulated printer through the process-wide port:
// what they ask the printer, in which order, and the rows they show.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/texts.h"
#include "link/port.h"
#include "link/port_loader.h"
#include "pages/CQuorvinePrinterSystem.h"
#include "pages/QuorvinePrinterColAdj.h"
#include "pages/QuorvinePrinterSimultion.h"
#include "printerdata/readers.h"
#include "core/link_session.h"
#include "sim/sim_testing.h"
#include "tests/support/dialog_template.h"
#include "tests/support/exchanges.h"
#include "tests/support/monitor.h"
#include "tests/support/recording_sink.h"
#include "tests/support/win32_probe.h"

using velmo::probe::ClassOf;
using velmo::probe::RectIn;
using velmo::probe::TextOf;
using namespace velmo::expect;
using velmo::sim::SimFixture;
using velmo::monitor::kTestPrint;

namespace {

// The page's exchanges, as the printer sees them.
Exchange Select(uint8_t group) { return Control({0x18, 0x00, group, 0x03, 0x04, 0x05, 0x06, 0x07}); }
Exchange List(uint8_t k) { return Query({0x17, 0x02, k}, 1960); }
Exchange Label(uint8_t n) { return Query({0x17, 0x03, n}, 1960); }
Exchange ValueText(uint8_t n) { return Query({0x17, 0x01, n}, 512); }

std::vector<HWND> ChildrenOf(HWND page) {
  std::vector<HWND> children;
  for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
  return children;
}

std::vector<std::wstring> Items(HWND box) {
  std::vector<std::wstring> items;
  const LRESULT count = ::SendMessageW(box, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    ::SendMessageW(box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    items.push_back(text);
  }
  return items;
}

HFONT FontOf(HWND hwnd) { return reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)); }

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lX", value);
  return text;
}

template <class H>
std::string Handle(H handle) {
  return std::to_string(reinterpret_cast<uintptr_t>(handle));
}

// What the build does to each row control, in order, as the control saw it: its creation
// (style, place, size, ID), fonts, moves, the item height, inserted items and the selection.
struct ControlMessages {
  static HHOOK hook, createHook;
  static std::vector<std::pair<HWND, std::string>> log;
  static void Start() {
    log.clear();
    hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &Watch, nullptr, ::GetCurrentThreadId());
    createHook = ::SetWindowsHookExW(WH_CBT, &WatchCreation, nullptr, ::GetCurrentThreadId());
  }
  static void Stop() {
    ::UnhookWindowsHookEx(hook);
    ::UnhookWindowsHookEx(createHook);
  }
  static LRESULT CALLBACK WatchCreation(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
      const CREATESTRUCTW& cs = *reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
      log.emplace_back(reinterpret_cast<HWND>(wParam),
                       "create " + Hex(static_cast<unsigned long>(cs.style)) + " " + std::to_string(cs.x) + "," +
                           std::to_string(cs.y) + " " + std::to_string(cs.cx) + "x" + std::to_string(cs.cy) + " id " +
                           std::to_string(reinterpret_cast<uintptr_t>(cs.hMenu)));
    }
    return ::CallNextHookEx(createHook, code, wParam, lParam);
  }
  static std::string Of(HWND hwnd) {
    std::string out;
    for (const auto& entry : log) {
      if (entry.first == hwnd) out += entry.second + ";";
    }
    return out;
  }
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT& m = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    std::string what;
    switch (m.message) {
      case WM_SETFONT:
        what = "font " + std::to_string(m.wParam) + "," + std::to_string(m.lParam);
        break;
      case WM_WINDOWPOSCHANGING: {
        const WINDOWPOS& pos = *reinterpret_cast<const WINDOWPOS*>(m.lParam);
        // Only moves with a place: the control's own adjustments of its height keep it.
        if (!(pos.flags & (SWP_NOSIZE | SWP_NOMOVE))) {
          what = "size " + std::to_string(pos.x) + "," + std::to_string(pos.y) + " " + std::to_string(pos.cx) + "x" +
                 std::to_string(pos.cy);
        }
        break;
      }
      case CB_SETITEMHEIGHT:
        what = "itemheight " + std::to_string(m.wParam) + "," + std::to_string(m.lParam);
        break;
      case CB_INSERTSTRING:
        what = "insert " + std::to_string(static_cast<int>(m.wParam));
        break;
      case CB_SETCURSEL:
        what = "cursel " + std::to_string(static_cast<int>(m.wParam));
        break;
      default:
        break;
    }
    if (!what.empty()) log.emplace_back(m.hwnd, what);
    return ::CallNextHookEx(hook, code, wParam, lParam);
  }
};
HHOOK ControlMessages::hook = nullptr;
HHOOK ControlMessages::createHook = nullptr;
std::vector<std::pair<HWND, std::string>> ControlMessages::log;

// The pages' link session with its port over the simulator, the tables as the load
// sequence leaves them before the pages are built, and a plain window to hold the pages.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = ::CreateWindowExW(0, L"STATIC", L"pages", WS_OVERLAPPEDWINDOW, 0, 0, 800, 1000, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    UseLoader(velmo::MakeSystemPortLoader());
  }
  void TearDown() override {
    if (::IsWindow(parent_)) ::DestroyWindow(parent_);
  }
  // A new port with this loader, and a new session over it, linked and loaded; the pages
  // made from now on use it.
  void UseLoader(std::unique_ptr<velmo::PortLoader> loader) {
    link_.reset();
    loader_ = std::move(loader);
    port_ = std::make_unique<velmo::PrinterPort>(*loader_);
    link_ = std::make_unique<velmo::LinkSession>(*port_, tables_, sink_);
    link_->SetStateForTesting(velmo::LINK_PRESENT | velmo::DATA_LOADED);
  }
  // A printer from a profile (the built-in one for ""), its limits and values read; the
  // log starts empty.
  void UsePrinter(const std::string& profileJson) {
    sim_.reset();  // a fixture restores the environment it found, so one at a time
    sim_ = profileJson.empty() ? std::make_unique<SimFixture>() : std::make_unique<SimFixture>(profileJson);
    velmo::ReadParamLimits(*port_, tables_);
    velmo::ReadParamValues(*port_, tables_);
    sim_->ClearLog();
  }
  template <class Page>
  std::unique_ptr<Page> MakePage() {
    auto page = std::make_unique<Page>(*link_);
    EXPECT_TRUE(page->Create(parent_));
    return page;
  }

  HWND parent_ = nullptr;
  RecordingSink sink_;
  std::unique_ptr<velmo::PortLoader> loader_;
  std::unique_ptr<velmo::PrinterPort> port_;
  velmo::PrinterData tables_;
  std::unique_ptr<velmo::LinkSession> link_;
  std::unique_ptr<SimFixture> sim_;
};

// An emulation group of four rows: a named row, a plain row preselected at its default, a
// row whose value lies outside its limits, and a row whose parameter has no limits record.
// Group 0 has a row of its own, which the emulation page must not show.
const char kFourRows[] = R"({
  "parameters": [
    {"min": 0, "max": 2, "default": 0, "value": 1},
    {"min": -2, "max": 1, "default": 0, "value": -1},
    {"min": 1, "max": 3, "default": 1, "value": 7},
    {"min": 0, "max": 1, "default": 0, "value": 0}
  ],
  "limitsCount": 3,
  "valueTexts": {"10": "低速", "11": "中速", "12": "高速"},
  "groups": [
    {"rows": [{"param": 1, "label": "系统", "base": 255}]},
    {"rows": [
      {"param": 0, "label": "打印速度", "base": 10},
      {"param": 1, "label": "左边距", "base": 255},
      {"param": 2, "label": "行距", "base": 255},
      {"param": 3, "label": "缺少限值", "base": 255}
    ]},
    {"rows": []}
  ]
})";

}  // namespace

TEST_F(PageTest, BuildsItsGroupsRowsInTheExchangeOrderThePrinterNeeds) {
  UsePrinter(kFourRows);
  auto page = MakePage<QuorvinePrinterSimultion>();
  HWND hwnd = page->GetSafeHwnd();
  ASSERT_EQ(page->RowCount(), 0);

  ControlMessages::Start();
  page->BuildParamRows();
  ControlMessages::Stop();

  EXPECT_TRUE(SameExchanges(sim_->Exchanges(), {Select(1), List(0), List(1), Label(0), Label(1), Label(2), Label(3),
                                                ValueText(12), ValueText(11), ValueText(10)}));
  EXPECT_TRUE(sink_.messages.empty());

  struct Row {
    const wchar_t* label;
    uint8_t param;
    std::vector<std::wstring> items;
    int selection;
    bool enabled;
  };
  const Row rows[] = {
      {L"打印速度:", 0, {L"低速", L"中速", L"高速"}, 1, true},
      {L"左边距:", 1, {L"-2", L"-1", L"0", L"1"}, 2, true},  // not set: the default
      {L"行距:", 2, {L"1", L"2", L"3"}, -1, true},           // 7 lies outside 1..3
      {L"缺少限值:", 3, {}, -1, false},                      // no limits record
  };
  const int n = 4;
  ASSERT_EQ(page->RowCount(), n);

  // The labels were made first, then the value boxes; once built, each row's label stands
  // just before its box in the window order, where the system looks for the box's name.
  std::vector<HWND> created;
  for (const auto& entry : ControlMessages::log) {
    // The rows' own windows, not the lists their boxes make for themselves.
    const bool row = ClassOf(entry.first) == L"Static" || ClassOf(entry.first) == L"ComboBox";
    if (entry.second.rfind("create ", 0) == 0 && row) created.push_back(entry.first);
  }
  ASSERT_EQ(created.size(), 2u * n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(ClassOf(created[i]), L"Static") << "made " << i;
    EXPECT_EQ(::GetDlgCtrlID(created[n + i]), 0x1101 + i) << "made " << n + i;
  }
  const std::vector<HWND> children = ChildrenOf(hwnd);
  ASSERT_EQ(children.size(), 2u * n);
  const HFONT labelFont = page->LabelFont();
  ASSERT_NE(labelFont, nullptr);
  const HFONT pageFont = FontOf(hwnd);
  ASSERT_NE(pageFont, nullptr);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const Row& row = rows[i];
    HWND label = children[2 * i];
    HWND box = children[2 * i + 1];

    EXPECT_EQ(ClassOf(label), L"Static");
    EXPECT_EQ(::GetDlgCtrlID(label), 0xFFFF);
    EXPECT_EQ(TextOf(label), row.label);
    EXPECT_EQ(::GetWindowLongW(label, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | SS_TYPEMASK), WS_CHILD | WS_VISIBLE | SS_RIGHT);
    EXPECT_EQ(FontOf(label), labelFont);
    EXPECT_EQ(ControlMessages::Of(label), "create " + Hex(WS_CHILD | WS_VISIBLE | SS_RIGHT) + " 0," +
                                              std::to_string(10 + 25 * i) + " 150x90 id 65535;font " +
                                              Handle(labelFont) + ",1;");
    const RECT l = RectIn(label, hwnd);
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(l.top, 10 + 25 * i);
    EXPECT_EQ(l.right, 150);
    EXPECT_EQ(l.bottom, 100 + 25 * i);

    EXPECT_EQ(ClassOf(box), L"ComboBox");
    EXPECT_EQ(::GetDlgCtrlID(box), 0x1101 + i);
    const LONG style = ::GetWindowLongW(box, GWL_STYLE);
    // A tab stop, so that the keyboard reaches every row.
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0x3 | CBS_HASSTRINGS),
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_HASSTRINGS);
    EXPECT_EQ(FontOf(box), pageFont);
    const RECT b = RectIn(box, hwnd);
    EXPECT_EQ(b.left, 160);
    EXPECT_EQ(b.top, 10 + 25 * i);
    EXPECT_EQ(b.right, 260);
    // Made 90 pixels tall with the page's font, then 50 pixels tall, the item height, the
    // items each put in front, and the selection.
    std::string made = "create " + Hex(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS) +
                       " 160," + std::to_string(10 + 25 * i) + " 100x90 id " + std::to_string(0x1101 + i) + ";font " +
                       Handle(pageFont) + ",1;size 160," + std::to_string(10 + 25 * i) + " 100x50;itemheight 1,20;";
    for (std::size_t k = 0; k < row.items.size(); ++k) made += "insert 0;";
    made += "cursel " + std::to_string(row.selection) + ";";
    EXPECT_EQ(ControlMessages::Of(box), made);

    EXPECT_EQ(Items(box), row.items);
    EXPECT_EQ(::SendMessageW(box, CB_GETCURSEL, 0, 0), row.selection);
    EXPECT_EQ(::IsWindowEnabled(box) != FALSE, row.enabled);

    EXPECT_EQ(page->RowParamIndex(i), row.param);
    EXPECT_EQ(page->RowSelection(i), row.selection);
  }

  // The labels' font: 14 pixels, bold, the face the printer's texts are meant for.
  LOGFONTW font{};
  ASSERT_EQ(::GetObjectW(labelFont, sizeof font, &font), static_cast<int>(sizeof font));
  EXPECT_EQ(font.lfHeight, 14);
  EXPECT_EQ(font.lfWidth, 0);
  EXPECT_EQ(font.lfEscapement, 0);
  EXPECT_EQ(font.lfOrientation, 0);
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfItalic | font.lfUnderline | font.lfStrikeOut, 0);
  EXPECT_EQ(font.lfCharSet, ANSI_CHARSET);
  EXPECT_EQ(font.lfOutPrecision | font.lfClipPrecision | font.lfQuality, 0);
  EXPECT_EQ(font.lfPitchAndFamily, 0x20);
  EXPECT_STREQ(font.lfFaceName, L"宋体");

  // The user's pick is what Save reads back.
  ::SendMessageW(children[3], CB_SETCURSEL, 0, 0);
  EXPECT_EQ(page->RowSelection(1), 0);
  // Past the rows there is nothing.
  EXPECT_EQ(page->RowSelection(n), -1);
  EXPECT_EQ(page->RowSelection(-1), -1);

  // Built once: a second call asks nothing and makes nothing.
  sim_->ClearLog();
  page->BuildParamRows();
  EXPECT_TRUE(sim_->Exchanges().empty()) << sim_->LogText();
  EXPECT_EQ(ChildrenOf(hwnd).size(), 2u * n);
  EXPECT_EQ(page->LabelFont(), labelFont);
}

// An empty group: the selection and both lists are still read, then nothing is made.
TEST_F(PageTest, AnEmptyGroupGetsNoRows) {
  UsePrinter(R"({"parameters": [{"min": 0, "max": 1}], "groups": [{"rows": []}, {"rows": []}, {"rows": []}]})");
  auto page = MakePage<QuorvinePrinterColAdj>();
  page->BuildParamRows();

  EXPECT_TRUE(SameExchanges(sim_->Exchanges(), {Select(2), List(0), List(1)}));
  EXPECT_EQ(page->RowCount(), 0);
  EXPECT_EQ(page->RowSelection(0), -1);
  const std::vector<HWND> children = ChildrenOf(page->GetSafeHwnd());
  ASSERT_EQ(children.size(), 1u);
  EXPECT_EQ(::GetDlgCtrlID(children[0]), kTestPrint);
}

// Each page on its own template and group, against the built-in default printer.
TEST_F(PageTest, EachPageOnItsTemplateAndGroup) {
  UsePrinter("");
  struct Case {
    const char* name;
    std::unique_ptr<ParamPage> page;
    SIZE units;  // the template's size in dialog units
    uint8_t group;
    int rows;
    int sampleRow;
    std::wstring sampleLabel;
    std::vector<std::wstring> sampleItems;
    int sampleSelection;
  };
  Case cases[] = {
      {"system", std::make_unique<CQuorvinePrinterSystem>(*link_), {309, 177}, 0, 12, 0, L"打印模式:",
       {L"高密度", L"高速度", L"超高速"}, 0},
      {"emulation", std::make_unique<QuorvinePrinterSimultion>(*link_), {309, 177}, 1, 9, 1, L"字符间距:",
       {L"10 CPI", L"12 CPI", L"15 CPI", L"17.1 CPI"}, 1},
      {"vertical correction", std::make_unique<QuorvinePrinterColAdj>(*link_), {357, 265}, 2, 8, 3,
       L"纵向校正(链式进纸):", {L"-5", L"-4", L"-3", L"-2", L"-1", L"0", L"1", L"2", L"3", L"4", L"5"}, 3},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.page->Create(parent_));
    HWND hwnd = c.page->GetSafeHwnd();
    EXPECT_EQ(::GetWindowLongW(hwnd, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_BORDER),
              WS_CHILD | WS_SYSMENU);
    RECT size = {0, 0, c.units.cx, c.units.cy};
    ::MapDialogRect(hwnd, &size);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    sim_->ClearLog();
    c.page->BuildParamRows();
    EXPECT_TRUE(IncludesInOrder(sim_->Exchanges(), {Select(c.group), List(0), List(1)}));
    EXPECT_TRUE(Matches(sim_->Exchanges().at(0), Select(c.group)));
    EXPECT_EQ(tables_.ParamGroup[c.group].count, c.rows);
    ASSERT_EQ(c.page->RowCount(), c.rows);
    HWND box = c.page->GetDlgItem(0x1101 + c.sampleRow);
    EXPECT_EQ(Items(box), c.sampleItems);
    EXPECT_EQ(c.page->RowSelection(c.sampleRow), c.sampleSelection);
    // After the test print's button, each row's label and its box.
    EXPECT_EQ(TextOf(ChildrenOf(hwnd)[(c.group == 2 ? 1 : 0) + 2 * c.sampleRow]), c.sampleLabel);
    EXPECT_EQ(c.page->GetDlgItem(0x1101 + c.rows), nullptr);
  }

  // Only the vertical-correction page has the test-print button.
  HWND button = cases[2].page->GetDlgItem(kTestPrint);
  ASSERT_NE(button, nullptr);
  const velmo::templates::Control& layout = velmo::templates::MonitorTemplate(velmo::monitor::kColAdjPage).controls.at(0);
  EXPECT_EQ(TextOf(button), layout.text);
  EXPECT_EQ(::GetWindowLongW(button, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | WS_TABSTOP | 0xF), layout.style);
  RECT expected = {layout.x, layout.y, layout.x + layout.cx, layout.y + layout.cy};
  ::MapDialogRect(cases[2].page->GetSafeHwnd(), &expected);
  const RECT at = RectIn(button, cases[2].page->GetSafeHwnd());
  EXPECT_EQ(at.left, expected.left);
  EXPECT_EQ(at.top, expected.top);
  EXPECT_EQ(at.right, expected.right);
  EXPECT_EQ(at.bottom, expected.bottom);
  for (int k : {0, 1}) EXPECT_EQ(cases[k].page->GetDlgItem(kTestPrint), nullptr);
}

namespace {

// Watches the page's destruction: every row window that goes, and whether the label font
// was still alive when it went.
struct Destruction {
  static HHOOK hook;
  static HFONT font;
  static int rowsGone;
  static int goneWithoutFont;
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT& m = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (m.message == WM_DESTROY) {
      const int id = ::GetDlgCtrlID(m.hwnd);
      if (id == 0xFFFF || (id >= 0x1101 && id < 0x1101 + 30)) {
        ++rowsGone;
        if (::GetObjectType(font) != OBJ_FONT) ++goneWithoutFont;
      }
    }
    return ::CallNextHookEx(hook, code, wParam, lParam);
  }
};
HHOOK Destruction::hook = nullptr;
HFONT Destruction::font = nullptr;
int Destruction::rowsGone = 0;
int Destruction::goneWithoutFont = 0;

}  // namespace

// The page deletes its rows before the label font, whether its window still lives (the
// rows go one by one) or has gone already with its parent (the handles are not touched).
TEST_F(PageTest, TheLabelFontOutlivesTheRowsAndGoesWithThePage) {
  UsePrinter(kFourRows);
  for (const bool windowFirst : {false, true}) {
    SCOPED_TRACE(windowFirst ? "window destroyed first" : "page object deleted first");
    auto page = MakePage<QuorvinePrinterSimultion>();
    page->BuildParamRows();
    ASSERT_EQ(page->RowCount(), 4);
    Destruction::font = page->LabelFont();
    Destruction::rowsGone = Destruction::goneWithoutFont = 0;
    Destruction::hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &Destruction::Watch, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(Destruction::hook, nullptr);
    std::vector<HWND> rows = ChildrenOf(page->GetSafeHwnd());

    if (windowFirst) ::DestroyWindow(page->GetSafeHwnd());
    page.reset();
    ::UnhookWindowsHookEx(Destruction::hook);

    EXPECT_EQ(Destruction::rowsGone, 8);
    EXPECT_EQ(Destruction::goneWithoutFont, 0);
    for (HWND row : rows) EXPECT_FALSE(::IsWindow(row));
    EXPECT_EQ(::GetObjectType(Destruction::font), 0u) << "the label font was not deleted";
  }
}

namespace {

// Answers every message box of this thread as it opens, and notes what it showed.
struct BoxAnswerer {
  struct Seen {
    std::wstring caption;
    std::wstring text;
    HWND owner;
    bool yes, no, ok, cancel;
  };
  static HHOOK hook;
  static int answer;
  static std::vector<Seen> seen;
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    HWND box = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_ACTIVATE && ClassOf(box) == L"#32770") {
      seen.push_back({TextOf(box), TextOf(::GetDlgItem(box, 0xFFFF)), ::GetWindow(box, GW_OWNER),
                      ::GetDlgItem(box, IDYES) != nullptr, ::GetDlgItem(box, IDNO) != nullptr,
                      ::GetDlgItem(box, IDOK) != nullptr, ::GetDlgItem(box, IDCANCEL) != nullptr});
      ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(box, answer)));
    }
    return ::CallNextHookEx(hook, code, wParam, lParam);
  }
};
HHOOK BoxAnswerer::hook = nullptr;
int BoxAnswerer::answer = IDNO;
std::vector<BoxAnswerer::Seen> BoxAnswerer::seen;

}  // namespace

// A click on button 1002 asks first; only Yes with the printer present sends the test-page
// block, alone, in one transaction.
TEST_F(PageTest, TestPrintAsksThenSendsTheBlockAlone) {
  struct Case {
    const char* name;
    int answer;
    uint32_t linkState;
    bool component;  // false: the port component cannot be loaded
    bool sent;
    bool notFound;
  };
  const Case cases[] = {
      {"answered No", IDNO, velmo::LINK_PRESENT | velmo::DATA_LOADED, true, false, false},
      {"no printer", IDYES, 0, true, false, false},
      {"data not loaded yet", IDYES, velmo::LINK_PRESENT, true, true, false},
      {"printer present", IDYES, velmo::LINK_PRESENT | velmo::DATA_LOADED, true, true, false},
      {"component missing", IDYES, velmo::LINK_PRESENT | velmo::DATA_LOADED, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim_.reset();
    sim_ = std::make_unique<SimFixture>();
    UseLoader(c.component ? velmo::MakeSystemPortLoader()
                        : velmo::MakeSystemPortLoader("VelmoDotPrinterUSBPort_absent.dll"));
    sink_.messages.clear();
    link_->SetStateForTesting(c.linkState);
    auto page = MakePage<QuorvinePrinterColAdj>();
    HWND button = page->GetDlgItem(kTestPrint);
    ASSERT_NE(button, nullptr);

    BoxAnswerer::seen.clear();
    BoxAnswerer::answer = c.answer;
    BoxAnswerer::hook = ::SetWindowsHookExW(WH_CBT, &BoxAnswerer::Watch, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(BoxAnswerer::hook, nullptr);
    ::SendMessageW(page->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kTestPrint, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    ::UnhookWindowsHookEx(BoxAnswerer::hook);

    ASSERT_EQ(BoxAnswerer::seen.size(), 1u);
    const BoxAnswerer::Seen& box = BoxAnswerer::seen[0];
    EXPECT_EQ(box.caption, velmo::monitor::kTestPrintConfirmCaption);
    EXPECT_EQ(box.text, velmo::monitor::kTestPrintConfirmText);
    EXPECT_EQ(box.owner, ::GetAncestor(page->GetSafeHwnd(), GA_ROOT)) << "not owned by the page";
    EXPECT_TRUE(box.yes && box.no);
    EXPECT_FALSE(box.ok || box.cancel);

    std::vector<uint8_t> block(320, 0);
    const uint8_t command[] = {0x18, 0x02, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    std::copy(std::begin(command), std::end(command), block.begin());
    EXPECT_TRUE(SameExchanges(sim_->Exchanges(), c.sent ? Exchanges{Control(block)} : Exchanges{}));
    EXPECT_EQ(sim_->ReadState().testPagesPrinted, c.sent ? 1 : 0);
    EXPECT_EQ(sink_.messages, c.notFound ? std::vector<std::u16string>{velmo::texts::kLibraryNotFound}
                                         : std::vector<std::u16string>{});
    // Without Yes or without the printer, the component is not even loaded.
    if (c.answer != IDYES || !(c.linkState & velmo::LINK_PRESENT)) {
      EXPECT_TRUE(sim_->Log().empty()) << sim_->LogText();
    }
  }
}

namespace {

// The width of a text in the window's own font.
int TextWidth(HWND hwnd, const std::wstring& text) {
  HDC dc = ::GetDC(hwnd);
  HGDIOBJ old = ::SelectObject(dc, FontOf(hwnd));
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(hwnd, dc);
  return size.cx;
}

bool HasVScroll(HWND hwnd) { return (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0; }

}  // namespace

// Thirty rows on a page as tall as its template: the page gets its own scroll bar. A box
// that gets the focus out of view scrolls into view, a wheel turn over a closed box scrolls
// the page and leaves the pick alone, and at position 0 every row has its rectangle. A
// page made tall enough loses the bar and starts at the top again. The printer hears of
// none of it.
TEST_F(PageTest, RowsBeyondThePageScrollIntoView) {
  UsePrinter(R"({"extends": "default", "groups": [
      {"rows": [)" + [] {
    std::string rows;
    for (int i = 0; i < 30; ++i) rows += std::string(i ? "," : "") + R"({"param": 9, "label": "行)" + std::to_string(i) + R"(", "base": 255})";
    return rows;
  }() + R"(]}, {"rows": []}, {"rows": []}]})");
  auto page = MakePage<CQuorvinePrinterSystem>();
  HWND hwnd = page->GetSafeHwnd();
  ASSERT_FALSE(HasVScroll(hwnd));
  page->BuildParamRows();
  ASSERT_EQ(page->RowCount(), 30);
  sim_->ClearLog();

  std::vector<HWND> boxes;
  for (int i = 0; i < 30; ++i) boxes.push_back(page->GetDlgItem(0x1101 + i));
  const std::vector<HWND> children = ChildrenOf(hwnd);
  auto client = [&] {
    RECT r{};
    ::GetClientRect(hwnd, &r);
    return r;
  };
  auto expectStart = [&] {
    EXPECT_EQ(page->ScrollRow(), 0);
    for (int i = 0; i < 30; ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      const RECT l = RectIn(children[2 * i], hwnd);
      EXPECT_EQ(l.left, 0);
      EXPECT_EQ(l.top, 10 + 25 * i);
      EXPECT_EQ(l.right, 150);
      EXPECT_EQ(l.bottom, 100 + 25 * i);
      const RECT b = RectIn(boxes[i], hwnd);
      EXPECT_EQ(b.left, 160);
      EXPECT_EQ(b.top, 10 + 25 * i);
      EXPECT_EQ(b.right, 260);
      EXPECT_EQ(children[2 * i + 1], boxes[i]);
      EXPECT_EQ(::GetWindowLongW(boxes[i], GWL_STYLE) & WS_TABSTOP, WS_TABSTOP);
    }
  };
  auto inView = [&](int row) {
    const RECT b = RectIn(boxes[row], hwnd);
    return b.top >= 0 && b.bottom <= client().bottom;
  };

  ASSERT_GT(10 + 25 * 30, client().bottom) << "the rows must not fit for this test";
  EXPECT_TRUE(HasVScroll(hwnd));
  expectStart();
  const int selection = page->RowSelection(29);  // the default 0 of -10..10: item 10
  ASSERT_EQ(selection, 10);

  ::SetFocus(boxes[29]);
  EXPECT_GT(page->ScrollRow(), 0);
  EXPECT_TRUE(inView(29));
  EXPECT_FALSE(inView(0));
  // Every row has moved by the same whole rows.
  EXPECT_EQ(RectIn(boxes[0], hwnd).top, 10 - 25 * page->ScrollRow());
  EXPECT_EQ(page->RowSelection(29), selection);

  // A notch towards the user over the closed box with the focus: three rows down (at
  // most to the bottom), the pick stays. Away from the user: back up.
  const int before = page->ScrollRow();
  ::SendMessageW(boxes[29], WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
  EXPECT_EQ(page->ScrollRow(), before - 3);
  ::SendMessageW(boxes[29], WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(page->ScrollRow(), before);
  EXPECT_EQ(page->RowSelection(29), selection);

  ::SetFocus(boxes[0]);
  expectStart();
  EXPECT_TRUE(inView(0));

  // Tall enough for every row: no bar, and the rows where they start.
  ::SetFocus(boxes[29]);
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  ::MoveWindow(hwnd, 0, 0, window.right - window.left, 10 + 25 * 30, TRUE);
  EXPECT_FALSE(HasVScroll(hwnd));
  expectStart();
  ::MoveWindow(hwnd, 0, 0, window.right - window.left, window.bottom - window.top, TRUE);
  EXPECT_TRUE(HasVScroll(hwnd));
  expectStart();

  EXPECT_TRUE(sim_->Exchanges().empty()) << sim_->LogText();
}

// Every opened list is at least as wide as its longest item in the box's own font, never
// narrower than the box and never wider than the screen: a name wider than its box, a
// name wider than the screen, and plain numbers, which are not measured one by one.
TEST_F(PageTest, OpenedListsShowTheirLongestItem) {
  std::string wide;
  for (int k = 0; k < 250; ++k) wide += "宽";
  UsePrinter(R"json({
    "parameters": [
      {"min": 0, "max": 2, "default": 0, "value": -1},
      {"min": 0, "max": 1, "default": 0, "value": -1},
      {"min": -2147483648, "max": -2147483640, "default": -2147483648, "value": -1},
      {"min": 0, "max": 3, "default": 0, "value": -1}
    ],
    "valueTexts": {"10": "低速", "11": "简体中文GB18030(国家标准扩展字符集)", "12": "高速",
                   "20": "短", "21": ")json" + wide + R"json("},
    "groups": [
      {"rows": [{"param": 0, "label": "长名", "base": 10}, {"param": 1, "label": "超长名", "base": 20},
                {"param": 2, "label": "数", "base": 255}, {"param": 3, "label": "短数", "base": 255}]},
      {"rows": []}, {"rows": []}
    ]
  })json");
  auto page = MakePage<CQuorvinePrinterSystem>();
  page->BuildParamRows();
  ASSERT_EQ(page->RowCount(), 4);
  HWND hwnd = page->GetSafeHwnd();
  const int screen = ::GetSystemMetrics(SM_CXSCREEN);
  for (int i = 0; i < page->RowCount(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    HWND box = page->GetDlgItem(0x1101 + i);
    int widest = 0;
    for (const std::wstring& item : Items(box)) widest = std::max(widest, TextWidth(box, item));
    const RECT rect = RectIn(box, hwnd);
    const int dropped = static_cast<int>(::SendMessageW(box, CB_GETDROPPEDWIDTH, 0, 0));
    EXPECT_GE(dropped, rect.right - rect.left);
    EXPECT_GT(dropped, std::min(widest, screen - 1));
    EXPECT_LE(dropped, screen);
  }
  EXPECT_EQ(::SendMessageW(page->GetDlgItem(0x1101 + 1), CB_GETDROPPEDWIDTH, 0, 0), screen);
  EXPECT_EQ(::SendMessageW(page->GetDlgItem(0x1101 + 3), CB_GETDROPPEDWIDTH, 0, 0), 100) << "as wide as its box";

  // What the user sees: the opened list's text area takes the whole long name.
  HWND named = page->GetDlgItem(0x1101);
  const int nameWidth = TextWidth(named, L"简体中文GB18030(国家标准扩展字符集)");
  ASSERT_GT(nameWidth, 100) << "the name must be wider than its box for this test";
  ::ShowWindow(hwnd, SW_SHOW);
  ::ShowWindow(parent_, SW_SHOW);
  ::SendMessageW(named, CB_SHOWDROPDOWN, TRUE, 0);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetComboBoxInfo(named, &info));
  RECT list{};
  ::GetClientRect(info.hwndList, &list);
  EXPECT_GT(list.right, nameWidth);
  ::SendMessageW(named, CB_SHOWDROPDOWN, FALSE, 0);
}
