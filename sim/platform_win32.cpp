#include <windows.h>

#include <cstdio>
#include <vector>

#include "sim/platform.h"

namespace velmo::sim {

std::wstring WidenUtf8(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
  return wide;
}

static std::string Narrow(const std::wstring& wide, UINT codePage) {
  if (wide.empty()) return std::string();
  const int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::optional<std::string> GetEnv(const char* name) {
  const std::wstring wideName = WidenUtf8(name);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), &value[0], size);
  value.resize(length);
  return Narrow(value, CP_UTF8);
}

std::string TempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  std::wstring folder(buffer, n);
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return Narrow(folder, CP_UTF8);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

bool MakeFolder(const std::string& path) {
  const std::wstring wide = WidenUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':') MakeFolder(path.substr(0, slash));
  return CreateDirectoryW(wide.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Plain kernel32 file calls: they are safe from DllMain, where the load and unload lines
// of the log are written.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  HANDLE file = CreateFileW(WidenUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  // Taken at its size in one piece: growing the text as it comes would copy it over and over
  // at every load of the component (a third of the load's time with a large profile). The
  // file may still change meanwhile, so the reading goes on to its end whatever the size said.
  LARGE_INTEGER size{};
  std::string text;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 30)) {
    text.reserve(static_cast<std::size_t>(size.QuadPart) + 1);
  }
  char buffer[65536];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0) text.append(buffer, n);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return text;
}

bool AppendingFile::Append(const std::string& path, const std::string& text) {
  if (file_ && path != path_) Close();
  if (!file_) {
    HANDLE file = CreateFileW(WidenUtf8(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    file_ = file;
    path_ = path;
  }
  DWORD written = 0;
  return WriteFile(static_cast<HANDLE>(file_), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

void AppendingFile::Close() {
  if (file_) CloseHandle(static_cast<HANDLE>(file_));
  file_ = nullptr;
  path_.clear();
}

bool StoreFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp" + std::to_string(GetCurrentProcessId());
  const std::wstring wideTemporary = WidenUtf8(temporary);
  HANDLE file = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  CloseHandle(file);
  if (!ok || !MoveFileExW(wideTemporary.c_str(), WidenUtf8(path).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileW(wideTemporary.c_str());
    return false;
  }
  return true;
}

void SleepMilliseconds(uint32_t ms) { Sleep(ms); }

int64_t MonotonicMicroseconds() {
  LARGE_INTEGER frequency{}, now{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  if (frequency.QuadPart <= 0) return 0;
  // In two parts, so that a counter of many days at a high frequency does not overflow.
  return now.QuadPart / frequency.QuadPart * 1000000 + now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

void WriteErrorOutput(const std::string& text) {
  // The host's own handle: the component's C runtime has a standard error of its own.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string Utf8ToCodePage(const std::string& utf8, int codePage) {
  // WideCharToMultiByte puts the code page's default character ('?') for what it cannot hold.
  return Narrow(WidenUtf8(utf8), static_cast<UINT>(codePage));
}

}  // namespace velmo::sim
