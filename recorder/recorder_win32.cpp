// VelmoPortRecorder.dll: a port component that stands where the program looks for
// VelmoDotPrinterUSBPort.dll, passes every call on to the real component unchanged, and
// writes each call into a trace (printerfile/trace.h) for the support engineer.
//
// How it lives with the program's transactions. The program loads the port component for
// every transaction (load, OpenUSBPort, the operation's call or two, free) and keeps
// nothing between them. The recorder, once called, holds a reference to itself for the rest
// of the process, so that the program's load and free of it become a count: a DLL's load and
// free alone cost about 0.3 ms under wine, as much as a whole transaction with a component
// that answers at once. The real component behind it is still loaded and freed once a
// transaction, as the program would load it. What the recorder keeps for the process (the
// trace file, the call count, the size cap, the re-entry guard, the checked component) is in
// one block of the process heap, found through a variable of the process environment named
// after the process id, so that a recorder loaded afresh would find it too.
//
// The real component is loaded at the first call of a transaction, never in DllMain, and
// freed outside the loader lock:
//  - at the call that ends the program's transaction: a UsbPrinterGetCmd; a PrinterWriteUsb;
//    a UsbPrinterSetCmd other than the write command (which PrinterWriteUsb follows); an
//    OpenUSBPort that reports the port not ready. So it is freed right before the program
//    frees the recorder, in the same order as without it;
//  - otherwise (a probe: OpenUSBPort alone, after which the program frees the recorder
//    without a sign the recorder could see), by the idle watchdog once no call has come for
//    kIdleFreeMs (recorder/rules.h): a thread of the recorder's own, one for the process,
//    started at the first load of the real component and never ended, that takes the same
//    guard as the calls, so it never frees while a call is passed on. The probe's component
//    is so freed while the program sits idle, as the program itself would have freed it, and
//    a monitor that probes at a device's arrival and starts no load does not keep it. When
//    the next transaction's OpenUSBPort comes first, it frees the probe's component before
//    it loads its own, as before; and at the end of the process it goes with the process.
//    The watchdog is started before the real component is loaded and is waited for until it
//    runs, so the real component never hears of its thread (no DLL_THREAD_ATTACH, and, as
//    the thread never ends while the process runs, no DLL_THREAD_DETACH): whatever the
//    component does for a thread, it does nothing more than without the recorder. The thread
//    keeps no process from ending: it waits, and the C runtime ends the process with all its
//    threads when the program's main function returns.
// The real component's name is the one the program loads by: a loaded module of that name
// answers a load by bare name, so the real component must never be loaded without the
// recorder, which was loaded first and so is found first. The recorder's reference to
// itself sees to that too, and keeps the watchdog's code mapped (no watchdog is started
// without it). DllMain does nothing but remember this DLL's handle (and give back the
// runtime's exception pool); it frees nothing and starts no thread: FreeLibrary is not for
// DllMain, and a thread started there to free the real component would leave it loaded, for
// a moment, without the recorder.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/port_api.h"
#include "link/wide.h"
#include "printerfile/trace.h"
#include "recorder/rules.h"

namespace velmo::recorder {
namespace {

using printerfile::NoComponent;
using printerfile::TraceExport;

constexpr uint32_t kSharedMagic = 0x52505652;  // "RVPR"
// The most bytes of one call that the trace holds (the program's largest is a few KiB).
constexpr std::size_t kMaxRecordedBytes = 1 << 20;
// Room kept below the cap for the stop record.
constexpr uint64_t kStopReserve = 256;
// The largest component file the recorder reads to check it.
constexpr LONGLONG kMaxComponentBytes = 64ll << 20;
// The most folder entries counted for the size cap.
constexpr int kMaxFolderEntries = 100000;
// Who holds the process's guard (Shared::busy).
constexpr LONG kBusyCall = 1;
constexpr LONG kBusyWatchdog = 2;
// How long a call waits for the watchdog's thread to run before it loads the real component.
constexpr DWORD kWatchdogStartMs = 5000;

// What outlives one load of the recorder: one block per process, never freed.
struct Shared {
  uint32_t magic;
  DWORD pid;
  volatile LONG busy;  // 0; kBusyCall: a call is being passed on; kBusyWatchdog: the watchdog looks
  bool started;        // settings read, component chosen, trace opened
  HANDLE trace;        // the trace file; INVALID_HANDLE_VALUE when there is none
  bool stopped;        // the folder reached its cap
  uint64_t nextCall;
  uint64_t folderBytes;  // the trace folder's bytes: what was there, and what this trace wrote
  uint64_t capBytes;
  wchar_t component[kMaxPath + 1];  // the real component's full path; empty when there is none
  int refused;                      // why there is none, or why the file is refused now; -1: taken
  ULONGLONG checkedSize;            // the component file as it was checked
  FILETIME checkedWrite;
};

HMODULE g_self = nullptr;
Shared* g_shared = nullptr;
HMODULE g_real = nullptr;
bool g_selfHeld = false;  // the recorder holds a reference to itself (see the top of this file)
void* g_exports[4] = {};
SRWLOCK g_sharedLock = SRWLOCK_INIT;
// The idle watchdog (see the top of this file). What it shares with the calls (g_real,
// g_idleSince, g_watchArmed) is touched only under the process's guard.
bool g_watchdogTried = false;
HANDLE g_watchdog = nullptr;        // its thread, kept open: signalled if it ever ends
DWORD g_watchdogId = 0;
HANDLE g_wake = nullptr;            // set when a call leaves the real component loaded
ULONGLONG g_idleSince = 0;          // when the last call that left it loaded returned
bool g_watchArmed = false;          // the watchdog has been woken and has not yet seen it freed

std::wstring SharedName() { return L"VelmoPortRecorder." + std::to_wstring(GetCurrentProcessId()); }

// The process's block, made at the first call in the process.
Shared* TheShared() {
  if (g_shared) return g_shared;
  AcquireSRWLockExclusive(&g_sharedLock);
  const std::wstring name = SharedName();
  wchar_t text[32] = L"";
  if (GetEnvironmentVariableW(name.c_str(), text, 32) - 1u < 31u) {
    auto* found = reinterpret_cast<Shared*>(static_cast<uintptr_t>(wcstoull(text, nullptr, 16)));
    MEMORY_BASIC_INFORMATION region = {};
    if (found && VirtualQuery(found, &region, sizeof region) == sizeof region && region.State == MEM_COMMIT &&
        (region.Protect & PAGE_READWRITE) &&
        reinterpret_cast<uintptr_t>(found) + sizeof(Shared) <=
            reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize &&
        found->magic == kSharedMagic && found->pid == GetCurrentProcessId()) {
      g_shared = found;
    }
  }
  if (!g_shared) {
    auto* made = static_cast<Shared*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Shared)));
    if (made) {
      made->magic = kSharedMagic;
      made->pid = GetCurrentProcessId();
      made->trace = INVALID_HANDLE_VALUE;
      made->refused = -1;
      swprintf(text, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(made)));
      if (SetEnvironmentVariableW(name.c_str(), text)) {
        g_shared = made;
      } else {
        HeapFree(GetProcessHeap(), 0, made);
      }
    }
  }
  ReleaseSRWLockExclusive(&g_sharedLock);
  return g_shared;
}

std::wstring ModulePath(HMODULE module) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) return std::wstring(path.data(), n);
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A file's first `limit` bytes and one more, so that a larger file shows as larger.
bool ReadFileBytes(const std::wstring& path, LONGLONG limit, std::string& bytes, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileSizeEx(file, &size) && (!info || GetFileInformationByHandle(file, info));
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart < limit ? size.QuadPart : limit + 1));
    DWORD read = 0;
    ok = bytes.empty() || (ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

#if VELMO_PORT_X86
constexpr uint16_t kOwnMachine = kMachineX86;
#else
constexpr uint16_t kOwnMachine = kMachineX64;
#endif

// Checks the component file at `path` anew, keeping what it was checked as.
void CheckComponent(Shared& s, const std::wstring& path) {
  std::string bytes;
  BY_HANDLE_FILE_INFORMATION info = {};
  std::optional<NoComponent> why;
  if (!ReadFileBytes(path, kMaxComponentBytes, bytes, &info) || static_cast<LONGLONG>(bytes.size()) > kMaxComponentBytes) {
    why = NoComponent::kUnreadable;
  } else {
    why = CheckComponentFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kOwnMachine);
  }
  s.checkedSize = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  s.checkedWrite = info.ftLastWriteTime;
  s.refused = why ? static_cast<int>(*why) : -1;
}

// Makes the folder and the folders above it.
bool MakeFolders(const std::wstring& folder) {
  for (std::size_t at = 3; at <= folder.size(); ++at) {
    if (at < folder.size() && folder[at] != L'\\' && folder[at] != L'/') continue;
    const std::wstring part = folder.substr(0, at);
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      if (at == folder.size()) return false;
    }
  }
  return GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t FolderBytes(const std::wstring& folder) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  uint64_t total = 0;
  int n = 0;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      total += (static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    }
  } while (++n < kMaxFolderEntries && FindNextFileW(find, &entry));
  FindClose(find);
  return total;
}

// A new trace file of the folder, never one that is there.
HANDLE NewTraceFile(const std::wstring& folder) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[96];
    swprintf(name, 96, L"\\trace-%04u%02u%02u-%02u%02u%02u-%lu-%d.jsonl", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond, static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    HANDLE file = CreateFileW((folder + name).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// One whole record with one write; at the cap, the stop record instead, and nothing after.
void Write(Shared& s, const printerfile::TraceRecord& record) noexcept {
  if (s.trace == INVALID_HANDLE_VALUE || s.stopped) return;
  try {
    std::string line = printerfile::TraceLine(record);
    if (s.folderBytes + line.size() + kStopReserve > s.capBytes) {
      s.stopped = true;
      printerfile::TraceStop stop;
      stop.call = s.nextCall;
      stop.folderBytes = s.folderBytes;
      stop.capBytes = s.capBytes;
      line = printerfile::TraceLine(stop);
    }
    DWORD written = 0;
    if (WriteFile(s.trace, line.data(), static_cast<DWORD>(line.size()), &written, nullptr)) s.folderBytes += written;
  } catch (...) {
  }
}

// Once a process: the settings, the real component, the trace and its header.
void Start(Shared& s) noexcept {
  if (s.started) return;
  s.started = true;
  try {
    const std::wstring self = ModulePath(g_self);
    std::string ini;
    Settings settings;
    if (!self.empty() && ReadFileBytes(FolderOf(self) + L"\\" + Wide(kIniName), kMaxIniBytes, ini, nullptr)) {
      settings = ReadSettings(ini);
    }
    printerfile::TraceHeader header;
    header.pid = GetCurrentProcessId();
    header.program = Utf8(FromWide(ModulePath(nullptr)));
    header.x64 = kOwnMachine == kMachineX64;

    std::u16string component = settings.component;
    if (component.empty()) {
      wchar_t system[MAX_PATH];
      const UINT n = GetSystemDirectoryW(system, MAX_PATH);
      if (n > 0 && n < MAX_PATH) component = FromWide(std::wstring(system, n) + L"\\VelmoDotPrinterUSBPort.dll");
    }
    std::optional<NoComponent> why =
        component.empty() ? std::optional<NoComponent>(NoComponent::kNoSystemFolder) : CheckPath(component);
    if (!why) {
      const std::wstring path = Wide(component);
      CheckComponent(s, path);
      if (s.refused >= 0) why = static_cast<NoComponent>(s.refused);
      else wcsncpy(s.component, path.c_str(), kMaxPath);
    }
    if (why) {
      s.refused = static_cast<int>(*why);
      header.noComponent = why;
      header.detail = Utf8(component);
    } else {
      header.component = Utf8(component);
    }

    std::wstring folder = Wide(settings.traceFolder);
    if (folder.empty()) {
      wchar_t local[MAX_PATH];
      const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
      if (n > 0 && n < MAX_PATH) folder = std::wstring(local, n) + L"\\Velmo\\traces";
    }
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (folder.empty() || CheckPath(FromWide(folder)) || !MakeFolders(folder)) return;
    s.capBytes = settings.maxFolderBytes;
    s.folderBytes = FolderBytes(folder);
    // A folder at its cap gets no new trace: the trace that reached it says so.
    if (s.folderBytes + 2 * kStopReserve > s.capBytes) return;
    s.trace = NewTraceFile(folder);
    Write(s, header);
  } catch (...) {
  }
}

void Unbind() {
  if (g_real) FreeLibrary(g_real);
  g_real = nullptr;
}

// The idle watchdog's thread: woken when a call leaves the real component loaded, it frees
// it once no call has come for kIdleFreeMs, looking again when a call holds the guard.
DWORD WINAPI Watchdog(void* started) {
  Shared& s = *g_shared;
  SetEvent(static_cast<HANDLE>(started));
  for (;;) {
    WaitForSingleObject(g_wake, INFINITE);
    DWORD wait = kIdleFreeMs;
    for (;;) {
      Sleep(wait);
      // A call being passed on: it notes its own end when it leaves the component loaded.
      wait = kIdleFreeMs;
      if (InterlockedCompareExchange(&s.busy, kBusyWatchdog, 0) != 0) continue;
      const ULONGLONG idle = GetTickCount64() - g_idleSince;
      const bool keep = g_real && idle < kIdleFreeMs;  // a call came meanwhile
      if (!keep) {
        Unbind();
        g_watchArmed = false;
      }
      InterlockedExchange(&s.busy, 0);
      if (!keep) break;
      wait = static_cast<DWORD>(kIdleFreeMs - idle);
    }
  }
}

// Once a process, at the first load of the real component and before it, so that the
// component never sees the thread start; only while the recorder holds itself, so that the
// thread's code stays. The thread is waited for until it runs, for a bounded time (a thread
// slower to start still watches; only the component may then see it start). Where no thread
// can be made, a probe's component is kept until the next OpenUSBPort or the process's end.
void StartWatchdog() {
  if (g_watchdogTried || !g_selfHeld) return;
  g_watchdogTried = true;
  HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!wake || !started) {
    if (wake) CloseHandle(wake);
    if (started) CloseHandle(started);
    return;
  }
  g_wake = wake;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, Watchdog, started, 0, &id);
  if (!thread) {
    g_wake = nullptr;
    CloseHandle(wake);
    CloseHandle(started);
    return;
  }
  g_watchdog = thread;
  g_watchdogId = id;
  // Left open when the thread has not yet set it: the thread sets it later.
  if (WaitForSingleObject(started, kWatchdogStartMs) == WAIT_OBJECT_0) CloseHandle(started);
}

// Under the guard: the call returned with the real component loaded; the watchdog frees it
// unless another call comes within kIdleFreeMs.
void NoteIdle() {
  if (!g_wake) return;
  g_idleSince = GetTickCount64();
  if (!g_watchArmed) {
    g_watchArmed = true;
    SetEvent(g_wake);
  }
}

// Takes the process's guard for a call: false when another call holds it (a call that comes
// back into the recorder, from the real component or another thread) or when this is the
// watchdog's own thread (the real component calling back while it is freed). The watchdog
// holds it only for a look or a free: the call waits for it, as long as its thread lives.
bool TakeGuard(Shared& s) {
  for (;;) {
    const LONG held = InterlockedCompareExchange(&s.busy, kBusyCall, 0);
    if (held == 0) return true;
    if (held != kBusyWatchdog || GetCurrentThreadId() == g_watchdogId || !g_watchdog) return false;
    if (WaitForSingleObject(g_watchdog, 1) != WAIT_TIMEOUT) return false;
  }
}

// Loads the real component for this transaction, or says why it cannot. An OpenUSBPort
// begins a transaction: a component still loaded from a probe is freed first.
std::optional<NoComponent> Bind(Shared& s, TraceExport which) {
  if (g_real && which == TraceExport::kOpenUSBPort) Unbind();
  if (g_real) return std::nullopt;
  if (!s.component[0]) return static_cast<NoComponent>(s.refused >= 0 ? s.refused : 0);
  StartWatchdog();
  // The file checked again whenever it changed since it was last checked.
  WIN32_FILE_ATTRIBUTE_DATA now = {};
  if (!GetFileAttributesExW(s.component, GetFileExInfoStandard, &now)) return NoComponent::kUnreadable;
  const ULONGLONG size = (static_cast<ULONGLONG>(now.nFileSizeHigh) << 32) | now.nFileSizeLow;
  if (size != s.checkedSize || CompareFileTime(&now.ftLastWriteTime, &s.checkedWrite) != 0) {
    try {
      CheckComponent(s, s.component);
    } catch (...) {
      return NoComponent::kUnreadable;
    }
  }
  if (s.refused >= 0) return static_cast<NoComponent>(s.refused);
  HMODULE real = LoadLibraryExW(s.component, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!real) return NoComponent::kLoadFailed;
  // A file put in place between the check and the load.
  if (GetProcAddress(real, kMarkerExport)) {
    FreeLibrary(real);
    return NoComponent::kIsRecorder;
  }
  const char* const names[] = {kOpenUSBPort, kUsbPrinterGetCmd, kUsbPrinterSetCmd, kPrinterWriteUsb};
  for (int i = 0; i < 4; ++i) g_exports[i] = reinterpret_cast<void*>(GetProcAddress(real, names[i]));
  g_real = real;
  return std::nullopt;
}

struct Call {
  TraceExport which;
  const unsigned char* bytes = nullptr;
  int length = 0;
  unsigned char* reply = nullptr;
  int capacity = 0;
  unsigned int* replyLength = nullptr;
};

std::vector<uint8_t> Recorded(const unsigned char* bytes, long long count) {
  if (!bytes || count <= 0) return {};
  const std::size_t n = count < static_cast<long long>(kMaxRecordedBytes) ? static_cast<std::size_t>(count) : kMaxRecordedBytes;
  return std::vector<uint8_t>(bytes, bytes + n);
}

int64_t UnixMicros() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<int64_t>((ticks - 116444736000000000ull) / 10);
}

void WriteRequest(Shared& s, uint64_t call, const Call& c) noexcept {
  if (s.trace == INVALID_HANDLE_VALUE || s.stopped) return;
  try {
    printerfile::TraceRequest request;
    request.call = call;
    request.time = UnixMicros();
    request.pid = GetCurrentProcessId();
    request.exportName = c.which;
    request.sent = Recorded(c.bytes, c.length);
    request.length = c.length;
    request.capacity = c.capacity;
    Write(s, request);
  } catch (...) {
  }
}

void WriteReply(Shared& s, uint64_t call, const Call& c, int result, uint64_t micros,
                std::optional<NoComponent> notForwarded) noexcept {
  if (s.trace == INVALID_HANDLE_VALUE || s.stopped) return;
  try {
    printerfile::TraceReply reply;
    reply.call = call;
    reply.exportName = c.which;
    reply.result = result;
    reply.micros = micros;
    reply.notForwarded = notForwarded;
    if (c.replyLength) {
      reply.replyLength = *c.replyLength;
      const long long shown = c.capacity < 0 ? 0 : reply.replyLength < static_cast<unsigned>(c.capacity) ? reply.replyLength : c.capacity;
      reply.received = Recorded(c.reply, shown);
    }
    Write(s, reply);
  } catch (...) {
  }
}

int Forward(const Call& c) {
  void* const fn = g_exports[static_cast<int>(c.which)];
  switch (c.which) {
    case TraceExport::kOpenUSBPort: return CallOpenUSBPort(fn);
    case TraceExport::kUsbPrinterGetCmd:
      return CallUsbPrinterGetCmd(fn, c.bytes, c.length, c.reply, c.capacity, c.replyLength);
    case TraceExport::kUsbPrinterSetCmd: return CallUsbPrinterSetCmd(fn, c.bytes, c.length);
    case TraceExport::kPrinterWriteUsb: return CallPrinterWriteUsb(fn, c.bytes, c.length);
  }
  return 0;
}

// Whether the program's transaction ends with this call: nothing follows it but the free.
bool EndsTransaction(const Call& c, int result) {
  switch (c.which) {
    case TraceExport::kOpenUSBPort: return (result & 0xFF) != 1;
    case TraceExport::kUsbPrinterSetCmd: {
      const ControlCommand write = EncodeControl(CommandId::CMD_WRITE_PARAMS);
      return !(c.bytes && c.length == static_cast<int>(write.size()) && std::memcmp(c.bytes, write.data(), write.size()) == 0);
    }
    default: return true;
  }
}

// Every export: recorded, passed on, recorded. A call that comes back into the recorder
// while another is passed on (from the real component, or another thread), and a call
// that cannot be passed on, are answered as by a port that is not ready: 0, and no reply.
int Pass(const Call& c) {
  Shared* s = TheShared();
  if (!s || !TakeGuard(*s)) return 0;
  Start(*s);
  if (!g_selfHeld) {
    HMODULE self = nullptr;
    g_selfHeld = GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&g_self), &self);
  }
  std::optional<NoComponent> why;
  try {
    why = Bind(*s, c.which);
  } catch (...) {
    why = NoComponent::kLoadFailed;
  }
  if (!why && !g_exports[static_cast<int>(c.which)]) why = NoComponent::kExportMissing;
  const uint64_t call = s->nextCall++;
  WriteRequest(*s, call, c);
  int result = 0;
  LARGE_INTEGER start = {}, end = {}, frequency = {};
  QueryPerformanceCounter(&start);
  if (!why) result = Forward(c);
  QueryPerformanceCounter(&end);
  QueryPerformanceFrequency(&frequency);
  const uint64_t micros = frequency.QuadPart > 0
                              ? static_cast<uint64_t>((end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart)
                              : 0;
  WriteReply(*s, call, c, result, micros, why);
  if (why || EndsTransaction(c, result)) Unbind();
  else if (g_real) NoteIdle();
  InterlockedExchange(&s->busy, 0);
  return result;
}

}  // namespace
}  // namespace velmo::recorder

using velmo::printerfile::TraceExport;
using velmo::recorder::Call;
using velmo::recorder::Pass;

extern "C" {

__declspec(dllexport) int VELMO_PORT_CALL OpenUSBPort(void) { return Pass(Call{TraceExport::kOpenUSBPort}); }

__declspec(dllexport) int VELMO_PORT_CALL UsbPrinterGetCmd(const unsigned char* command, int length,
                                                           unsigned char* reply, int capacity,
                                                           unsigned int* replyLength) {
  return Pass(Call{TraceExport::kUsbPrinterGetCmd, command, length, reply, capacity, replyLength});
}

__declspec(dllexport) int VELMO_PORT_CALL UsbPrinterSetCmd(const unsigned char* command, int length) {
  return Pass(Call{TraceExport::kUsbPrinterSetCmd, command, length});
}

__declspec(dllexport) int VELMO_PORT_CALL PrinterWriteUsb(const unsigned char* data, int length) {
  return Pass(Call{TraceExport::kPrinterWriteUsb, data, length});
}

// The recorder's mark: packaging refuses a DLL that has it, and no recorder loads one.
__declspec(dllexport) int VelmoPortRecorder(void) { return 1; }

}  // extern "C"

// The C++ runtime linked into the DLL takes an emergency pool for exceptions at every load
// and never gives it back; the program loads the recorder for every transaction.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) velmo::recorder::g_self = instance;
  if (reason == DLL_PROCESS_DETACH) __gnu_cxx::__freeres();
  return TRUE;
}
