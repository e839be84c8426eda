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

// The system's own text of an error, in the user's language, on one line.
std::u16string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                   nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string said = n && text ? FromWide(std::wstring(text, n)) : std::u16string();
  if (text) ::LocalFree(text);
  while (!said.empty() && (said.back() == u' ' || said.back() == u'\r' || said.back() == u'\n')) said.pop_back();
  return said;
}

// What an error of the system means for the user's file: the errors a user meets with a
// file in the user's words; any other with its number and the system's text.
std::u16string Reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return texts::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
      return texts::kPathNotFound;
    case ERROR_ACCESS_DENIED:
      return texts::kAccessDenied;
    case ERROR_WRITE_PROTECT:
      return texts::kWriteProtected;
    case ERROR_NOT_READY:
      return texts::kNotReady;
    case ERROR_SHARING_VIOLATION:
      return texts::kInUse;
    case ERROR_LOCK_VIOLATION:
      return texts::kLocked;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return texts::kDiskFull;
    case ERROR_BAD_NETPATH:
      return texts::kNetworkPathNotFound;
    case ERROR_BAD_NET_NAME:
      return texts::kNetworkNameNotFound;
    case ERROR_BAD_DEV_TYPE:
    case ERROR_INVALID_NAME:
      return texts::kNotAFileName;
    case ERROR_FILENAME_EXCED_RANGE:
      return texts::kNameTooLong;
    case ERROR_DIRECTORY:
      return texts::kIsFolder;
    default: {
      const std::u16string said = SystemText(error);
      return texts::kSystemError + Decimal(error) + (said.empty() ? u"" : u"：" + ShownText(said));
    }
  }
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// An error met with `path`: a folder where a file was wanted says so (the system says
// "access denied").
std::u16string ReasonFor(DWORD error, const std::wstring& path) {
  if (error == ERROR_ACCESS_DENIED && IsFolder(path)) return texts::kIsFolder;
  return Reason(error);
}

// The temporary file beside the target, under a name new for this run and created here
// exclusively: no file of the user's is ever opened, overwritten or removed through it.
// Its handle, open for writing (deleted when closed, for `probe`), or INVALID_HANDLE_VALUE
// with the error.
HANDLE CreateBeside(const std::wstring& target, bool probe, std::wstring& name, DWORD& error) {
  static unsigned made = 0;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (probe ? FILE_FLAG_DELETE_ON_CLOSE : 0);
  error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made) + L".part";
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, flags, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = ::GetLastError();
    // Taken by something else (a file, a folder): another name. Anything else is the answer.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && !(error == ERROR_ACCESS_DENIED && IsFolder(name))) {
      break;
    }
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool Win32Files::Read(const std::u16string& path, std::string& bytes, std::u16string& why) {
  const std::wstring source = Wide(path);
  HANDLE file = ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    why = ReasonFor(::GetLastError(), source);
    return false;
  }
  // A device or a pipe is no settings file, and reading it might wait for ever.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    why = texts::kNotAFile;
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = ::GetFileSizeEx(file, &size) != 0;
  if (ok && size.QuadPart > kMaxFileBytes) {
    ::CloseHandle(file);
    why = texts::kFileTooLarge + Decimal(kMaxFileBytes / (1024 * 1024)) + texts::kFileTooLargeEnd;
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
    // The file as Write will replace it: opened (never changed) with the access the move
    // needs, so that a file another program holds, or one the user may not replace, is
    // found now.
    HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      why = ReasonFor(::GetLastError(), target);
      return false;
    }
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    if (type != FILE_TYPE_DISK) {
      why = texts::kNotAFile;
      return false;
    }
  } else {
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
  }
  // The temporary file Write makes beside it can be made there: made, and gone on closing.
  std::wstring probe;
  DWORD error = 0;
  HANDLE file = CreateBeside(target, true, probe, error);
  if (file == INVALID_HANDLE_VALUE) {
    why = Reason(error);
    return false;
  }
  ::CloseHandle(file);
  return true;
}

bool Win32Files::Write(const std::u16string& path, const std::string& bytes, std::u16string& why) {
  // Beside the target, then moved over it: a reader never sees half a file, and a failed
  // write leaves an older file as it was. The temporary file is the tool's own.
  const std::wstring target = Wide(path);
  std::wstring partial;
  DWORD error = 0;
  HANDLE file = CreateBeside(target, false, partial, error);
  if (file == INVALID_HANDLE_VALUE) {
    why = Reason(error);
    return false;
  }
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    DWORD n = 0;
    ok = ::WriteFile(file, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &n, nullptr) != 0 && n > 0;
    at += n;
  }
  ok = ok && ::FlushFileBuffers(file) != 0;
  error = ::GetLastError();
  ::CloseHandle(file);
  if (ok && !::MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    error = ::GetLastError();
  }
  if (!ok) {
    ::DeleteFileW(partial.c_str());
    why = ReasonFor(error, target);
    return false;
  }
  return true;
}

}  // namespace velmo::config
