// The status page under wine: its template as the program carries it, and the page made
// from that template as a child of a plain window, with the process-wide port on the
// simulated printer. What the printer received is read from the simulator's log. Last,
// the update button in the running program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "link/port.h"
#include "link/port_loader.h"
#include "pages/CQuorvinePrinterStatus.h"
#include "core/link_session.h"
#include "sim/sim_testing.h"
#include "tests/support/dialog_template.h"
#include "tests/support/exchanges.h"
#include "tests/support/monitor.h"
#include "tests/support/recording_sink.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

using namespace velmo::expect;
using velmo::sim::SimFixture;
using namespace velmo::monitor;

namespace {

std::wstring WindowText(HWND hwnd) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(hwnd, text, 1024);
  return text;
}

// --- the page and its port ------------------------------------------------------------------

// The port's messages, with the state of the update button at the moment each appears.
class WatchingSink : public velmo::MessageSink {
 public:
  void ShowMessage(const velmo::Message& message) override {
    const std::u16string text = velmo::MessageText(message);
    messages.emplace_back(text.begin(), text.end());
    buttonEnabledDuringMessage.push_back(::IsWindowEnabled(button) != FALSE);
  }
  HWND button = nullptr;
  std::vector<std::wstring> messages;
  std::vector<bool> buttonEnabledDuringMessage;
};

// The messages by which box 1018 receives its text.
std::vector<std::wstring>* g_resultBoxCalls = nullptr;
WNDPROC g_resultBoxProc = nullptr;

LRESULT CALLBACK RecordResultBox(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_resultBoxCalls) {
    switch (message) {
      case EM_SETSEL:
        g_resultBoxCalls->push_back(L"setsel " + std::to_wstring(static_cast<int>(wParam)) + L" " +
                                    std::to_wstring(static_cast<int>(lParam)));
        break;
      case EM_SCROLLCARET:
        g_resultBoxCalls->push_back(L"scrollcaret");
        break;
      case EM_REPLACESEL:
        g_resultBoxCalls->push_back(L"replacesel " + std::to_wstring(static_cast<int>(wParam)) + L" " +
                                    reinterpret_cast<const wchar_t*>(lParam));
        break;
      case WM_SETTEXT:
        g_resultBoxCalls->push_back(L"settext");
        break;
    }
  }
  return ::CallWindowProcW(g_resultBoxProc, hwnd, message, wParam, lParam);
}

void WriteProfile(const SimFixture& sim, const std::string& json) {
  std::ofstream(sim.profilePath(), std::ios::binary | std::ios::trunc) << json;
}

std::string Profile(const std::string& changes) { return R"({"extends": "default")" + changes + "}"; }

std::string WordsProfile(const std::vector<int32_t>& words) {
  std::string list;
  for (int32_t w : words) list += (list.empty() ? "" : ", ") + std::to_string(w);
  return Profile(R"(, "statusWords": [)" + list + "]");
}

// The page's component: the simulated one, or one that cannot be loaded, as a test chooses.
class ChosenComponent : public velmo::PortLoader {
 public:
  std::unique_ptr<velmo::PortLibrary> Load() override { return chosen->Load(); }
  velmo::PortLoader* chosen = nullptr;
};

class StatusPage : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent_, nullptr);
    ASSERT_TRUE(page_.Create(parent_));
    sink_.button = Item(kUpdateStatus);
    link_.SetStateForTesting(velmo::LINK_PRESENT | velmo::DATA_LOADED);
    Use(present_.get());
  }
  void TearDown() override { ::DestroyWindow(parent_); }
  void Use(velmo::PortLoader* component) { component_.chosen = component; }

  HWND Item(int id) const { return page_.GetDlgItem(id); }
  std::wstring Text(int id) const { return WindowText(Item(id)); }
  void SetText(int id, const std::wstring& text) const { ::SetWindowTextW(Item(id), text.c_str()); }
  // What a click on "更新状态" delivers to the page.
  void Press() const {
    ::SendMessageW(page_.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(kUpdateStatus, BN_CLICKED),
                   reinterpret_cast<LPARAM>(Item(kUpdateStatus)));
  }

  HWND parent_ = nullptr;
  WatchingSink sink_;
  // The simulated component, found by its bare name beside the test.
  std::unique_ptr<velmo::PortLoader> present_ = velmo::MakeSystemPortLoader();
  std::unique_ptr<velmo::PortLoader> missing_ = velmo::MakeSystemPortLoader("NoSuchPortComponent.dll");
  ChosenComponent component_;
  velmo::PrinterPort port_{component_};
  velmo::PrinterData tables_;
  velmo::LinkSession link_{port_, tables_, sink_};
  CQuorvinePrinterStatus page_{link_};
};

const wchar_t* const kCaption = kFirmwareCaption;

}  // namespace

TEST(StatusPageTemplate, HoldsEveryControlWhereTheLayoutPutsIt) {
  velmo::templates::Template t;
  ASSERT_TRUE(velmo::templates::Load(kStatusPage, t)) << "template 129 in Chinese (PRC) is missing or not extended";
  EXPECT_EQ(t.style, static_cast<DWORD>(DS_SETFONT | DS_FIXEDSYS | WS_CHILD | WS_SYSMENU));
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_EQ(t.cx, 389);
  EXPECT_EQ(t.cy, 256);
  EXPECT_EQ(t.points, 8);
  EXPECT_EQ(t.weight, FW_NORMAL);
  EXPECT_EQ(t.italic, 0);
  EXPECT_EQ(t.charset, DEFAULT_CHARSET);
  EXPECT_EQ(t.typeface, L"MS Shell Dlg");

  // The page made from it, inside a plain window: every control, at
  // its dialog-unit position in the page's own font.
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  RecordingSink sink;
  auto loader = velmo::MakeSystemPortLoader();
  velmo::PrinterPort port(*loader);
  velmo::PrinterData tables;
  velmo::LinkSession link(port, tables, sink);
  CQuorvinePrinterStatus page(link);
  ASSERT_TRUE(page.Create(parent));
  HWND hwnd = page.GetSafeHwnd();
  EXPECT_FALSE(::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) << "the main window shows the page";
  LOGFONTW font{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)), sizeof font, &font);
  HDC screen = ::GetDC(nullptr);
  EXPECT_EQ(font.lfHeight, -::MulDiv(8, ::GetDeviceCaps(screen, LOGPIXELSY), 72));
  ::ReleaseDC(nullptr, screen);

  const std::vector<velmo::templates::Control>& layout = velmo::templates::MonitorTemplate(kStatusPage).controls;
  ASSERT_EQ(t.controls.size(), layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const velmo::templates::Control& want = layout[i];
    const velmo::templates::Control& got = t.controls[i];
    SCOPED_TRACE(std::to_string(i) + ": control " + std::to_string(want.id));
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.windowClass, want.windowClass) << "a predefined class, given by its ordinal";
    EXPECT_EQ(got.style, want.style) << std::hex << (got.style ^ want.style);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
    EXPECT_EQ(got.text, want.text);
  }

  // The page's windows, in the order the eye reads the page: the seven fields from the
  // top down, each just after its label, then the other controls in the template's order
  // (numbers are places in the template).
  const std::size_t kWindowOrder[] = {9, 10, 13, 14, 15, 3, 16, 17, 18, 19, 8, 0, 11, 12, 1, 2, 4, 5, 6, 7};
  ASSERT_EQ(std::size(kWindowOrder), layout.size());
  HWND child = ::GetWindow(hwnd, GW_CHILD);
  for (std::size_t i : kWindowOrder) {
    const velmo::templates::Control& want = layout[i];
    SCOPED_TRACE(std::to_string(i) + ": control " + std::to_string(want.id));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::GetDlgCtrlID(child), want.id);
    wchar_t windowClass[64] = {};
    ::GetClassNameW(child, windowClass, 64);
    EXPECT_EQ(::lstrcmpiW(windowClass, want.windowClass.c_str()), 0) << windowClass;
    EXPECT_EQ(WindowText(child), want.text);
    // The dialog manager converts the position and the size, each on its own.
    RECT units = {want.x, want.y, want.cx, want.cy};
    ::MapDialogRect(hwnd, &units);
    const RECT expected = {units.left, units.top, units.left + units.right, units.top + units.bottom};
    const RECT actual = velmo::probe::RectIn(child, hwnd);
    EXPECT_TRUE(::EqualRect(&actual, &expected))
        << actual.left << "," << actual.top << "," << actual.right << "," << actual.bottom << " instead of "
        << expected.left << "," << expected.top << "," << expected.right << "," << expected.bottom;
    child = ::GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "more controls than the layout";
  ::DestroyWindow(parent);
}

// The caption changes only when the version was read; the result code tells why not.
TEST_F(StatusPage, FirmwareVersionGoesIntoTheFrameCaption) {
  SimFixture sim(Profile(""));
  const std::string a511(511, 'A'), a600(600, 'A');
  struct Case {
    const char* what;
    velmo::PortLoader* component;
    std::string profile;
    int code;
    std::wstring caption;
  };
  const Case cases[] = {
      {"component missing", missing_.get(), Profile(""), 1, kCaption},
      {"port not ready", present_.get(), Profile(R"(, "faults": {"openResult": 2})"), 2, kCaption},
      {"text ends at its zero byte", present_.get(), Profile(R"(, "firmware": {"hex": "56 31 2E 30 32 00 78 79"})"), 0,
       L"打印机固件版本:V1.02"},
      {"Chinese text", present_.get(), Profile(R"(, "firmware": "固件V2")"), 0, L"打印机固件版本:固件V2"},
      {"511 bytes shown whole", present_.get(), Profile(R"(, "firmware": ")" + a511 + "\""), 0,
       kCaption + std::wstring(L":") + std::wstring(511, L'A')},
      {"a full buffer is cut to 511 bytes", present_.get(), Profile(R"(, "firmware": ")" + a600 + "\""), 0,
       kCaption + std::wstring(L":") + std::wstring(511, L'A')},
      {"a later failure keeps the caption", missing_.get(), Profile(""), 1,
       kCaption + std::wstring(L":") + std::wstring(511, L'A')},
      {"port not ready keeps it too", present_.get(), Profile(R"(, "faults": {"openResult": 2})"), 2,
       kCaption + std::wstring(L":") + std::wstring(511, L'A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProfile(sim, c.profile);
    sim.ClearLog();
    sink_.messages.clear();
    Use(c.component);
    EXPECT_EQ(page_.ShowFirmwareVersion(), c.code);
    EXPECT_EQ(Text(kFirmwareFrame), c.caption);
    EXPECT_EQ(sink_.messages, (c.code == 1 ? std::vector<std::wstring>{kNotFound} : std::vector<std::wstring>{}));
    EXPECT_TRUE(SameExchanges(sim.Exchanges(), c.code == 0 ? Exchanges{Query({0x17, 0x00, 0x00}, 512)} : Exchanges{}));
  }
}

// Each press reads the status words again (one exchange, nothing else with an empty
// address box) and shows them; the printer's words change between presses.
TEST_F(StatusPage, EachPressShowsThePrintersCurrentState) {
  SimFixture sim(Profile(""));
  struct Case {
    const char* what;
    std::vector<int32_t> words;   // what the printer sends from now on
    std::vector<int32_t> values;  // pnt_params, as the load sequence read them
    bool forgetWords;             // the tables hold no status words before the press
    // 1020, 1004, 1019, 1021, then the flags 1022, 1006, 1023, 1024
    std::wstring mode, list, temperature, voltage, path, online, paper, multiPart;
  };
  std::wstring sixteen;
  std::vector<int32_t> seventeen;
  for (int32_t w = 0; w < 17; ++w) {
    seventeen.push_back(w == 0 ? 0x8 : w * 100);
    if (w < 16) sixteen += L":" + std::to_wstring(seventeen.back()) + L" \r\n";
  }
  const Case cases[] = {
      {"no flag set", {7, 0, 0, 24, 35}, {-1, 5}, false, L"高密度", L":7 \r\n:0 \r\n:0 \r\n:24 \r\n:35 \r\n", L"35℃",
       L"24V", L"前侧平推进纸", L"联机", L"有纸", L"单层"},
      {"every flag set", {0x388, 0, 0, 0, -5}, {2}, false, L"高速度", L":904 \r\n:0 \r\n:0 \r\n:0 \r\n:-5 \r\n",
       L"-5℃", L"0V", L"链式进纸", L"脱机", L"缺纸", L"多层"},
      {"offline only; a mode outside the table empties the box", {0x100, 1, 2, 3, 4, -6}, {0}, false, L"",
       L":256 \r\n:1 \r\n:2 \r\n:3 \r\n:4 \r\n:-6 \r\n", L"4℃", L"3V", L"前侧平推进纸", L"脱机", L"有纸", L"单层"},
      {"a short reply leaves the missing word's box empty", {0x200, 12, 13, 14}, {3}, false, L"超高速",
       L":512 \r\n:12 \r\n:13 \r\n:14 \r\n", L"", L"14V", L"前侧平推进纸", L"联机", L"缺纸", L"单层"},
      {"at most 16 words fit the reply", seventeen, {4}, false, L"", sixteen, L"400℃", L"300V", L"链式进纸",
       L"联机", L"有纸", L"单层"},
      {"an empty reply shows the words read before", {}, {1}, false, L"高密度", sixteen, L"400℃", L"300V",
       L"链式进纸", L"联机", L"有纸", L"单层"},
      {"words never read: every box empty", {}, {}, true, L"", L"", L"", L"", L"", L"", L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteProfile(sim, WordsProfile(c.words));
    sim.ClearLog();
    tables_.pnt_params = c.values;
    if (c.forgetWords) tables_.StatusWords.clear();
    Press();
    EXPECT_EQ(Text(kPrintMode), c.mode);
    EXPECT_EQ(Text(kStatusWords), c.list);
    EXPECT_EQ(Text(kHeadTemperature), c.temperature);
    EXPECT_EQ(Text(kHeadVoltage), c.voltage);
    EXPECT_EQ(Text(kPaperPath), c.path);
    EXPECT_EQ(Text(kOnlineState), c.online);
    EXPECT_EQ(Text(kPaperState), c.paper);
    EXPECT_EQ(Text(kMultiPartPaper), c.multiPart);
    EXPECT_TRUE(::IsWindowEnabled(Item(kUpdateStatus)));
    EXPECT_TRUE(SameExchanges(sim.Exchanges(), {Query({0x17, 0x00, 0x04}, 64)}));
  }
  EXPECT_TRUE(sink_.messages.empty());
}

// The address in box 1016 is set on the printer (only while the printer is linked) and
// the word read back in a transaction of its own; box 1018 changes only when a whole word
// came back, through a selection of all its text that the word replaces.
TEST_F(StatusPage, MemoryPeekReadsTheWordAtTheTypedAddress) {
  const std::string memory = R"(, "memory": {"0x1a2b": "0x12345678", "0x20f": "0xff80"})";
  SimFixture sim(Profile(memory));
  const Exchange setAddress1a2b = Control({0x18, 0x03, 0x2B, 0x1A, 0x00, 0x00, 0x0B, 0x0C});
  const Exchange setAddress20f = Control({0x18, 0x03, 0x0F, 0x02, 0x00, 0x00, 0x0B, 0x0C});
  const Exchange readWord = Query({0x17, 0x04, 0x00}, 4);
  const std::wstring kept = L"kept";
  struct Case {
    const char* what;
    std::wstring address;
    uint32_t link;
    std::string profileChanges;
    Exchanges exchanges;  // before the status words
    std::wstring result;                          // box 1018
  };
  const Case cases[] = {
      {"empty box", L"", velmo::LINK_PRESENT, "", {}, kept},
      {"address 0", L"0", velmo::LINK_PRESENT, "", {}, kept},
      {"not a number", L"xyz", velmo::LINK_PRESENT, "", {}, kept},
      {"hex digits", L"1a2b", velmo::LINK_PRESENT, "", {setAddress1a2b, readWord}, L"0x12345678"},
      {"0x prefix", L"0x1a2b", velmo::LINK_PRESENT | velmo::DATA_LOADED, "", {setAddress1a2b, readWord},
       L"0x12345678"},
      {"no leading zeros", L" 20F", velmo::LINK_PRESENT, "", {setAddress20f, readWord}, L"0xff80"},
      // Unlinked, the address is not sent: the printer reads where it was set last.
      {"not linked", L"1a2b", 0, "", {readWord}, L"0xff80"},
      {"short reply", L"1a2b", velmo::LINK_PRESENT, R"(, "faults": {"replies": {"CMD_GET_MEMORY_WORD": {"length": 3}}})",
       {setAddress1a2b, readWord}, kept},
      {"port not ready", L"1a2b", velmo::LINK_PRESENT, R"(, "faults": {"openResult": 2})", {}, kept},
  };
  std::vector<std::wstring> calls;
  g_resultBoxCalls = &calls;
  g_resultBoxProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      Item(kPeekResult), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordResultBox)));
  std::string profile = Profile(memory);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The printer keeps its address while its profile stays the same.
    if (Profile(memory + c.profileChanges) != profile) WriteProfile(sim, profile = Profile(memory + c.profileChanges));
    sim.ClearLog();
    SetText(kPeekAddress, c.address);
    SetText(kPeekResult, kept);
    calls.clear();
    link_.SetStateForTesting(c.link);
    Press();
    EXPECT_EQ(Text(kPeekResult), c.result);
    EXPECT_EQ(calls, (c.result == kept ? std::vector<std::wstring>{}
                                       : std::vector<std::wstring>{L"setsel 0 -1", L"scrollcaret",
                                                                   L"replacesel 0 " + c.result}));
    // Then the status words, unless the port was not ready.
    const bool ready = c.profileChanges.find("openResult") == std::string::npos;
    EXPECT_TRUE(SameExchanges(sim.Exchanges(), c.exchanges + (ready ? Exchanges{Query({0x17, 0x00, 0x04})} : Exchanges{})));
  }
  ::SetWindowLongPtrW(Item(kPeekResult), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_resultBoxProc));
  g_resultBoxCalls = nullptr;
  EXPECT_TRUE(sink_.messages.empty());
}

// Without the component each transaction of a press shows the not-found message, and the
// button stays disabled while any of them is up, so no second update can start.
TEST_F(StatusPage, ButtonStaysDisabledWhileTheUpdateRuns) {
  Use(missing_.get());
  struct Case {
    std::wstring address;
    uint32_t link;
    std::size_t messages;  // address, memory word, status words
  };
  const Case cases[] = {{L"", velmo::LINK_PRESENT, 1}, {L"10", velmo::LINK_PRESENT, 3}, {L"10", 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.messages) + " messages");
    SetText(kPeekAddress, c.address);
    SetText(kPeekResult, L"kept");
    link_.SetStateForTesting(c.link);
    sink_.messages.clear();
    sink_.buttonEnabledDuringMessage.clear();
    Press();
    EXPECT_EQ(sink_.messages, std::vector<std::wstring>(c.messages, kNotFound));
    EXPECT_EQ(sink_.buttonEnabledDuringMessage, std::vector<bool>(c.messages, false));
    EXPECT_TRUE(::IsWindowEnabled(Item(kUpdateStatus)));
    EXPECT_EQ(Text(kPeekResult), L"kept");
  }
}

// In the running program: the load sequence fills the page, and a press of "更新状态"
// after the printer's state changed shows the new state.
TEST(StatusPageInProgram, UpdateButtonShowsTheChangedState) {
  namespace drv = velmo::driver;
  SimFixture sim(WordsProfile({0, 0, 0, 24, 35}));
  drv::Program program;
  ASSERT_TRUE(program.Start(drv::ExeFolder() + L"\\" + kProgramFile, drv::ExeFolder()));
  HWND main = drv::WaitTopWindow(program.pid(), kMainCaption);
  ASSERT_NE(main, nullptr);
  HWND page = drv::TabPage(main, kTab, 0);
  ASSERT_NE(page, nullptr);
  auto boxes = [&] {
    std::vector<std::wstring> texts;
    for (int id : {kPrintMode, kPaperPath, kOnlineState, kPaperState, kMultiPartPaper,
                   kHeadTemperature, kHeadVoltage}) {
      texts.push_back(drv::Text(drv::FindControl(page, id)));
    }
    return texts;
  };
  EXPECT_EQ(drv::Text(drv::FindControl(page, kFirmwareFrame)), L"打印机固件版本:V1.02 2026-03-18");
  EXPECT_EQ(boxes(), (std::vector<std::wstring>{L"高密度", L"前侧平推进纸", L"联机", L"有纸", L"单层", L"35℃", L"24V"}));

  WriteProfile(sim, WordsProfile({0x388, 0, 0, 23, 41}));
  sim.ClearLog();
  drv::Click(drv::FindControl(page, kUpdateStatus));
  EXPECT_EQ(boxes(), (std::vector<std::wstring>{L"高密度", L"链式进纸", L"脱机", L"缺纸", L"多层", L"41℃", L"23V"}));
  EXPECT_TRUE(drv::IsEnabled(drv::FindControl(page, kUpdateStatus)));
  EXPECT_TRUE(SameExchanges(sim.Exchanges(), {Query({0x17, 0x00, 0x04})}));

  drv::PostClose(main);
  EXPECT_TRUE(program.WaitExit());
}
