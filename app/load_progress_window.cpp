#include "app/load_progress_window.h"

#include <commctrl.h>

#include "core/load_progress.h"
#include "core/texts.h"
#include "ui/wide.h"

namespace velmo {

namespace {

constexpr wchar_t kLoadProgressClass[] = L"VelmoLoadProgress";

// Client area, in pixels: a line of text over the bar, the button under the bar at the
// right, with margins.
constexpr int kWidth = 360, kMargin = 12, kLineHeight = 20, kBarHeight = 18;
constexpr int kButtonWidth = 80, kButtonHeight = 24, kGap = 6;

bool RegisterProgressClass(HINSTANCE module, WNDPROC procedure) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExW(module, kLoadProgressClass, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = module;
  wc.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));  // the busy cursor: IDC_WAIT
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kLoadProgressClass;
  return ::RegisterClassExW(&wc) != 0;
}

// Between two transactions of the load: delivers sent messages and paints.
void LetTheSystemPaint() {
  MSG msg;
  // Every look at the queue delivers what was sent to the thread, and only painting is
  // taken from it; a bounded number of times, so that a window that never validates
  // cannot hold the load. Nothing posted is taken.
  for (int i = 0; i < 32 && ::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE);
       ++i) {
    ::DispatchMessageW(&msg);
  }
}

}  // namespace

LRESULT CALLBACK LoadProgressWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing is the load's business, not the user's: the user has "取消".
  if (message == WM_CLOSE) return 0;
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
    if (auto* self = reinterpret_cast<LoadProgressWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      self->cancelled_ = true;
    }
    return 0;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

bool LoadProgressWindow::Open() {
  if (hwnd_) return true;
  HINSTANCE module = ::GetModuleHandleW(nullptr);
  if (!RegisterProgressClass(module, &LoadProgressWindow::Procedure)) return false;

  // The window's size from its client area; centred on the work area of the main screen.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_BORDER;
  const int barTop = kMargin + kLineHeight + kGap, buttonTop = barTop + kBarHeight + kGap;
  RECT frame = {0, 0, kWidth, buttonTop + kButtonHeight + kMargin};
  ::AdjustWindowRectEx(&frame, style, FALSE, 0);
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const int x = work.left + (work.right - work.left - width) / 2;
  const int y = work.top + (work.bottom - work.top - height) / 2;

  hwnd_ = ::CreateWindowExW(0, kLoadProgressClass, ui::Wide(texts::kLoadProgressCaption).c_str(), style, x, y, width, height, nullptr, nullptr,
                            module, nullptr);
  if (!hwnd_) return false;
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    font_ = ::CreateFontIndirectW(&metrics.lfMessageFont);
  }
  line_ = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kMargin,
                            kMargin, kWidth - 2 * kMargin, kLineHeight, hwnd_, nullptr, module, nullptr);
  bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, kMargin, barTop,
                           kWidth - 2 * kMargin, kBarHeight, hwnd_, nullptr, module, nullptr);
  cancel_ = ::CreateWindowExW(0, L"BUTTON", ui::Wide(texts::kLoadCancel).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, kWidth - kMargin - kButtonWidth,
                              buttonTop, kButtonWidth, kButtonHeight, hwnd_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDCANCEL)), module, nullptr);
  for (HWND child : {line_, cancel_}) {
    if (font_ && child) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  if (bar_) ::SendMessageW(bar_, PBM_SETRANGE32, 0, kLoadProgressRange);
  ::ShowWindow(hwnd_, SW_SHOWNORMAL);
  // The keyboard on the button: Enter, Space and Esc all stop the load.
  if (cancel_) ::SetFocus(cancel_);
  ::UpdateWindow(hwnd_);
  return true;
}

void LoadProgressWindow::TakeInput() {
  // Only this window's messages, and a bounded number of them, so that the load goes on.
  MSG msg;
  for (HWND from : {hwnd_, cancel_}) {
    for (int i = 0; from && i < 64 && ::IsWindow(from) && ::PeekMessageW(&msg, from, 0, 0, PM_REMOVE); ++i) {
      if (msg.message == WM_KEYDOWN &&
          (msg.wParam == VK_ESCAPE || (msg.wParam == VK_RETURN && msg.hwnd == cancel_))) {
        cancelled_ = true;
        continue;
      }
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

void LoadProgressWindow::Update(int position, const std::wstring& line) {
  // Most transactions change neither: only a step, a page's row count or a finished row do.
  if (!hwnd_ || (position == position_ && line == text_)) return;
  if (bar_) ::SendMessageW(bar_, PBM_SETPOS, position, 0);
  if (line_) ::SetWindowTextW(line_, line.c_str());
  position_ = position;
  text_ = line;
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void LoadProgressWindow::Close() {
  if (hwnd_) ::DestroyWindow(hwnd_);
  if (font_) ::DeleteObject(font_);
  hwnd_ = line_ = bar_ = cancel_ = nullptr;
  font_ = nullptr;
  position_ = -1;
  text_.clear();
}

void LoadProgressDisplay::StepStarted(LoadStep step) {
  if (step == LoadStep::kEdsImage) {
    model_ = LoadProgress();
    start_ = ::GetTickCount64();
    lastLook_ = 0;
    window_.Reset();
  }
  model_.StepStarted(static_cast<int>(step));
}

void LoadProgressDisplay::PageRows(LoadStep step, int rows) { model_.PageRows(static_cast<int>(step), rows); }

void LoadProgressDisplay::RowDone(LoadStep step, int row) { model_.RowDone(static_cast<int>(step), row); }

void LoadProgressDisplay::TransactionDone(const LoadPoint&, const Transaction&) {
  // Each look at the queue asks the system, which under wine costs as much as a quick
  // printer's transaction: the load looks at most every kLookIntervalMs, which a person
  // cannot tell from every transaction. A slow printer's transactions are each longer.
  const ULONGLONG now = ::GetTickCount64();
  if (now - lastLook_ < kLookIntervalMs) return;
  lastLook_ = now;
  if (!window_.IsOpen() && now - start_ > kLoadProgressDelayMs) window_.Open();
  if (window_.IsOpen()) {
    window_.Update(model_.Position(), ui::Wide(model_.Line()));
    window_.TakeInput();
  }
  LetTheSystemPaint();
}

void LoadProgressDisplay::LoadEnded() {
  model_.Ended();
  window_.Close();
  // Keys and clicks given to the program while it loaded are dropped, not replayed on the
  // window that now appears. Bounded: input that keeps coming waits for the dialog.
  MSG msg;
  for (int i = 0; i < 4096 && ::PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE); ++i) {
  }
  for (int i = 0; i < 4096 && ::PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE); ++i) {
  }
}

}  // namespace velmo
