#pragma once
// The progress window of a long load: a small top-level window of its own class (not a
// dialog box) with the caption "正在读取打印机参数", one line of what is being read, a
// bar over the whole load and the button "取消". The load runs without a message loop:
// between transactions, painting, sent messages and this window's own input go through,
// and nothing else.

#include <windows.h>

#include <string>

#include "core/link_session.h"
#include "core/load_progress.h"

namespace velmo {

class LoadProgressWindow {
 public:
  LoadProgressWindow() = default;
  ~LoadProgressWindow() { Close(); }
  LoadProgressWindow(const LoadProgressWindow&) = delete;
  LoadProgressWindow& operator=(const LoadProgressWindow&) = delete;

  // Makes and shows the window, centred on the screen. False when the system refused it;
  // the load goes on without it.
  bool Open();
  bool IsOpen() const { return hwnd_ != nullptr; }
  // The bar's position (0 to kLoadProgressRange) and the line; repainted at once.
  void Update(int position, const std::wstring& line);
  // Takes what the user did to this window since the last look: a click on "取消", or
  // Esc (or Enter on the button) while the window has the keyboard.
  void TakeInput();
  // The user asked the load to stop.
  bool Cancelled() const { return cancelled_; }
  // A new load: nothing asked yet.
  void Reset() { cancelled_ = false; }
  void Close();

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  HWND hwnd_ = nullptr;
  HWND line_ = nullptr;
  HWND bar_ = nullptr;
  HWND cancel_ = nullptr;
  bool cancelled_ = false;
  HFONT font_ = nullptr;
  int position_ = -1;
  std::wstring text_;
};

// The load's observer in the program: between two transactions it delivers the messages
// other threads and programs send (device notifications among them) and paints what needs
// painting, while posted messages stay queued until the load has ended, so no handler of
// the program runs in the middle of the load unless the system sends it. Once the load has
// run for longer than a second it shows the progress window, whose own input it takes;
// "取消" there stops the load. The window goes as soon as the load ends, and with it every
// key and click that was meant for the program's other windows meanwhile: the user did
// not see what they would have acted on.
class LoadProgressDisplay : public LoadObserver {
 public:
  void StepStarted(LoadStep step) override;
  void PageRows(LoadStep step, int rows) override;
  void RowDone(LoadStep step, int row) override;
  void TransactionDone(const LoadPoint& at, const Transaction& record) override;
  void LoadEnded() override;
  bool StopRequested() override { return window_.Cancelled(); }

 private:
  static constexpr ULONGLONG kLookIntervalMs = 10;
  LoadProgress model_;
  LoadProgressWindow window_;
  ULONGLONG start_ = 0;
  ULONGLONG lastLook_ = 0;  // the last look at the queue
};

}  // namespace velmo
