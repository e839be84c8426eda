// The parameter pages at the display's resolution: run once at 96 DPI in the run's wine
// prefix, and once at 144 DPI (150 %) in a prefix of its own (scripts/wine-dpi-run), which
// sets VELMO_TEST_DPI. Every row pixel is the 96-DPI value through the system's MulDiv,
// one coordinate at a time, and so are the page area's margins; pictures of the program
// (every tab, and the focus in a value box) go to build/screenshots.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/port.h"
#include "link/port_loader.h"
#include "pages/CQuorvinePrinterSystem.h"
#include "core/row_layout.h"
#include "printerdata/readers.h"
#include "core/link_session.h"
#include "sim/sim_testing.h"
#include "tests/support/monitor.h"
#include "tests/support/recording_sink.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::probe::RectIn;
using velmo::sim::SimFixture;
using velmo::monitor::kFirstRowBox;
using velmo::monitor::kMainCaption;
using velmo::monitor::kTab;

namespace {

int SystemDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi;
}

// A 96-DPI pixel value at this run's resolution, by the system's own MulDiv.
int Px(int value) { return ::MulDiv(value, SystemDpi(), 96); }

std::string Show(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Row i's label and the left, top and right of its box, as the page must place them.
void ExpectRowPlaces(HWND page, const std::vector<HWND>& labels, int offset = 0) {
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(Show(RectIn(labels[i], page)),
              Show({Px(0), Px(10 + 25 * i) - offset, Px(150), Px(100 + 25 * i) - offset}));
    const RECT box = RectIn(::GetDlgItem(page, kFirstRowBox + i), page);
    EXPECT_EQ(box.left, Px(160));
    EXPECT_EQ(box.top, Px(10 + 25 * i) - offset);
    EXPECT_EQ(box.right, Px(260));
  }
}

std::vector<HWND> Labels(HWND page) {
  std::vector<HWND> labels;
  for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == 0xFFFF) labels.push_back(c);
  }
  return labels;
}

// What the build asks of each value box: the height it resizes it to and the item height
// it sets (the system may keep its own for a list that is not owner-drawn).
struct BoxRequests {
  static HHOOK hook;
  static std::map<HWND, std::pair<int, int>> seen;  // box: resized height, item height
  static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT& m = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (m.message == WM_WINDOWPOSCHANGING) {
      const WINDOWPOS& pos = *reinterpret_cast<const WINDOWPOS*>(m.lParam);
      if (!(pos.flags & (SWP_NOSIZE | SWP_NOMOVE))) seen[m.hwnd].first = pos.cy;
    } else if (m.message == CB_SETITEMHEIGHT) {
      seen[m.hwnd].second = static_cast<int>(m.lParam);
    }
    return ::CallNextHookEx(hook, code, wParam, lParam);
  }
};
HHOOK BoxRequests::hook = nullptr;
std::map<HWND, std::pair<int, int>> BoxRequests::seen;

}  // namespace

// The run is at the resolution it is meant for: the prefix's setting took.
TEST(Dpi, TheDisplayHasTheResolutionOfThisRun) {
  const char* wanted = std::getenv("VELMO_TEST_DPI");
  EXPECT_EQ(SystemDpi(), wanted ? std::atoi(wanted) : 96);
}

// The scaling rounds as the system's MulDiv does, halves away from zero included.
TEST(Dpi, ScalingRoundsAsTheSystemDoes) {
  for (int dpi : {96, 120, 144, 168, 192, 240, 288, 72, 1}) {
    for (int v = -300; v <= 1000; ++v) {
      ASSERT_EQ(velmo::MulDivRounded(v, dpi, 96), ::MulDiv(v, dpi, 96)) << v << " at " << dpi;
    }
  }
  for (int c : {0, 1, -1, 7, -96, 65536}) {
    for (int a : {0x7FFFFFFF, -0x7FFFFFFF - 1, 46341, -46341, 3}) {
      ASSERT_EQ(velmo::MulDivRounded(a, 46341, c), ::MulDiv(a, 46341, c)) << a << " / " << c;
    }
  }
}

// The system page built in this process (which, like the program, says it is DPI-aware):
// every rectangle, the height the box is resized to, the item height and the label font.
TEST(Dpi, RowsScaleWithTheDisplay) {
  const int dpi = SystemDpi();
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"pages", WS_OVERLAPPEDWINDOW, 0, 0, 1200, 1000, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  RecordingSink sink;
  std::unique_ptr<velmo::PortLoader> loader = velmo::MakeSystemPortLoader();
  velmo::PrinterPort port(*loader);
  velmo::PrinterData tables;
  velmo::LinkSession link(port, tables, sink);
  SimFixture sim;
  velmo::ReadParamLimits(port, tables);
  velmo::ReadParamValues(port, tables);
  {
    CQuorvinePrinterSystem page(link);
    ASSERT_TRUE(page.Create(parent));
    BoxRequests::hook = ::SetWindowsHookExW(WH_CALLWNDPROC, &BoxRequests::Watch, nullptr, ::GetCurrentThreadId());
    page.BuildParamRows();
    ::UnhookWindowsHookEx(BoxRequests::hook);
    HWND hwnd = page.GetSafeHwnd();
    ASSERT_EQ(page.RowCount(), 12);
    ExpectRowPlaces(hwnd, Labels(hwnd));
    for (int i = 0; i < page.RowCount(); ++i) {
      SCOPED_TRACE("row " + std::to_string(i));
      HWND box = page.GetDlgItem(kFirstRowBox + i);
      EXPECT_EQ(BoxRequests::seen[box], std::make_pair(Px(50), Px(20)));
    }
    LOGFONTW font{};
    ASSERT_EQ(::GetObjectW(page.LabelFont(), sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, Px(14));
    if (dpi == 144) {
      // Row 1 (the second row) at 150 %.
      EXPECT_EQ(Show(RectIn(Labels(hwnd)[1], hwnd)), "(0,53,225,188)");
      EXPECT_EQ(RectIn(page.GetDlgItem(kFirstRowBox + 1), hwnd).left, 240);
      EXPECT_EQ(font.lfHeight, 21);
    }
  }
  ::DestroyWindow(parent);
}

// The whole program at this resolution: the rows where they belong, a picture of each tab
// for a person to look at, and on the 40-parameter printer the system page scrolls its
// last row into view and back.
TEST(Dpi, TheProgramAtThisResolution) {
  const std::wstring shots = drv::ExeFolder() + L"\\..\\..\\screenshots";
  ::CreateDirectoryW(shots.c_str(), nullptr);
  for (const char* profile : {"", "forty-params.json"}) {
    SCOPED_TRACE(*profile ? profile : "built-in printer");
    std::unique_ptr<SimFixture> sim =
        *profile ? std::make_unique<SimFixture>(SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/" + profile))
                 : std::make_unique<SimFixture>();
    drv::Program program;
    ASSERT_TRUE(program.Start(drv::ExeFolder() + L"\\VelmoPrinterStatusMonitor.exe", drv::ExeFolder()));
    HWND main = drv::WaitTopWindow(program.pid(), kMainCaption);
    ASSERT_NE(main, nullptr) << "the main window did not appear";
    HWND tab = drv::FindControl(main, kTab);
    HWND page = drv::TabPage(main, kTab, 1);
    const std::vector<HWND> labels = Labels(page);

    if (!*profile) {
      ASSERT_EQ(labels.size(), 12u);
      ExpectRowPlaces(page, labels);
      // The page area's margins scale with the resolution, so the pages stand below the
      // tab strip, whose height grows with it, and leave its lower border in view.
      const RECT strip = drv::TabItemRect(tab, 0);
      for (int k = 0; k < 4; ++k) {
        const RECT area = RectIn(drv::TabPage(main, kTab, k), tab);
        EXPECT_EQ(area.left, Px(1)) << k;
        EXPECT_EQ(area.top, Px(25)) << k;
        EXPECT_GT(area.top, strip.bottom) << "page " << k << " covers the tab strip's border";
      }
      for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(drv::SelectTab(tab, k));
        ::RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        ::Sleep(300);
        EXPECT_TRUE(drv::SaveScreenshot(main, shots + L"\\dpi" + std::to_wstring(SystemDpi()) + L"-tab" +
                                                  std::to_wstring(k) + L".bmp"));
      }
      // The focus inside a value box, reached by keyboard: Ctrl+Tab to the system page, then
      // Tab from the tab control to its second row.
      ASSERT_TRUE(drv::SelectTab(tab, 0));
      ASSERT_TRUE(drv::BringToFront(main));
      drv::KeyPress(VK_TAB, true);
      drv::KeyPress(VK_TAB);
      drv::KeyPress(VK_TAB);
      HWND box = ::GetDlgItem(page, kFirstRowBox + 1);
      ASSERT_TRUE(drv::WaitUntil([&] { return drv::FocusOf(main) == box; }, 5000));
      ::RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      ::Sleep(300);
      EXPECT_TRUE(drv::SaveScreenshot(main, shots + L"\\dpi" + std::to_wstring(SystemDpi()) + L"-focus-box.bmp"));
    } else {
      ASSERT_EQ(labels.size(), 30u);
      ASSERT_TRUE(drv::SelectTab(tab, 1));
      EXPECT_TRUE(::GetWindowLongW(page, GWL_STYLE) & WS_VSCROLL);
      ExpectRowPlaces(page, labels);
      RECT client{};
      ::GetClientRect(page, &client);
      ::SendMessageW(page, WM_VSCROLL, SB_BOTTOM, 0);
      const RECT last = RectIn(::GetDlgItem(page, kFirstRowBox + 29), page);
      EXPECT_GE(last.top, 0);
      EXPECT_LE(last.bottom, client.bottom);
      EXPECT_LE(RectIn(::GetDlgItem(page, kFirstRowBox), page).bottom, 0);
      // Whole rows: some row k now stands where row 0 stood.
      const int offset = Px(10) - RectIn(::GetDlgItem(page, kFirstRowBox), page).top;
      bool wholeRows = false;
      for (int row = 1; row < 30; ++row) wholeRows = wholeRows || offset == Px(10 + 25 * row) - Px(10);
      EXPECT_TRUE(wholeRows) << "moved by " << offset;
      ExpectRowPlaces(page, labels, offset);
      ::RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      ::Sleep(300);
      EXPECT_TRUE(drv::SaveScreenshot(main, shots + L"\\dpi" + std::to_wstring(SystemDpi()) + L"-forty-bottom.bmp"));
      ::SendMessageW(page, WM_VSCROLL, SB_TOP, 0);
      ExpectRowPlaces(page, labels);
    }
    drv::PostClose(main);
    EXPECT_TRUE(program.WaitExit());
  }
}
