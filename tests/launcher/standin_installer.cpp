// Stands in for a driver installer: leaves a marker file beside itself, named after itself
// with ".started" added, holding the show state it was asked for and the folder it was
// started in, and ends.
#include <windows.h>

#include <string>

int main() {
  std::wstring self(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, &self[0], 32768);
  if (length == 0 || length >= 32768) return 1;
  self.resize(length);
  const std::wstring marker = self + L".started";

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  std::wstring current(32768, L'\0');
  current.resize(GetCurrentDirectoryW(32768, &current[0]));
  // "show <state, or - when none was given>" on the first line, the current folder on the second.
  const std::wstring text =
      L"show " +
      (startup.dwFlags & STARTF_USESHOWWINDOW ? std::to_wstring(startup.wShowWindow) : L"-") +
      L"\n" + current;

  // Written under another name and renamed, so the test never reads half a marker.
  const std::wstring partial = marker + L".part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written,
            nullptr);
  CloseHandle(file);
  return MoveFileExW(partial.c_str(), marker.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
