// DriverLaunch runs elevated from wherever it was unpacked, often a downloads folder full of
// other files: DLLs it loads later come from the system folder only.
#pragma once

namespace velmo::launcher {

// From here on, DLLs loaded by name come from the system folder only, so none placed beside
// the program is loaded with its rights. Does nothing on a system without the call.
void LoadDllsFromSystemFolderOnly();

}  // namespace velmo::launcher
