// DriverLaunch: starts the printer-driver installer that fits the machine, with
// administrator rights, from the VelmoPrinterInstall folder beside itself. It has no window
// of its own; a failure is told in one message box. The exit code is always 0.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "launcher/dll_search_win32.h"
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

void ShowHint(const char* message) { MessageBoxA(nullptr, message, kHintTitle, MB_OK); }

}  // namespace

int main() {
  // Before anything else: the shell loads DLLs by name while it starts the installer.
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
  start.lpFile = plan.installer;
  start.nShow = SW_HIDE;
  if (!ShellExecuteExA(&start)) ShowHint(MessageFor(GetLastError()));
  return 0;
}
