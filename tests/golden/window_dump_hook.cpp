// A hook library for the golden dumps: loaded into the running program by a
// WH_CALLWNDPROC hook of its user-interface thread, it writes what a window and all of its
// descendants show, as the program itself sees them (a window's font can be read only in
// its own process). The test sends the window the registered message "VelmoGoldenDump";
// the text goes, UTF-8, into the file named by the environment variable VELMO_GOLDEN_DUMP,
// which the program inherited from the test.
//
// Nothing in the text depends on the run: no handles, no process IDs, no times, and no
// screen position (a top-level window gives its size only; a child its rectangle in its
// parent's client area).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "tests/support/win32_probe.h"

using velmo::probe::ClassOf;
using velmo::probe::RectIn;
using velmo::probe::TextOf;
using velmo::probe::Utf8;

namespace {

// A text in double quotes, with quotes, backslashes and control characters escaped.
std::string Quoted(const std::wstring& text) {
  std::wstring escaped;
  for (wchar_t c : text) {
    switch (c) {
      case L'"': escaped += L"\\\""; break;
      case L'\\': escaped += L"\\\\"; break;
      case L'\r': escaped += L"\\r"; break;
      case L'\n': escaped += L"\\n"; break;
      case L'\t': escaped += L"\\t"; break;
      default:
        if (c < 0x20) {
          wchar_t code[8];
          std::swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
          escaped += code;
        } else {
          escaped += c;
        }
    }
  }
  return "\"" + Utf8(escaped) + "\"";
}

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", value);
  return text;
}

std::string Font(HWND hwnd) {
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
  if (!font) return "none";
  LOGFONTW description{};
  if (::GetObjectW(font, sizeof description, &description) != sizeof description) return "unreadable";
  return Quoted(description.lfFaceName) + " height " + std::to_string(description.lfHeight) + " weight " +
         std::to_string(description.lfWeight);
}

void Line(std::string& out, int depth, const std::string& text) {
  out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + text + "\n";
}

void DumpTabs(HWND tab, int depth, std::string& out) {
  const int count = static_cast<int>(::SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0));
  Line(out, depth, "tabs " + std::to_string(count) + ", selected " +
                       std::to_string(::SendMessageW(tab, TCM_GETCURSEL, 0, 0)));
  for (int k = 0; k < count; ++k) {
    wchar_t text[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 255;
    ::SendMessageW(tab, TCM_GETITEMW, k, reinterpret_cast<LPARAM>(&item));
    Line(out, depth, "tab " + std::to_string(k) + " " + Quoted(text));
  }
}

void DumpComboItems(HWND combo, int depth, std::string& out) {
  const LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
  Line(out, depth, "items " + std::to_string(count) + ", selected " +
                       std::to_string(::SendMessageW(combo, CB_GETCURSEL, 0, 0)));
  std::string items;
  for (LRESULT i = 0; i < count; ++i) {
    const LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
    std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
    const LRESULT copied = ::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    items += (i % 8 == 0 ? "" : " ") + Quoted(text);
    if (i % 8 == 7 || i + 1 == count) {
      Line(out, depth, "item " + std::to_string(i - i % 8) + ": " + items);
      items.clear();
    }
  }
}

void Dump(HWND hwnd, int depth, std::string& out) {
  const std::wstring windowClass = ClassOf(hwnd);
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  RECT client{};
  ::GetClientRect(hwnd, &client);
  std::string place;
  if (depth == 0) {
    place = "size " + std::to_string(window.right - window.left) + "x" + std::to_string(window.bottom - window.top);
  } else {
    window = RectIn(hwnd, ::GetParent(hwnd));
    place = "rect " + std::to_string(window.left) + "," + std::to_string(window.top) + "," +
            std::to_string(window.right) + "," + std::to_string(window.bottom);
  }
  Line(out, depth,
       Quoted(windowClass) + " id " + std::to_string(::GetDlgCtrlID(hwnd)) + " style " +
           Hex(static_cast<unsigned long>(::GetWindowLongW(hwnd, GWL_STYLE))) + " exstyle " +
           Hex(static_cast<unsigned long>(::GetWindowLongW(hwnd, GWL_EXSTYLE))) + " " + place + " client " +
           std::to_string(client.right) + "x" + std::to_string(client.bottom));
  Line(out, depth + 1, "text " + Quoted(TextOf(hwnd)));
  Line(out, depth + 1, "font " + Font(hwnd));
  if (::lstrcmpiW(windowClass.c_str(), WC_TABCONTROLW) == 0) DumpTabs(hwnd, depth + 1, out);
  if (::lstrcmpiW(windowClass.c_str(), L"ComboBox") == 0) DumpComboItems(hwnd, depth + 1, out);
  // Children in their order of creation, which is the order of the dialog templates.
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    Dump(child, depth + 1, out);
  }
}

void WriteDump(HWND root) {
  std::string out;
  Dump(root, 0, out);
  wchar_t path[1024] = {};
  if (!::GetEnvironmentVariableW(L"VELMO_GOLDEN_DUMP", path, 1024)) return;
  if (FILE* file = _wfopen(path, L"wb")) {
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
  }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK VelmoGoldenDumpHook(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
  static const UINT dumpMessage = ::RegisterWindowMessageW(L"VelmoGoldenDump");
  if (code == HC_ACTION && message->message == dumpMessage) WriteDump(message->hwnd);
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
