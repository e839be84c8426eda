#pragma once
// Stateless wrappers over the controls the program uses: each holds a window handle and
// turns a call into the control's message. Copying one copies the handle only.

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace ui {

class Window {
 public:
  Window() = default;
  explicit Window(HWND hwnd) : hwnd_(hwnd) {}
  void Attach(HWND hwnd) { hwnd_ = hwnd; }
  HWND hwnd() const { return hwnd_; }
  explicit operator bool() const { return hwnd_ != nullptr; }

  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageW(hwnd_, message, wParam, lParam);
  }

  void SetText(const std::wstring& text) const { ::SetWindowTextW(hwnd_, text.c_str()); }
  std::wstring GetText() const;
  void Enable(bool enable) const { ::EnableWindow(hwnd_, enable ? TRUE : FALSE); }
  void Move(int x, int y, int width, int height, bool repaint = true) const {
    ::MoveWindow(hwnd_, x, y, width, height, repaint ? TRUE : FALSE);
  }
  RECT ClientRect() const;
  // The window rectangle in the client coordinates of its parent.
  RECT RectInParent() const;
  void SetFont(HFONT font, bool redraw = true) const {
    Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
  }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(Send(WM_GETFONT)); }
  void Destroy() {
    if (hwnd_) ::DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }

 private:
  HWND hwnd_ = nullptr;
};

// The resolution a window is shown at, in dots per inch: the window's own where the system
// keeps one per window, otherwise the system's.
int WindowDpi(HWND hwnd);

// A child control made at run time; null when the system refuses it.
Window CreateChild(const wchar_t* windowClass, const std::wstring& text, DWORD style,
                   const RECT& rect, HWND parent, int id);

class TabCtrl : public Window {
 public:
  using Window::Window;
  // A text-only tab at `index`; the new tab's index, or -1.
  int InsertItem(int index, const std::wstring& text) const;
  int GetCurSel() const { return static_cast<int>(Send(TCM_GETCURSEL)); }
  int SetCurSel(int index) const { return static_cast<int>(Send(TCM_SETCURSEL, index)); }
};

class ComboBox : public Window {
 public:
  using Window::Window;
  int InsertString(int index, const std::wstring& text) const {
    return static_cast<int>(Send(CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str())));
  }
  int SetCurSel(int index) const { return static_cast<int>(Send(CB_SETCURSEL, index)); }
  int SetItemHeight(int index, int height) const {
    return static_cast<int>(Send(CB_SETITEMHEIGHT, index, height));
  }
  // The least width of the opened list (it is never narrower than the box).
  int SetDroppedWidth(int width) const { return static_cast<int>(Send(CB_SETDROPPEDWIDTH, width)); }
  bool IsDropped() const { return Send(CB_GETDROPPEDSTATE) != 0; }
  // Whether the box repaints and recomputes its scroll bar after every change.
  void SetRedraw(bool redraw) const { Send(WM_SETREDRAW, redraw ? TRUE : FALSE); }
};

class Edit : public Window {
 public:
  using Window::Window;
  void SetSel(int start, int end) const { Send(EM_SETSEL, start, end); }
  void ScrollCaret() const { Send(EM_SCROLLCARET); }
  void ReplaceSel(const std::wstring& text, bool canUndo = false) const {
    Send(EM_REPLACESEL, canUndo ? TRUE : FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  }
};

// A string resource of the program; empty when it does not exist.
std::wstring LoadStringResource(UINT id);

}  // namespace ui
