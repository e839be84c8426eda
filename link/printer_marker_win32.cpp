#include "link/printer_marker.h"

#include <sddl.h>

namespace velmo {

namespace {

const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Opened, or there but closed to this user: held either way.
bool Exists(const char16_t* name) {
  HANDLE marker = ::OpenMutexW(SYNCHRONIZE, FALSE, Wide(name));
  if (marker) {
    ::CloseHandle(marker);
    return true;
  }
  return ::GetLastError() == ERROR_ACCESS_DENIED;
}

}  // namespace

MarkerTake TakeMarker(const char16_t* globalName, const char16_t* localName) {
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kMarkerSecurity, SDDL_REVISION_1, &security, nullptr))
    security = nullptr;  // then the default security: this user's programs still see it
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), security, FALSE};
  // Only SYNCHRONIZE is asked for, so that opening a marker that another user made, which
  // grants this user no more, succeeds as "already there".
  HANDLE global = ::CreateMutexExW(&attributes, Wide(globalName), 0, SYNCHRONIZE);
  const DWORD made = ::GetLastError();
  if (security) ::LocalFree(security);
  if (global) return {global, made == ERROR_ALREADY_EXISTS || Exists(localName)};
  if (made == ERROR_ACCESS_DENIED) return {nullptr, true};
  HANDLE local = ::CreateMutexW(nullptr, FALSE, Wide(localName));
  const DWORD madeLocal = ::GetLastError();
  if (local) return {local, madeLocal == ERROR_ALREADY_EXISTS};
  return {nullptr, madeLocal == ERROR_ACCESS_DENIED};
}

bool MarkerExists(const char16_t* globalName, const char16_t* localName) {
  return Exists(globalName) || Exists(localName);
}

}  // namespace velmo
