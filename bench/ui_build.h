#pragma once
// What the floors that make windows make, the way the monitor makes it and with none of its
// code: the main window from the monitor's template, its four tabs and the four pages from
// their templates, and on them the texts, row labels and value boxes with their items of a
// layout (bench/ui_layout.h), with the same system calls the monitor makes. The templates,
// IDs and tab texts come from the tests' outside view of the monitor (tests/support/monitor.h)
// and its resources.

#include <windows.h>
#include <commctrl.h>

#include <functional>

#include "bench/ui_layout.h"
#include "tests/support/monitor.h"

namespace velmo::bench {

class MonitorLikeWindow {
 public:
  // Opens the main window as the monitor does (a modal dialog of its template): `build`
  // makes its content at WM_INITDIALOG, once the tabs and the pages exist; the window shows
  // when it returns, and this returns when the window is closed.
  static void Run(const std::function<void(MonitorLikeWindow&)>& build) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    MonitorLikeWindow window(build);
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(monitor::kMainDialog), nullptr, &MainProc,
                    reinterpret_cast<LPARAM>(&window));
  }

  ~MonitorLikeWindow() {
    for (HFONT font : labelFonts_) {
      if (font) DeleteObject(font);
    }
  }
  MonitorLikeWindow(const MonitorLikeWindow&) = delete;
  MonitorLikeWindow& operator=(const MonitorLikeWindow&) = delete;

  // Sets a template control's text, or makes a row label or a value box with its items.
  void Make(const ControlLayout& c) {
    if (c.page < 0 || c.page > 3) return;
    HINSTANCE module = GetModuleHandleW(nullptr);
    HWND page = pages_[c.page];
    if (c.kind == ControlLayout::kTemplateText) {
      SetWindowTextW(GetDlgItem(page, c.id), c.text.c_str());
    } else if (c.kind == ControlLayout::kLabel) {
      // The row labels' font: 14 pixels, bold, "宋体", one per page.
      if (!labelFonts_[c.page]) {
        labelFonts_[c.page] = CreateFontW(14, 0, 0, 0, 700, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0x20, L"宋体");
      }
      HWND label = CreateWindowExW(0, L"STATIC", c.text.c_str(), WS_CHILD | WS_VISIBLE | SS_RIGHT, c.rect.left,
                                   c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top, page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), module, nullptr);
      SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(labelFonts_[c.page]), TRUE);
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

 private:
  explicit MonitorLikeWindow(const std::function<void(MonitorLikeWindow&)>& build) : build_(build) {}

  // The tabs and the four pages under them, the status page shown with its hidden controls
  // hidden.
  void MakePages(HWND main) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    HWND tab = GetDlgItem(main, monitor::kTab);
    for (int k = 0; k < 4; ++k) {
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<wchar_t*>(monitor::kTabTexts[k]);
      SendMessageW(tab, TCM_INSERTITEMW, k, reinterpret_cast<LPARAM>(&item));
    }
    for (int k = 0; k < 4; ++k) {
      pages_[k] = CreateDialogParamW(module, MAKEINTRESOURCEW(monitor::kStatusPage + k), tab, &PageProc, 0);
    }
    RECT client;
    GetClientRect(tab, &client);
    for (HWND page : pages_) MoveWindow(page, 1, 25, client.right - 11, client.bottom - 45, TRUE);
    for (int k = 0; k < 4; ++k) ShowWindow(pages_[k], k == 0 ? SW_SHOWNORMAL : SW_HIDE);
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    for (int id : monitor::kHiddenStatusControls) ShowWindow(GetDlgItem(pages_[0], id), SW_HIDE);
  }

  static INT_PTR CALLBACK PageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

  static INT_PTR CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_INITDIALOG: {
        auto* self = reinterpret_cast<MonitorLikeWindow*>(lParam);
        self->MakePages(hwnd);
        self->build_(*self);
        return TRUE;
      }
      case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(hwnd, LOWORD(wParam));
        return TRUE;
      default:
        return FALSE;
    }
  }

  const std::function<void(MonitorLikeWindow&)>& build_;
  HWND pages_[4] = {};
  HFONT labelFonts_[4] = {};
};

}  // namespace velmo::bench
