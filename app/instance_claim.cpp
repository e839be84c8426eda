#include "app/instance_claim.h"

#include <cstdint>
#include <cwchar>
#include <vector>

#include "link/printer_marker.h"

namespace velmo {

namespace {

// The running program's file, with 8.3 short names made long, so that every way of
// starting one file names it alike.
std::wstring ProgramFile() {
  std::vector<wchar_t> path(32768);
  const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return std::wstring();
  std::vector<wchar_t> longPath(32768);
  const DWORD longLength = ::GetLongPathNameW(path.data(), longPath.data(), static_cast<DWORD>(longPath.size()));
  if (longLength == 0 || longLength >= longPath.size()) return std::wstring(path.data(), length);
  return std::wstring(longPath.data(), longLength);
}

struct FrontSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK TakeFirstShownOf(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<FrontSearch*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(hwnd, &owner);
  if (owner != search->pid || !::IsWindowVisible(hwnd)) return TRUE;
  search->found = hwnd;
  return FALSE;
}

// The running monitor's frontmost shown window: a message box over its main window, the
// main window, or the progress window of its load (windows come in Z order, top first).
HWND FrontWindowOf(DWORD pid) {
  FrontSearch search{pid, nullptr};
  ::EnumWindows(TakeFirstShownOf, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void BringToFront(DWORD pid) {
  HWND window = FrontWindowOf(pid);
  if (!window) return;  // still loading, with nothing shown yet
  HWND root = ::GetAncestor(window, GA_ROOTOWNER);
  if (root && ::IsIconic(root)) ::ShowWindow(root, SW_RESTORE);
  ::SetForegroundWindow(window);
}

}  // namespace

std::wstring ProgramClaimName(const std::wstring& fullPath) {
  // Paths compare without regard to letter case; the name holds no backslash of the
  // path, and stays short whatever the path's length.
  std::wstring folded = fullPath;
  if (!folded.empty()) ::CharUpperBuffW(&folded[0], static_cast<DWORD>(folded.size()));
  uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a over the UTF-16 code units
  for (wchar_t c : folded) {
    hash ^= static_cast<uint16_t>(c);
    hash *= 0x100000001b3ull;
  }
  wchar_t hex[17];
  std::swprintf(hex, 17, L"%016llx", static_cast<unsigned long long>(hash));
  return std::wstring(L"Local\\VelmoPrinterStatusMonitor.Program.") + hex;
}

bool CompanionToolRuns() { return MarkerExists(kToolMarkerName, kToolMarkerLocalName); }

bool InstanceClaim::Acquire() {
  const std::wstring file = ProgramFile();
  HANDLE claim = file.empty() ? nullptr
                              : ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                                     ProgramClaimName(file).c_str());
  const bool taken = claim && ::GetLastError() == ERROR_ALREADY_EXISTS;
  if (claim) {
    void* shared = ::MapViewOfFile(claim, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
    DWORD holder = 0;
    if (shared) {
      // The holder writes its process ID right after making the claim; a holder that has
      // not yet done so shows no window either. The ID stays in the mapping as long as
      // the holder keeps the claim open.
      volatile DWORD* id = static_cast<volatile DWORD*>(shared);
      if (taken) holder = *id;
      else *id = ::GetCurrentProcessId();
      ::UnmapViewOfFile(shared);
    }
    if (taken) {
      ::CloseHandle(claim);
      if (holder != 0) BringToFront(holder);
      return false;
    }
    claim_ = claim;
  }
  // Taken even when the system refused the claim: the program runs then, and the companion
  // tool must still see it.
  // Monitors in other folders or sessions hold it too: only the tool cares who else does.
  marker_ = TakeMarker(kMonitorMarkerName, kMonitorMarkerLocalName).handle;
  return true;
}

void InstanceClaim::Release() {
  if (marker_) ::CloseHandle(marker_);
  if (claim_) ::CloseHandle(claim_);
  marker_ = nullptr;
  claim_ = nullptr;
}

}  // namespace velmo
