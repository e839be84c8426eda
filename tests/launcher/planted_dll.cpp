// A DLL of no interest, placed beside the test program as a stranger's DLL would lie beside
// the launcher in a downloads folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
