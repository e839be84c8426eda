#pragma once
// One running monitor per program file. Two monitors started from the same file would
// interleave their transactions on a printer that keeps the selected group between
// transactions, and one would show or save another group's parameters. So the first
// start claims the program file's full path; a later start of the same file brings the
// running monitor's window to the front and ends before it makes any transaction.
// Copies of the program in other folders are other files and run side by side.
//
// Every running monitor, whatever its folder, also holds the machine-wide marker
// kMonitorMarkerName (core/monitor_marker.h: a mutex that nothing waits on), so that the
// companion tool sees that a monitor runs and refuses to run beside it. The monitor, once
// it holds its marker, looks for the tool's (kToolMarkerName) and stays away from the
// printer while a tool runs.

#include <windows.h>

#include <string>

#include "core/monitor_marker.h"

namespace velmo {

// The name of the claim on a program file: the same for every spelling of one full path
// (letter case), different for different paths. In the session's namespace: a machine-wide
// file mapping needs a privilege that a clerk lacks.
std::wstring ProgramClaimName(const std::wstring& fullPath);

// A VelmoPrinterConfig runs on this machine: its marker exists, under either name.
bool CompanionToolRuns();

class InstanceClaim {
 public:
  InstanceClaim() = default;
  ~InstanceClaim() { Release(); }
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;

  // Claims this process's program file (a named mapping that holds the holder's process
  // ID) and takes the machine-wide marker. False when another process holds the claim: its
  // frontmost window, if it shows one, has been brought to the front. When the system
  // refuses to make the claim at all, the program runs as it would without one (true),
  // with the marker.
  bool Acquire();
  // Gives the claim and the marker up; a new start of the same file then runs.
  void Release();

 private:
  HANDLE claim_ = nullptr;
  HANDLE marker_ = nullptr;
};

}  // namespace velmo
