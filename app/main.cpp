// VelmoPrinterStatusMonitor: the application object and the program's entry.
#include <windows.h>

#include "app/CQuorvinPrinterStatusMonitorApp.h"

CQuorvinPrinterStatusMonitorApp theApp;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  theApp.InitInstance();
  return 0;
}
