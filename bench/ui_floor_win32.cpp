// The UI floor of a load under wine: a bare Win32 program that makes what the monitor's
// window shows once its load has run, and talks to no printer. It creates the main window
// from the same template, its four tabs and the four pages from the same templates, and
// on them the same texts, row labels and value boxes with the same items (from a layout
// file the benchmark read off the running monitor), with the same system calls the
// monitor makes; then it shows the window and waits to be closed.
// Usage: velmo_bench_ui_floor <layout file>
#include <windows.h>
#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/ui_layout.h"
#include "tests/support/monitor.h"

namespace {

using velmo::bench::ControlLayout;

// The monitor's templates, IDs and tab texts as the tests know them from outside: no code
// of the program is shared.
using velmo::monitor::kHiddenStatusControls;
using velmo::monitor::kTabTexts;
const int kMainTemplate = velmo::monitor::kMainDialog, kFirstPageTemplate = velmo::monitor::kStatusPage,
          kTabId = velmo::monitor::kTab;

std::vector<ControlLayout> g_layout;
HWND g_pages[4] = {};
HFONT g_labelFonts[4] = {};

INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void Build(HWND main) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  HWND tab = GetDlgItem(main, kTabId);
  for (int k = 0; k < 4; ++k) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(kTabTexts[k]);
    SendMessageW(tab, TCM_INSERTITEMW, k, reinterpret_cast<LPARAM>(&item));
  }
  for (int k = 0; k < 4; ++k) {
    g_pages[k] = CreateDialogParamW(module, MAKEINTRESOURCEW(kFirstPageTemplate + k), tab, PageProc, 0);
  }
  RECT client;
  GetClientRect(tab, &client);
  for (HWND page : g_pages) MoveWindow(page, 1, 25, client.right - 11, client.bottom - 45, TRUE);
  for (int k = 0; k < 4; ++k) ShowWindow(g_pages[k], k == 0 ? SW_SHOWNORMAL : SW_HIDE);
  SendMessageW(tab, TCM_SETCURSEL, 0, 0);
  for (int id : kHiddenStatusControls) ShowWindow(GetDlgItem(g_pages[0], id), SW_HIDE);

  for (const ControlLayout& c : g_layout) {
    if (c.page < 0 || c.page > 3) continue;
    HWND page = g_pages[c.page];
    if (c.kind == ControlLayout::kTemplateText) {
      SetWindowTextW(GetDlgItem(page, c.id), c.text.c_str());
    } else if (c.kind == ControlLayout::kLabel) {
      // The row labels' font: 14 pixels, bold, "宋体", one per page.
      if (!g_labelFonts[c.page]) {
        g_labelFonts[c.page] = CreateFontW(14, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0x20, L"宋体");
      }
      HWND label = CreateWindowExW(0, L"STATIC", c.text.c_str(), WS_CHILD | WS_VISIBLE | SS_RIGHT, c.rect.left,
                                   c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), module, nullptr);
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(g_labelFonts[c.page]), TRUE);
    } else {
      HWND box = CreateWindowExW(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                 c.rect.left, c.rect.top, c.rect.right - c.rect.left, 90, page,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), module, nullptr);
      SendMessageW(box, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), TRUE);
      MoveWindow(box, c.rect.left, c.rect.top, c.rect.right - c.rect.left, 50, TRUE);
      SendMessageW(box, CB_SETITEMHEIGHT, 1, 20);
      SendMessageW(box, WM_SETREDRAW, FALSE, 0);
      for (auto item = c.items.rbegin(); item != c.items.rend(); ++item) {
        SendMessageW(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(item->c_str()));
      }
      SendMessageW(box, WM_SETREDRAW, TRUE, 0);
      SendMessageW(box, CB_SETCURSEL, c.selection, 0);
      if (!c.enabled) EnableWindow(box, FALSE);
    }
  }
}

INT_PTR CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      Build(hwnd);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, LOWORD(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  g_layout = velmo::bench::FromText(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2));

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kMainTemplate), nullptr, MainProc, 0);
  for (HFONT font : g_labelFonts) {
    if (font) DeleteObject(font);
  }
  return 0;
}
