#include "launcher/dll_search_win32.h"

#include <windows.h>

namespace velmo::launcher {

void LoadDllsFromSystemFolderOnly() {
  // Looked up at run time: an older system without the call must still start the installer,
  // and a program that imported it would not even start there.
  using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return;
  FARPROC found = GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (found == nullptr) return;
  auto call = reinterpret_cast<SetDefaultDllDirectoriesCall>(reinterpret_cast<void (*)()>(found));
  call(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace velmo::launcher
