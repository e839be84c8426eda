#include <vector>

#include "config/texts.h"
#include "config/utf.h"
#include "config/win32_edges.h"
#include "link/wide.h"
#include "printerdata/format.h"

namespace velmo::config {

namespace {

// No settings file or dump comes near this; a larger file is not one.
constexpr LONGLONG kMaxFileBytes = 16 * 1024 * 1024;

std::u16string Reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return texts::kFileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return texts::kAccessDenied;
    default:
      return texts::kSystemError + Decimal(error);
  }
}

}  // namespace

bool Win32Files::Read(const std::u16string& path, std::string& bytes, std::u16string& why) {
  HANDLE file = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = Reason(::GetLastError());
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = ::GetFileSizeEx(file, &size) != 0;
  if (ok && size.QuadPart > kMaxFileBytes) {
    ::CloseHandle(file);
    why = texts::kFileTooLarge;
    return false;
  }
  std::string read(ok ? static_cast<std::size_t>(size.QuadPart) : 0, '\0');
  for (std::size_t at = 0; ok && at < read.size();) {
    DWORD n = 0;
    ok = ::ReadFile(file, &read[at], static_cast<DWORD>(read.size() - at), &n, nullptr) != 0 && n > 0;
    at += n;
  }
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (!ok) {
    why = Reason(error);
    return false;
  }
  bytes = std::move(read);
  return true;
}

bool Win32Files::CanWrite(const std::u16string& path, std::u16string& why) {
  const std::wstring target = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      why = texts::kIsFolder;
      return false;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      why = texts::kReadOnlyFile;
      return false;
    }
    return true;
  }
  const DWORD error = ::GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) {
    why = error == ERROR_PATH_NOT_FOUND ? std::u16string(texts::kNoSuchFolder) : Reason(error);
    return false;
  }
  // No such file: its folder must exist (the current folder for a bare name).
  std::vector<wchar_t> full(32768);
  wchar_t* name = nullptr;
  const DWORD length = ::GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
  if (length == 0 || length >= full.size()) {
    why = Reason(::GetLastError());
    return false;
  }
  if (name) *name = L'\0';
  const DWORD folder = ::GetFileAttributesW(full.data());
  if (folder == INVALID_FILE_ATTRIBUTES || !(folder & FILE_ATTRIBUTE_DIRECTORY)) {
    why = texts::kNoSuchFolder;
    return false;
  }
  return true;
}

bool Win32Files::Write(const std::u16string& path, const std::string& bytes, std::u16string& why) {
  // Beside the target, then moved over it: a reader never sees half a file, and a failed
  // write leaves an older file as it was.
  const std::wstring target = Wide(path);
  const std::wstring partial = target + L".part";
  HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = Reason(::GetLastError());
    return false;
  }
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    DWORD n = 0;
    ok = ::WriteFile(file, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &n, nullptr) != 0 && n > 0;
    at += n;
  }
  ok = ok && ::FlushFileBuffers(file) != 0;
  DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (ok && !::MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = ::GetLastError();
  }
  if (!ok) {
    ::DeleteFileW(partial.c_str());
    why = Reason(error);
    return false;
  }
  return true;
}

}  // namespace velmo::config
