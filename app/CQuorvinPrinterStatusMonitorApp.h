#pragma once
// The application object: one per process. Its start-up shows the main window as a
// modal dialog; when that closes, the program ends.

#include <windows.h>

class CQuorvinPrinterStatusMonitorApp {
 public:
  // Sets up the process (DLL search, common controls, the printer port), runs the main
  // window and tears it down. FALSE in every case: there is no message loop after it.
  BOOL InitInstance();
};
