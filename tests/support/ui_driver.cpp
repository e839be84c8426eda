/*
 * Drives a running program from outside for tests and tools. Program starts a child process, waits
 * for it to exit and kills it; the finders enumerate a process's top-level windows and search
 * child windows by control ID; the readers and actors send window messages, and when a message
 * carries a pointer they place its data inside the target process through RemoteBlock. Synthetic
 * device-change notices, mouse and keyboard input through SendInput, BMP screenshots and
 * temp-folder helpers complete it. Every wait polls through PollUntil every 50 ms, so it always
 * ends once its timeout passes.
 */
#include "tests/support/ui_driver.h"

#include <commctrl.h>
#include <dbt.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "tests/support/win32_probe.h"

namespace velmo::driver {

namespace {

// Polls `ready` every 50 ms until it answers true or the time is up.
template <typename F>
bool PollUntil(DWORD timeoutMs, F ready) {
  // The deadline is fixed once; the 64-bit tick count does not wrap around during a test.
  const ULONGLONG end = ::GetTickCount64() + timeoutMs;
  for (;;) {
    // The condition is checked before the deadline, so even a zero timeout tries it once.
    if (ready()) return true;
    if (::GetTickCount64() >= end) return false;
    ::Sleep(50);
  }
}

DWORD PidOf(HWND hwnd) {
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

}  // namespace

// --- Program ----------------------------------------------------------------------------

Program::~Program() {
  // The process is killed before its handle is closed, so a test that ends early does not leave
  // the program running.
  Kill();
  if (process_) ::CloseHandle(process_);
}

bool Program::Start(const std::wstring& exePath, const std::wstring& workDir, const std::wstring& arguments) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // The path is quoted so that spaces in it do not split the command line. CreateProcessW may
  // write into its command-line argument, which is why a writable string buffer is passed.
  std::wstring commandLine = L"\"" + exePath + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  if (!::CreateProcessW(exePath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        workDir.empty() ? nullptr : workDir.c_str(), &startup, &info)) {
    return false;
  }
  ::CloseHandle(info.hThread);
  // Only the process handle is kept; the thread handle was closed above because nothing here uses
  // it.
  process_ = info.hProcess;
  pid_ = info.dwProcessId;
  return true;
}

// A zero-time wait returns WAIT_TIMEOUT only while the process is still alive.
bool Program::Running() const { return process_ && ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

bool Program::WaitExit(DWORD timeoutMs, DWORD* exitCode) {
  if (!process_) return false;
  // On a timeout or a failed wait, false is returned and *exitCode is left untouched, so callers
  // set it to a value that means failure beforehand.
  if (::WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0) return false;
  if (exitCode) ::GetExitCodeProcess(process_, exitCode);
  return true;
}

// The process is ended with exit code 255, and the wait of up to 5 seconds lets it finish dying
// before the destructor closes the handle.
void Program::Kill() {
  if (Running()) {
    ::TerminateProcess(process_, 255);
    ::WaitForSingleObject(process_, 5000);
  }
}

// --- finding windows --------------------------------------------------------------------

namespace {

std::vector<HWND> TopWindowsOf(DWORD pid, const wchar_t* windowClass, bool visibleOnly) {
  struct Search {
    DWORD pid;
    const wchar_t* windowClass;
    bool visibleOnly;
    std::vector<HWND> found;
    // Called back by the system: the system's calling convention on x86.
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
      auto* s = reinterpret_cast<Search*>(param);
      // Every branch returns TRUE, so the enumeration never stops early and `found` ends up
      // holding every match in EnumWindows order.
      if (PidOf(hwnd) != s->pid || (s->visibleOnly && !::IsWindowVisible(hwnd))) return TRUE;
      if (s->windowClass && ClassName(hwnd) != s->windowClass) return TRUE;
      s->found.push_back(hwnd);
      return TRUE;
    }
  } search{pid, windowClass, visibleOnly, {}};
  ::EnumWindows(&Search::Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

std::vector<HWND> TopWindows(DWORD pid, const wchar_t* windowClass) { return TopWindowsOf(pid, windowClass, true); }

// Hidden windows are searched too, and the first window whose text matches is returned.
HWND FindTopWindow(DWORD pid, const std::wstring& caption) {
  for (HWND hwnd : TopWindowsOf(pid, nullptr, false)) {
    if (Text(hwnd) == caption) return hwnd;
  }
  return nullptr;
}

// Unlike FindTopWindow, this looks only at visible windows; it returns nullptr if none matches
// before the timeout.
HWND WaitTopWindow(DWORD pid, const std::wstring& caption, DWORD timeoutMs) {
  HWND found = nullptr;
  PollUntil(timeoutMs, [&] {
    for (HWND hwnd : TopWindows(pid)) {
      if (Text(hwnd) == caption) {
        found = hwnd;
        return true;
      }
    }
    return false;
  });
  return found;
}

// The search goes depth first: a child, then that child's whole subtree, then the next sibling.
// IDs can repeat across pages (the update-status button and the test-print button share 1002), so
// the first match in this order wins.
HWND FindControl(HWND root, int id) {
  for (HWND child = ::GetWindow(root, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(child) == id) return child;
    if (HWND inner = FindControl(child, id)) return inner;
  }
  return nullptr;
}

HWND TabPage(HWND window, int tabId, int k) {
  HWND tab = FindControl(window, tabId);
  if (!tab) return nullptr;
  // Child windows are kept in creation order, the first created first.
  int index = 0;
  for (HWND child = ::GetWindow(tab, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // Only dialog-class children count as pages, so k counts pages and skips children of any other
    // class.
    if (ClassName(child) != L"#32770") continue;
    if (index++ == k) return child;
  }
  return nullptr;
}

// --- reading ----------------------------------------------------------------------------

std::wstring Text(HWND hwnd) {
  const LRESULT length = ::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // The length does not count the terminator, which is why one more character is allocated below.
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT copied = ::SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
  // The text is trimmed to the characters actually copied, which drops the terminator and any
  // shortfall.
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

std::wstring ClassName(HWND hwnd) { return probe::ClassOf(hwnd); }

bool IsShown(HWND hwnd) { return (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

bool IsEnabled(HWND hwnd) { return ::IsWindowEnabled(hwnd) != FALSE; }

int TabSelection(HWND tab) { return static_cast<int>(::SendMessageW(tab, TCM_GETCURSEL, 0, 0)); }

int TabCount(HWND tab) { return static_cast<int>(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)); }

namespace {

// A block of memory inside the process that owns a window, for messages that carry
// pointers, which the system does not carry across processes.
class RemoteBlock {
 public:
  RemoteBlock(HWND owner, std::size_t size) {
    // If the process cannot be opened, address_ stays null; Write and Read then return false, and
    // callers check address() before use.
    process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, PidOf(owner));
    if (process_) address_ = ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
  ~RemoteBlock() {
    if (address_) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) ::CloseHandle(process_);
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  char* address() const { return static_cast<char*>(address_); }
  bool Write(std::size_t offset, const void* data, std::size_t size) const {
    return address_ && ::WriteProcessMemory(process_, address() + offset, data, size, nullptr);
  }
  bool Read(std::size_t offset, void* data, std::size_t size) const {
    return address_ && ::ReadProcessMemory(process_, address() + offset, data, size, nullptr);
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
};

}  // namespace

std::wstring TabText(HWND tab, int k) {
  constexpr std::size_t kChars = 256;
  // One block holds the TCITEMW followed by room for the text, so one allocation serves both.
  RemoteBlock block(tab, sizeof(TCITEMW) + kChars * sizeof(wchar_t));
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // pszText must hold the address inside the other process, because the tab control writes the
  // text there.
  item.pszText = reinterpret_cast<wchar_t*>(block.address() + sizeof(TCITEMW));
  item.cchTextMax = kChars;
  wchar_t text[kChars] = {};
  if (!block.Write(0, &item, sizeof item)) return std::wstring();
  // TCM_GETITEMW answers FALSE for an index that does not exist, and an empty string is returned.
  if (!::SendMessageW(tab, TCM_GETITEMW, k, reinterpret_cast<LPARAM>(block.address()))) return std::wstring();
  // One character fewer than the local buffer is read, so the buffer's zero-initialised last
  // character stays as the terminator.
  block.Read(sizeof(TCITEMW), text, sizeof text - sizeof(wchar_t));
  return text;
}

std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  // CB_GETCOUNT answers CB_ERR (-1) on error, and then the loop does not run at all.
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
    // At least one character is allocated so that &text[0] is valid even when the length comes
    // back as CB_ERR.
    std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
    const LRESULT copied = ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    items.push_back(text);
  }
  return items;
}

int ComboSelection(HWND combo) { return static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)); }

// --- acting -----------------------------------------------------------------------------

bool SelectTab(HWND tab, int k) {
  if (PidOf(tab) == ::GetCurrentProcessId()) {
    // TCM_SETCURSEL does not notify the parent, so the selection change is sent by hand below, as
    // the tab control would send it for a click.
    if (::SendMessageW(tab, TCM_SETCURSEL, k, 0) == -1 && TabSelection(tab) != k) return false;
    NMHDR header{};
    header.hwndFrom = tab;
    header.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(tab));
    header.code = TCN_SELCHANGE;
    ::SendMessageW(::GetParent(tab), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    return true;
  }
  // Across processes the system does not deliver a notification sent from outside, so
  // the tab is clicked instead: the tab control then selects it and notifies its parent
  // itself, as for a user's click.
  RECT item{};
  RemoteBlock block(tab, sizeof item);
  if (!block.address()) return false;
  if (!::SendMessageW(tab, TCM_GETITEMRECT, k, reinterpret_cast<LPARAM>(block.address()))) return false;
  if (!block.Read(0, &item, sizeof item)) return false;
  // The click lands at the centre of the item, in client coordinates: an item rectangle of
  // 2,2,60,22 gives the point (31,12).
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  ::SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageW(tab, WM_LBUTTONUP, 0, at);
  // Success is judged by the selection that results, not by whether the messages were delivered.
  return TabSelection(tab) == k;
}

// This send returns only after the button's handler has run; PostClick returns at once, so the
// caller is not held up when the click opens a modal window.
void Click(HWND button) { ::SendMessageW(button, BM_CLICK, 0, 0); }

void PostClick(HWND button) { ::PostMessageW(button, BM_CLICK, 0, 0); }

void PostSysCommand(HWND window, WPARAM command) { ::PostMessageW(window, WM_SYSCOMMAND, command, 0); }

void PostClose(HWND window) { ::PostMessageW(window, WM_CLOSE, 0, 0); }

namespace {

// The extra array gives the interface name room to run past dbcc_name, which holds only one
// character in the header.
struct PrinterInterfaceBroadcast {
  DEV_BROADCAST_DEVICEINTERFACE_W header;
  wchar_t rest[127];  // the name runs on past the header's first character
};

PrinterInterfaceBroadcast MakeBroadcast() {
  PrinterInterfaceBroadcast broadcast{};
  // The size covers the whole struct, header and room for the name together.
  broadcast.header.dbcc_size = sizeof broadcast;
  broadcast.header.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  broadcast.header.dbcc_classguid = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
  const wchar_t name[] = L"\\\\?\\USB#VID_0000&PID_0000#SIM#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
  // The name, terminator included, must fit between dbcc_name and the end of the struct.
  static_assert(sizeof name <= sizeof broadcast - offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), "room");
  std::memcpy(reinterpret_cast<char*>(&broadcast) + offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), name,
              sizeof name);
  return broadcast;
}

// The notice carries its own copy of the broadcast, so the pointer sent on the other thread stays
// valid after PostDeviceChange returns.
struct PostedChange {
  HWND window;
  WPARAM event;
  PrinterInterfaceBroadcast broadcast;
};

DWORD WINAPI SendChangeThread(void* param) {
  // The thread takes ownership and frees the notice once the blocking send has returned.
  std::unique_ptr<PostedChange> change(static_cast<PostedChange*>(param));
  ::SendMessageW(change->window, WM_DEVICECHANGE, change->event, reinterpret_cast<LPARAM>(&change->broadcast));
  return 0;
}

}  // namespace

bool SendDeviceChange(HWND window, WPARAM event, LRESULT* answer, DWORD timeoutMs) {
  PrinterInterfaceBroadcast broadcast = MakeBroadcast();
  DWORD_PTR result = 0;
  // The broadcast can live on the stack here because the call is synchronous; on a timeout or
  // failure, false is returned and *answer is left untouched.
  if (!::SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&broadcast), SMTO_NORMAL,
                             timeoutMs, &result)) {
    return false;
  }
  if (answer) *answer = static_cast<LRESULT>(result);
  return true;
}

void PostDeviceChange(HWND window, WPARAM event) {
  // The notice is put on the heap because the sending thread outlives this call; if the thread
  // cannot be created, the notice is freed here instead.
  auto* change = new PostedChange{window, event, MakeBroadcast()};
  HANDLE thread = ::CreateThread(nullptr, 0, &SendChangeThread, change, 0, nullptr);
  if (thread) {
    ::CloseHandle(thread);
  } else {
    delete change;
  }
}

// --- message boxes ----------------------------------------------------------------------

std::optional<MessageBoxInfo> WaitMessageBox(DWORD pid, const std::vector<HWND>& except, DWORD timeoutMs) {
  std::optional<MessageBoxInfo> found;
  PollUntil(timeoutMs, [&] {
    for (HWND hwnd : TopWindows(pid, L"#32770")) {
      bool known = false;
      // `except` lets a caller skip boxes it has already seen, so each call can find a newly
      // opened one.
      for (HWND other : except) known = known || other == hwnd;
      if (known) continue;
      MessageBoxInfo box;
      box.hwnd = hwnd;
      box.caption = Text(hwnd);
      // The text comes from the box's child control with ID 0xFFFF when that control exists;
      // otherwise it stays empty.
      if (HWND text = ::GetDlgItem(hwnd, 0xFFFF)) box.text = Text(text);
      // The first dialog-class top window not in `except` is returned, whatever kind of dialog it
      // is.
      found = box;
      return true;
    }
    return false;
  });
  return found;
}

bool AnswerMessageBox(HWND box, int buttonId) {
  HWND button = ::GetDlgItem(box, buttonId);
  if (!button) return false;
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return true;
}

bool WaitGone(HWND hwnd, DWORD timeoutMs) {
  // A window counts as gone once it is destroyed or merely hidden.
  return PollUntil(timeoutMs, [&] { return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd); });
}

// --- the mouse --------------------------------------------------------------------------

namespace {

// Every event carries its own point, as a move to it. The pointer is not placed first with
// SetCursorPos: the program's window, which belongs to another process, may still have to
// take the system's word of where the pointer rested when that window opened, and takes it
// after our placing, so that an event without a point of its own lands there (a wheel notch
// that reaches the main window over the tabs instead of the page).
void SendMouse(POINT screen, DWORD flags, int data = 0) {
  // Absolute points run from 0 to 65,535 across the primary screen: the smallest that
  // maps back to the wanted pixel.
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  // The division rounds up: on a screen 1920 pixels wide, x=1 gives (65536+1919)/1920 = 35, and
  // x=960 gives 32768.
  input.mi.dx = static_cast<LONG>((static_cast<long long>(screen.x) * 65536 + width - 1) / width);
  input.mi.dy = static_cast<LONG>((static_cast<long long>(screen.y) * 65536 + height - 1) / height);
  // Every event is also a move, so each one carries its own point.
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // A negative wheel delta keeps its bits when cast: -120 becomes 0xFFFFFF88.
  input.mi.mouseData = static_cast<DWORD>(data);
  ::SendInput(1, &input, sizeof input);
}

}  // namespace

void MouseClick(POINT screen) {
  // Down and up are sent as two separate inputs at the same point.
  SendMouse(screen, MOUSEEVENTF_LEFTDOWN);
  SendMouse(screen, MOUSEEVENTF_LEFTUP);
}

void MouseWheel(POINT screen, int delta) { SendMouse(screen, MOUSEEVENTF_WHEEL, delta); }

bool WaitUntil(const std::function<bool()>& ready, DWORD timeoutMs) { return PollUntil(timeoutMs, ready); }

// --- the keyboard -----------------------------------------------------------------------

void KeyPress(WORD key, bool ctrl, bool shift) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    // The scan code is sent along with the virtual key.
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    // The cursor-block keys are extended keys; without the flag they read as the keypad's.
    const bool extended = vk == VK_PRIOR || vk == VK_NEXT || vk == VK_END || vk == VK_HOME || vk == VK_LEFT ||
                          vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN || vk == VK_INSERT || vk == VK_DELETE;
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
    inputs.push_back(input);
  };
  // All events go out in one SendInput call: modifiers down, the key down and up, then the
  // modifiers up in reverse order. Ctrl+Shift+End, for example, makes six inputs.
  if (ctrl) add(VK_CONTROL, false);
  if (shift) add(VK_SHIFT, false);
  add(key, false);
  add(key, true);
  if (shift) add(VK_SHIFT, true);
  if (ctrl) add(VK_CONTROL, true);
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

bool BringToFront(HWND window) {
  ::SetForegroundWindow(window);
  // The system can refuse the foreground change, so the result is polled for up to 5 seconds and
  // reported.
  return PollUntil(5000, [&] { return ::GetForegroundWindow() == window; });
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // The focus is read from the window's own GUI thread; nullptr is returned when that information
  // cannot be got.
  if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

RECT TabItemRect(HWND tab, int k) {
  RECT item{};
  // Within this process the rectangle comes straight back into local memory; for another process
  // it goes through a remote block. A failure in either case leaves the rectangle zeroed.
  if (PidOf(tab) == ::GetCurrentProcessId()) {
    ::SendMessageW(tab, TCM_GETITEMRECT, k, reinterpret_cast<LPARAM>(&item));
    return item;
  }
  RemoteBlock block(tab, sizeof item);
  if (block.address() && ::SendMessageW(tab, TCM_GETITEMRECT, k, reinterpret_cast<LPARAM>(block.address()))) {
    block.Read(0, &item, sizeof item);
  }
  return item;
}

// --- pictures ---------------------------------------------------------------------------

bool SaveScreenshot(HWND window, const std::wstring& bmpPath) {
  RECT rect;
  if (!::GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // A window of zero or negative size is not saved.
  if (width <= 0 || height <= 0) return false;

  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as BMP files keep their rows
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Rows are padded to a multiple of 4 bytes: a width of 101 gives 303 bytes, padded to 304.
  const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  info.biSizeImage = stride * static_cast<DWORD>(height);

  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  bool saved = false;
  if (bitmap && bits) {
    // The copy is taken from the screen at the window's rectangle, so anything covering the window
    // shows up in the picture; GdiFlush makes sure the bits are complete before they are written
    // out.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    ::SelectObject(memory, old);

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    // The pixels start right after the two headers, at 14 + 40 = 54 bytes; a 101×10 image then has
    // a file size of 54 + 3040 = 3094.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + info.biSizeImage;
    FILE* out = _wfopen(bmpPath.c_str(), L"wb");
    if (out) {
      saved = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
              std::fwrite(bits, info.biSizeImage, 1, out) == 1;
      // The result of closing counts too, since fclose flushes any buffered bytes.
      saved = std::fclose(out) == 0 && saved;
    }
  }
  if (bitmap) ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return saved;
}

// --- files ------------------------------------------------------------------------------

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
  std::wstring folder(path, length);
  const std::size_t slash = folder.find_last_of(L"\\/");
  // "." is returned when the path has no separator.
  return slash == std::wstring::npos ? L"." : folder.substr(0, slash);
}

std::wstring MakeTempFolder(const wchar_t* prefix) {
  wchar_t base[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, base);
  // The counter keeps names distinct within this process even when the process ID and the tick
  // count repeat.
  static unsigned counter = 0;
  for (;;) {
    wchar_t name[64];
    std::swprintf(name, 64, L"%ls%lu_%lu_%u", prefix, ::GetCurrentProcessId(),
                  static_cast<unsigned long>(::GetTickCount()), ++counter);
    std::wstring folder = std::wstring(base) + name;
    if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    // The loop tries again only when the name already exists; any other error gives an empty
    // string.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
  }
}

void RemoveTree(const std::wstring& folder) {
  // An empty folder would turn the search into "\*" at the root of the current drive, so it
  // returns here instead.
  if (folder.empty()) return;
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // The "." and ".." entries are skipped so the removal never climbs out of the folder.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // Subfolders are emptied first, because the folder itself can only be removed once it holds
      // nothing; failures along the way are ignored.
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        ::DeleteFileW(path.c_str());
      }
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  ::RemoveDirectoryW(folder.c_str());
}

bool CopyInto(const std::wstring& file, const std::wstring& folder) {
  const std::size_t slash = file.find_last_of(L"\\/");
  const std::wstring name = slash == std::wstring::npos ? file : file.substr(slash + 1);
  // The copy keeps the file's name, and FALSE lets it overwrite a file of that name already in the
  // folder.
  return ::CopyFileW(file.c_str(), (folder + L"\\" + name).c_str(), FALSE) != FALSE;
}

}  // namespace velmo::driver
