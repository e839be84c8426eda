#include <algorithm>

#include "config/utf.h"
#include "config/win32_edges.h"
#include "core/monitor_marker.h"
#include "link/printer_marker.h"

namespace velmo::config {

void Win32Console::Write(DWORD which, const std::u16string& text) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 whatever its code page; in pieces, as older consoles refuse
    // very long writes.
    constexpr std::size_t kPiece = 8192;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t n = std::min(kPiece, text.size() - at);
      // Never split a surrogate pair.
      if (n < text.size() - at && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF) --n;
      DWORD written = 0;
      if (!::WriteConsoleW(handle, text.data() + at, static_cast<DWORD>(n), &written, nullptr) || written == 0) return;
      at += written;
    }
    return;
  }
  // Redirected: UTF-8, whatever the ANSI code page, so that the labels survive.
  const std::string bytes = ToUtf8(text);
  for (std::size_t at = 0; at < bytes.size();) {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
    if (!::WriteFile(handle, bytes.data() + at, n, &written, nullptr) || written == 0) return;
    at += written;
  }
}

PrinterHolder TakePrinter() {
  // The handle stays open until the process ends: the marker lasts as long as the command.
  const MarkerTake mine = TakeMarker(kToolMarkerName, kToolMarkerLocalName);
  if (MarkerExists(kMonitorMarkerName, kMonitorMarkerLocalName)) return PrinterHolder::kMonitor;
  return mine.heldByAnother ? PrinterHolder::kAnotherTool : PrinterHolder::kNobody;
}

}  // namespace velmo::config
