// A port component that must never be loaded: put where a load by bare name would find it,
// it marks its load in the file VELMO_RECORDER_CANARY names.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  wchar_t mark[MAX_PATH];
  const DWORD n = GetEnvironmentVariableW(L"VELMO_RECORDER_CANARY", mark, MAX_PATH);
  if (reason == DLL_PROCESS_ATTACH && n > 0 && n < MAX_PATH) {
    CloseHandle(CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  return TRUE;
}

extern "C" __declspec(dllexport) int OpenUSBPort(void) { return 1; }
