// report's facts of the system: Windows' version and bitness, and the port component the
// tool would load, found by the loader's rules and read as a file, never loaded. The file
// is whatever lies under the component's name: read up to a bound, its headers checked by
// the bounds-checked reader (link/pe_file.h).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/texts.h"
#include "config/tool.h"
#include "link/pe_file.h"
#include "link/port_loader.h"
#include "link/wide.h"

namespace velmo::config {

namespace {

// No port component comes near this; a larger file is described, not read.
constexpr LONGLONG kMaxComponentBytes = 64 * 1024 * 1024;

std::wstring FolderOf(std::wstring path) { return path.substr(0, path.find_last_of(L'\\')); }

// With the search restricted (RestrictLibrarySearch), a bare name is looked for in the
// program's own folder, then in the system folder (for a 32-bit program on 64-bit Windows,
// the system redirects that to its 32-bit folder, as it does the loader's search).
std::wstring ComponentPath() {
  std::vector<wchar_t> own(32768), system(MAX_PATH);
  const DWORD ownLength = ::GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
  const UINT systemLength = ::GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size()));
  const std::wstring name = std::wstring(L"\\") + Wide(kPortComponentName);
  for (const std::wstring& folder : {ownLength > 0 && ownLength < own.size() ? FolderOf(own.data()) : std::wstring(),
                                     systemLength > 0 && systemLength < system.size() ? std::wstring(system.data())
                                                                                      : std::wstring()}) {
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW((folder + name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return folder + name;
  }
  return {};
}

std::string Hex(const std::vector<UCHAR>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const UCHAR b : bytes) hex += {kDigits[b >> 4], kDigits[b & 15]};
  return hex;
}

// SHA-256 by the system's own provider; empty when it fails.
std::string Sha256(const std::string& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::vector<UCHAR> digest(32);
  bool ok = BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
            BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  for (std::size_t at = 0; ok && at < bytes.size(); at += 1u << 20) {
    const ULONG n = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, 1u << 20));
    ok = BCRYPT_SUCCESS(::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)), n, 0));
  }
  ok = ok && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash) ::BCryptDestroyHash(hash);
  if (algorithm) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok ? Hex(digest) : std::string();
}

// "1.2.3.4" from the file's version resource; empty without one.
std::u16string FileVersion(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (size == 0 || !::GetFileVersionInfoW(path.c_str(), 0, size, block.data()) ||
      !::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
    return {};
  }
  const DWORD parts[] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                         HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
  std::wstring text;
  for (const DWORD part : parts) text += (text.empty() ? L"" : L".") + std::to_wstring(part);
  return FromWide(text);
}

// The file's bytes, up to the bound; false with why not.
bool ReadWhole(const std::wstring& path, std::string& bytes, uint64_t& size, std::u16string& why) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  LARGE_INTEGER length{};
  bool ok = file != INVALID_HANDLE_VALUE && ::GetFileSizeEx(file, &length);
  const DWORD error = ::GetLastError();
  size = ok ? static_cast<uint64_t>(length.QuadPart) : 0;
  if (ok && length.QuadPart > kMaxComponentBytes) why = texts::kComponentTooLarge;
  bytes.assign(ok && why.empty() ? static_cast<std::size_t>(length.QuadPart) : 0, '\0');
  for (std::size_t at = 0; ok && at < bytes.size();) {
    DWORD n = 0;
    ok = ::ReadFile(file, &bytes[at], static_cast<DWORD>(bytes.size() - at), &n, nullptr) && n > 0;
    at += n;
  }
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (!ok && why.empty()) why = texts::kSystemError + FromWide(std::to_wstring(error));
  return ok && why.empty();
}

ComponentFile Component() {
  ComponentFile component;
  const std::wstring path = ComponentPath();
  if (path.empty()) {
    component.why = texts::kNoComponentFile;
    return component;
  }
  component.path = FromWide(path);
  std::string bytes;
  if (!ReadWhole(path, bytes, component.size, component.why)) return component;
  component.fileVersion = FileVersion(path);
  component.sha256 = Sha256(bytes);
  const auto dll = ReadPeDll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kRecorderExport);
  if (dll) component.machine = dll->machine;
  component.recorder = dll && dll->exportsName;
  return component;
}

}  // namespace

SystemFacts FindSystemFacts() {
  SystemFacts facts;
  // RtlGetVersion tells the version the system is; GetVersionEx, the one the manifest lets
  // the program see.
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFn>(
                                      reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")))
                                : nullptr;
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (getVersion && getVersion(&version) == 0) {
    facts.windowsVersion = FromWide(std::to_wstring(version.dwMajorVersion) + L"." +
                                    std::to_wstring(version.dwMinorVersion) + L"." +
                                    std::to_wstring(version.dwBuildNumber));
  }
  BOOL wow64 = FALSE;
  facts.wow64 = ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
  facts.windowsBits = sizeof(void*) == 8 || facts.wow64 ? 64 : 32;
  facts.component = Component();
  return facts;
}

}  // namespace velmo::config
