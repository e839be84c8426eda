// VelmoPrinterConfig: the companion console tool of the Velmo printer (dump a printer's
// description and settings, apply settings from a file, show the status, restore the
// factory defaults). Its commands are portable (tool.h); the Windows program gives them its
// parts of the system: the console, the files, the markers and the ANSI code page.
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "config/cli.h"
#include "config/outcomes.h"
#include "config/texts.h"
#include "config/tool.h"
#include "config/utf.h"
#include "core/monitor_marker.h"
#include "link/library_search.h"
#include "link/port_loader.h"
#include "link/printer_marker.h"
#include "link/wide.h"
#include "printerdata/format.h"

namespace velmo::config {

namespace {

// The standard output or error: WriteConsoleW on a console, UTF-8 bytes when redirected to
// a file or a pipe.
void WriteStd(DWORD which, const std::u16string& text) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16 whatever its code page; in pieces, as older consoles refuse
    // very long writes.
    constexpr std::size_t kPiece = 8192;
    for (std::size_t at = 0; at < text.size();) {
      std::size_t n = std::min(kPiece, text.size() - at);
      // Never split a surrogate pair.
      if (n < text.size() - at && text[at + n - 1] >= 0xD800 && text[at + n - 1] <= 0xDBFF) --n;
      DWORD written = 0;
      if (!::WriteConsoleW(handle, text.data() + at, static_cast<DWORD>(n), &written, nullptr) || written == 0) return;
      at += written;
    }
    return;
  }
  // Redirected: UTF-8, whatever the ANSI code page, so that the labels survive.
  const std::string bytes = ToUtf8(text);
  for (std::size_t at = 0; at < bytes.size();) {
    DWORD written = 0;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
    if (!::WriteFile(handle, bytes.data() + at, n, &written, nullptr) || written == 0) return;
    at += written;
  }
}

class Win32Console : public Console {
 public:
  void Out(const std::u16string& text) override { WriteStd(STD_OUTPUT_HANDLE, text); }
  void Err(const std::u16string& text) override { WriteStd(STD_ERROR_HANDLE, text); }
};

class Win32Files : public FileStore {
 public:
  bool Read(const std::u16string& path, std::string& bytes, std::u16string& why) override;
  bool Write(const std::u16string& path, const std::string& bytes, std::u16string& why) override;
  bool CanWrite(const std::u16string& path, std::u16string& why) override;
  bool TakeFolder(const std::u16string& path, std::u16string& why) override;
};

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

// The errors of the system a user meets with a file, in the user's words.
constexpr struct {
  DWORD error;
  const char16_t* why;
} kReasons[] = {
    {ERROR_FILE_NOT_FOUND, u"文件不存在"},
    {ERROR_PATH_NOT_FOUND, u"路径中的文件夹不存在"},
    {ERROR_ACCESS_DENIED, u"没有访问权限"},
    {ERROR_WRITE_PROTECT, u"磁盘有写保护"},
    {ERROR_NOT_READY, u"设备未就绪（例如驱动器中没有磁盘）"},
    {ERROR_SHARING_VIOLATION, u"文件正被另一个程序使用"},
    {ERROR_LOCK_VIOLATION, u"文件的一部分被另一个程序锁定"},
    {ERROR_HANDLE_DISK_FULL, u"磁盘空间不足"},
    {ERROR_DISK_FULL, u"磁盘空间不足"},
    {ERROR_BAD_NETPATH, u"找不到网络路径"},
    {ERROR_BAD_NET_NAME, u"找不到网络名"},
    {ERROR_BAD_DEV_TYPE, u"这个名字不是文件：它是一个设备，或含有文件名中不允许的字符"},
    {ERROR_INVALID_NAME, u"这个名字不是文件：它是一个设备，或含有文件名中不允许的字符"},
    {ERROR_FILENAME_EXCED_RANGE, u"文件名或路径太长"},
    {ERROR_DIRECTORY, texts::kIsFolder},
};

// What an error of the system means for the user's file; any other error than those above
// with its number and the system's text.
std::u16string Reason(DWORD error) {
  for (const auto& known : kReasons) {
    if (known.error == error) return known.why;
  }
  const std::u16string said = SystemText(error);
  return texts::kSystemError + Decimal(error) + (said.empty() ? u"" : u"：" + ShownText(said));
}

// The reason why a file cannot be read or written: false, for the caller's return.
bool Fail(std::u16string& why, std::u16string reason) {
  why = std::move(reason);
  return false;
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

bool Win32Files::Read(const std::u16string& path, std::string& bytes, std::u16string& why) {
  const std::wstring source = Wide(path);
  HANDLE file = ::CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(why, ReasonFor(::GetLastError(), source));
  const std::unique_ptr<void, decltype(&::CloseHandle)> closed(file, &::CloseHandle);
  // A device or a pipe is no settings file, and reading it might wait for ever.
  if (::GetFileType(file) != FILE_TYPE_DISK) return Fail(why, texts::kNotAFile);
  LARGE_INTEGER size{};
  bool ok = ::GetFileSizeEx(file, &size) != 0;
  if (ok && size.QuadPart > kMaxFileBytes) {
    return Fail(why, Fill(texts::kFileTooLarge, {Decimal(kMaxFileBytes / (1024 * 1024))}));
  }
  std::string read(ok ? static_cast<std::size_t>(size.QuadPart) : 0, '\0');
  for (std::size_t at = 0; ok && at < read.size();) {
    DWORD n = 0;
    ok = ::ReadFile(file, &read[at], static_cast<DWORD>(read.size() - at), &n, nullptr) != 0 && n > 0;
    at += n;
  }
  if (!ok) return Fail(why, Reason(::GetLastError()));
  bytes = std::move(read);
  return true;
}

bool Win32Files::CanWrite(const std::u16string& path, std::u16string& why) {
  const std::wstring target = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Fail(why, texts::kIsFolder);
    if (attributes & FILE_ATTRIBUTE_READONLY) return Fail(why, texts::kReadOnlyFile);
    // The file as Write will replace it: opened (never changed) with the access the move
    // needs, so that a file another program holds, or one the user may not replace, is
    // found now.
    HANDLE file = ::CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(why, ReasonFor(::GetLastError(), target));
    const DWORD type = ::GetFileType(file);
    ::CloseHandle(file);
    if (type != FILE_TYPE_DISK) return Fail(why, texts::kNotAFile);
  } else {
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) return Fail(why, texts::kNoSuchFolder);
    if (error != ERROR_FILE_NOT_FOUND) return Fail(why, Reason(error));
    // No such file: its folder must exist (the current folder for a bare name).
    std::vector<wchar_t> full(32768);
    wchar_t* name = nullptr;
    const DWORD length = ::GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), &name);
    if (length == 0 || length >= full.size()) return Fail(why, Reason(::GetLastError()));
    if (name) *name = L'\0';
    if (!IsFolder(full.data())) return Fail(why, texts::kNoSuchFolder);
  }
  // The temporary file Write makes beside it can be made there: made, and gone on closing.
  std::wstring probe;
  DWORD error = 0;
  HANDLE file = CreateBeside(target, true, probe, error);
  if (file == INVALID_HANDLE_VALUE) return Fail(why, Reason(error));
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
  if (file == INVALID_HANDLE_VALUE) return Fail(why, Reason(error));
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
  if (!ok) ::DeleteFileW(partial.c_str());
  return ok || Fail(why, ReasonFor(error, target));
}

bool Win32Files::TakeFolder(const std::u16string& path, std::u16string& why) {
  const std::wstring folder = Wide(path);
  if (::CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_PATH_NOT_FOUND) return Fail(why, texts::kNoSuchFolder);
  if (error != ERROR_ALREADY_EXISTS) return Fail(why, Reason(error));
  if (!IsFolder(folder)) return Fail(why, texts::kNotAFolder);
  // An existing folder only when nothing is in it: no file of the user's is ever replaced.
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return Fail(why, Reason(::GetLastError()));
  bool empty = true;
  do {
    const std::wstring name = found.cFileName;
    empty = name == L"." || name == L"..";
  } while (empty && ::FindNextFileW(search, &found));
  ::FindClose(search);
  if (!empty) return Fail(why, texts::kFolderNotEmpty);
  // Writable: CanWrite's probe of a file inside it.
  return CanWrite(path + u"\\environment.json", why);
}

// Takes the tool's marker and looks for the monitor's.
PrinterHolder TakePrinter() {
  // The handle stays open until the process ends: the marker lasts as long as the command.
  const MarkerTake mine = TakeMarker(kToolMarkerName, kToolMarkerLocalName);
  if (MarkerExists(kMonitorMarkerName, kMonitorMarkerLocalName)) return PrinterHolder::kMonitor;
  return mine.heldByAnother ? PrinterHolder::kAnotherTool : PrinterHolder::kNobody;
}

}  // namespace

}  // namespace velmo::config

int wmain(int argc, wchar_t** argv) {
  // The port component by bare name, from the program's folder or the system's only, as
  // the monitor finds it; and no system error box, whatever fails to load.
  velmo::RestrictLibrarySearch();
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i], argv[i] + std::wcslen(argv[i]));

  velmo::config::Win32Console console;
  velmo::config::Win32Files files;
  try {
    std::unique_ptr<velmo::PortLoader> loader = velmo::MakeSystemPortLoader();
    velmo::config::ToolSystem system{*loader, console, files, velmo::config::TakePrinter,
                                     static_cast<int>(::GetACP()), velmo::config::FindSystemFacts};
    return velmo::config::RunTool(args, system);
  } catch (const std::exception&) {
    // Out of memory, in practice: said on the error output, never in a box.
    console.Err(std::u16string(velmo::config::texts::kOutOfMemory) + u"\r\n");
    return velmo::config::kExitNoPrinter;
  }
}
