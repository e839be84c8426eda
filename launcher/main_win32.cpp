// DriverLaunch: starts the printer-driver installer that fits the machine, with
// administrator rights, from the VelmoPrinterInstall folder beside itself. It has no window
// of its own; a failure is told in one message box. The exit code is always 0.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "launcher/launch_decisions.h"

#if defined(__i386__) || defined(_M_IX86)
// The installer start record has this size on 32-bit Windows; a header that packs it
// differently would make the shell refuse every start.
static_assert(sizeof(SHELLEXECUTEINFOA) == 60, "SHELLEXECUTEINFOA must be 60 bytes on x86");
#endif

namespace {

using namespace velmo::launcher;

// The launcher's own path, in the ANSI code page.
char g_module_path[kModulePathCapacity];

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

// The launcher runs elevated from wherever it was unpacked, often a downloads folder full
// of other files: from here on, DLLs are taken from the system folder only, so none
// placed beside the launcher is loaded with administrator rights. Looked up at run time,
// because a system without this call must still start the installer.
void LoadDllsFromSystemFolderOnly() {
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  FARPROC found = GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (found == nullptr) return;
  auto call = reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(found));
  call(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void ShowHint(const char* message) { MessageBoxA(nullptr, message, kHintTitle, MB_OK); }

}  // namespace

int main() {
  LoadDllsFromSystemFolderOnly();

  const DWORD reported = GetModuleFileNameA(nullptr, g_module_path, sizeof g_module_path);
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);

  const std::string_view path(g_module_path, strnlen(g_module_path, sizeof g_module_path));
  const LaunchPlan plan =
      PlanLaunch(path, reported, IsAnsiLeadByte, system.wProcessorArchitecture);
  if (!plan.start) {
    ShowHint(plan.message);
    return 0;
  }

  SHELLEXECUTEINFOA start;
  std::memset(&start, 0, sizeof start);
  start.cbSize = sizeof start;
  start.fMask = 0;  // no process handle: the launcher does not wait for the installer
  start.lpVerb = kVerb;
  start.lpFile = plan.installer.c_str();
  start.nShow = SW_HIDE;
  if (!ShellExecuteExA(&start)) ShowHint(MessageFor(GetLastError()));
  return 0;
}
