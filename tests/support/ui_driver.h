#pragma once
// A small UI driver for whole-program tests under wine: it starts a Windows program,
// finds its windows from outside (by caption, class and control ID), reads what they
// show, plays the user (tabs, buttons, message boxes, the system menu) and the system
// (device notifications), and waits for the program to end.
//
// Calls that send a message to the program wait until the program has handled it; a
// handler that opens a message box or dialog would keep such a call waiting, so use the
// Post* forms for those and wait for the box with WaitMessageBox.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmo::driver {

// Generous limit for waits on the program (a first wine start can take seconds).
inline constexpr DWORD kWaitMs = 30000;

// One started program. The destructor ends it if it still runs.
class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Starts `exePath` with `workDir` as its current folder (empty: the test's own), the
  // test's environment and `arguments` after the program's name on its command line.
  // False when the process could not be created.
  bool Start(const std::wstring& exePath, const std::wstring& workDir = L"", const std::wstring& arguments = L"");
  DWORD pid() const { return pid_; }
  bool Running() const;
  // Waits until the process has ended; its exit code in *exitCode. False on time-out.
  bool WaitExit(DWORD timeoutMs = kWaitMs, DWORD* exitCode = nullptr);
  void Kill();

 private:
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
};

// --- finding windows --------------------------------------------------------------------

// The visible top-level windows of a process; with a class name, only those of that class.
std::vector<HWND> TopWindows(DWORD pid, const wchar_t* windowClass = nullptr);
// Waits for a visible top-level window of the process with exactly this caption.
HWND WaitTopWindow(DWORD pid, const std::wstring& caption, DWORD timeoutMs = kWaitMs);
// A top-level window of the process with this caption, shown or not yet shown (a dialog
// is hidden while it initialises); null when there is none.
HWND FindTopWindow(DWORD pid, const std::wstring& caption);
// Any descendant of `root` with the control ID (first in depth-first order).
HWND FindControl(HWND root, int id);
// Child dialog k (0-based, in creation order) of the tab control `tabId` of `window`: the
// pages the program created inside its tab control.
HWND TabPage(HWND window, int tabId, int k);

// --- reading ----------------------------------------------------------------------------

std::wstring Text(HWND hwnd);
std::wstring ClassName(HWND hwnd);
// The window's own WS_VISIBLE style (a control of a hidden page still counts as shown).
bool IsShown(HWND hwnd);
bool IsEnabled(HWND hwnd);
int TabSelection(HWND tab);
int TabCount(HWND tab);
// The text of tab k (read through the program's own memory).
std::wstring TabText(HWND tab, int k);
std::vector<std::wstring> ComboItems(HWND combo);
int ComboSelection(HWND combo);

// --- acting -----------------------------------------------------------------------------

// Selects tab k as a user would. In another process: a click on the tab, which makes
// the tab control select it and notify its parent. In this process: TCM_SETCURSEL (which
// notifies nobody), then the TCN_SELCHANGE notification to the parent. False when the
// tab did not become the selected one.
bool SelectTab(HWND tab, int k);
// Clicks a button and waits until the program has handled the click.
void Click(HWND button);
// Clicks a button without waiting (for handlers that open a message box).
void PostClick(HWND button);
// Chooses a system-menu command (e.g. 0x0010) without waiting.
void PostSysCommand(HWND window, WPARAM command);
// Asks a window to close, as the close box does, without waiting.
void PostClose(HWND window);

// A device notification (DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE) for a USB printer
// interface, as the system would send it. Send waits for the program's answer (false
// when it did not come in time); Post hands it over from a helper thread and returns at
// once.
bool SendDeviceChange(HWND window, WPARAM event, LRESULT* answer = nullptr, DWORD timeoutMs = kWaitMs);
void PostDeviceChange(HWND window, WPARAM event);

// --- the mouse --------------------------------------------------------------------------
// Real input, as the system delivers a user's: to the window under the pointer (the wheel
// to the window with the focus). It is queued, so wait for its effect with WaitUntil.

// Moves the pointer to a point of the screen and clicks the left button there.
void MouseClick(POINT screen);
// Moves the pointer to a point of the screen and turns the wheel by `delta` (120 a
// notch; positive is a turn away from the user).
void MouseWheel(POINT screen, int delta);

// --- the keyboard ------------------------------------------------------------------------
// Real input as well: to the window with the focus in the foreground window's thread.

// Presses and releases a key (a virtual-key code), with Ctrl and Shift held when asked.
void KeyPress(WORD key, bool ctrl = false, bool shift = false);
// Makes `window` the foreground window, so that keys reach it; false when it did not
// become it in time.
bool BringToFront(HWND window);
// The window with the keyboard focus in the thread that owns `window`; null for none.
HWND FocusOf(HWND window);
// The rectangle of tab k in the tab control's client area.
RECT TabItemRect(HWND tab, int k);

// Polls `ready` until it answers true; false when the time is up.
bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs = kWaitMs);

// --- message boxes ----------------------------------------------------------------------

struct MessageBoxInfo {
  HWND hwnd = nullptr;
  std::wstring caption;
  std::wstring text;  // the text of control 0xFFFF
};

// Waits for a visible top-level dialog ("#32770") of the process other than the windows
// in `except` (the main window, boxes already seen): a message box or the About box.
std::optional<MessageBoxInfo> WaitMessageBox(DWORD pid, const std::vector<HWND>& except,
                                             DWORD timeoutMs = kWaitMs);
// Presses the button with this ID (IDOK, IDYES, IDNO, ...) without waiting. False when
// the box has no such button.
bool AnswerMessageBox(HWND box, int buttonId);
// Waits until the window is gone.
bool WaitGone(HWND hwnd, DWORD timeoutMs = kWaitMs);

// --- pictures ---------------------------------------------------------------------------

// Saves what the screen shows of the window (its whole rectangle) as a 24-bit BMP file.
bool SaveScreenshot(HWND window, const std::wstring& bmpPath);

// --- files ------------------------------------------------------------------------------

// The folder of the running test executable (where the program and the simulated port
// component are built), ending without a backslash.
std::wstring ExeFolder();
// A fresh empty folder under the system's temporary folder; removed by RemoveTree.
std::wstring MakeTempFolder(const wchar_t* prefix);
void RemoveTree(const std::wstring& folder);
bool CopyInto(const std::wstring& file, const std::wstring& folder);

}  // namespace velmo::driver
