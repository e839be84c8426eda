#pragma once
// What the Windows tests read off a window, and the text conversions they need: a window's
// rectangle in its parent's client area, its text and class name, and UTF-8 <-> UTF-16.
// Header only, so that the golden dumps' hook library takes it as well as the tests.
// (ui_driver's Text asks a window of another process by WM_GETTEXT; TextOf reads the
// window's text as GetWindowTextW gives it, for a window of this process.)

#include <windows.h>
#include <sddl.h>

#include <string>

namespace velmo::probe {

inline std::wstring Utf16(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

inline std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
  }
  return out;
}

// The window's whole text.
inline std::wstring TextOf(HWND hwnd) {
  const int length = ::GetWindowTextLengthW(hwnd);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = ::GetWindowTextW(hwnd, &text[0], length + 1);
  text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
  return text;
}

inline std::wstring ClassOf(HWND hwnd) {
  wchar_t name[256] = {};
  const int n = ::GetClassNameW(hwnd, name, 256);
  return std::wstring(name, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The window's rectangle in the client coordinates of `parent`.
inline RECT RectIn(HWND hwnd, HWND parent) {
  RECT rect{};
  ::GetWindowRect(hwnd, &rect);
  ::MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// A named mutex made with the security of a descriptor string (the default one when null),
// as another program or another user would hold it; null when it could not be made.
inline HANDLE MakeMutex(const wchar_t* name, const wchar_t* security) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (security && !::ConvertStringSecurityDescriptorToSecurityDescriptorW(security, SDDL_REVISION_1, &descriptor, nullptr))
    return nullptr;
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  HANDLE mutex = ::CreateMutexW(security ? &attributes : nullptr, FALSE, name);
  if (descriptor) ::LocalFree(descriptor);
  return mutex;
}

// The access list of the named mutex as a security descriptor string ("D:..."), or empty
// when it cannot be opened to read it.
inline std::wstring MutexSecurity(const wchar_t* name) {
  HANDLE mutex = ::OpenMutexW(READ_CONTROL, FALSE, name);
  if (!mutex) return std::wstring();
  std::wstring text;
  DWORD size = 0;
  ::GetKernelObjectSecurity(mutex, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::string buffer(size, '\0');
  wchar_t* sddl = nullptr;
  if (size && ::GetKernelObjectSecurity(mutex, DACL_SECURITY_INFORMATION, buffer.data(), size, &size) &&
      ::ConvertSecurityDescriptorToStringSecurityDescriptorW(buffer.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                            &sddl, nullptr)) {
    text = sddl;
    ::LocalFree(sddl);
  }
  ::CloseHandle(mutex);
  return text;
}

}  // namespace velmo::probe
