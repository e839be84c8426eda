/*
 * Thin helpers over window handles: a window's text, its client and parent-relative rectangles,
 * its DPI, child controls created in ResourceModule(), tab items, and string resources.
 */
#include "ui/controls.h"

#include <commctrl.h>

#include "ui/dialog.h"

namespace ui {

std::wstring Window::GetText() const {
  const int length = ::GetWindowTextLengthW(hwnd_);
  if (length <= 0) return std::wstring();
  // One extra character leaves room for the terminating null GetWindowTextW writes; the resize
  // then keeps only the characters actually copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd_, &text[0], length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

RECT Window::ClientRect() const {
  RECT rect{};
  ::GetClientRect(hwnd_, &rect);
  return rect;
}

RECT Window::RectInParent() const {
  RECT rect{};
  ::GetWindowRect(hwnd_, &rect);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd_), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int WindowDpi(HWND hwnd) {
  // Systems before per-window resolutions have no GetDpiForWindow; look it up by name.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
    const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
    if (getDpiForWindow && hwnd) {
      // A zero answer falls through to the screen-wide value below.
      if (const UINT dpi = getDpiForWindow(hwnd)) return static_cast<int>(dpi);
    }
  }
  int dpi = 0;
  if (HDC screen = ::GetDC(nullptr)) {
    dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
  }
  // When even the screen gives nothing, the standard 96 is used.
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

Window CreateChild(const wchar_t* windowClass, const std::wstring& text, DWORD style,
                   const RECT& rect, HWND parent, int id) {
  HWND hwnd = ::CreateWindowExW(0, windowClass, text.c_str(), style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ResourceModule(),
                                nullptr);
  return Window(hwnd);
}

int TabCtrl::InsertItem(int index, const std::wstring& text) const {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(text.c_str());
  return static_cast<int>(Send(TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&item)));
}

std::wstring LoadStringResource(UINT id) {
  // With a zero buffer size the system hands out a pointer to the resource text itself.
  const wchar_t* text = nullptr;
  const int length = ::LoadStringW(ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  // Resource strings are not null-terminated, so the returned length bounds the copy; a missing
  // string gives an empty result.
  if (length <= 0 || !text) return std::wstring();
  return std::wstring(text, static_cast<std::size_t>(length));
}

}  // namespace ui
