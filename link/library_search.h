#pragma once
// Windows only: where a library loaded by bare name (the port component) is looked for.

namespace velmo {

// Restricts the search for libraries loaded by bare name to the safe default folders: the
// program's own folder, the system folder and folders added on purpose. The current
// folder and PATH are left out, so a port component planted in the working folder is
// never loaded. Called at start-up, before any library is loaded, by every program that
// loads the port component.
void RestrictLibrarySearch();

}  // namespace velmo
