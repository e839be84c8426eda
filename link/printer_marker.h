#pragma once
// Windows only: the named markers by which the programs that talk to the printer see each
// other, across every session of the machine (the clerk's desktop and the SYSTEM service
// that a deployment tool runs in). Each marker is a mutex that nothing waits on or owns; it
// exists while its program runs. The names themselves are the core's (core/monitor_marker.h).

#include <windows.h>

namespace velmo {

// What taking a marker gave: the handle to keep until the program ends (nullptr when the
// system made none), and whether another process held the marker already.
struct MarkerTake {
  HANDLE handle;
  bool heldByAnother;
};

// Takes the marker under its machine-wide name, made so that every user may open it to
// look for it (SYNCHRONIZE), which a clerk's program and SYSTEM's both need. A marker this
// user may not open is held by another. Only when the machine-wide name fails otherwise
// (a system without the global namespace) is the session's name taken instead: the program
// never stops for the marker. Held by another also when an older version, which knows only
// the session's name, holds that one.
MarkerTake TakeMarker(const char16_t* globalName, const char16_t* localName);

// The marker exists under either name, or exists but belongs to someone this user may not
// open.
bool MarkerExists(const char16_t* globalName, const char16_t* localName);

// The security the machine-wide markers are made with, as a security descriptor string:
// everyone may wait on them and nothing more.
inline constexpr wchar_t kMarkerSecurity[] = L"D:(A;;0x100000;;;WD)";

}  // namespace velmo
