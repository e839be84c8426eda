#include "app/CQuorvinPrinterStatusMonitorApp.h"

#include <commctrl.h>

#include "app/CQuorvinPrinterStatusMonitorDlg.h"
#include "link/port.h"
#include "link/port_loader.h"
#include "printerdata/session.h"
#include "ui/app.h"

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

void RestrictLibrarySearch() {
  // Looked up at run time: systems without it keep their own search order.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  auto setDefault = kernel ? reinterpret_cast<SetDefaultDllDirectoriesFn>(
                                 reinterpret_cast<void*>(::GetProcAddress(kernel, "SetDefaultDllDirectories")))
                           : nullptr;
  if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

BOOL CQuorvinPrinterStatusMonitorApp::InitInstance() {
  RestrictLibrarySearch();

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);

  // Every printer operation goes through this port; its messages are boxes captioned
  // with the program's name and owned by the main window.
  std::unique_ptr<velmo::PortLoader> loader = velmo::MakeSystemPortLoader();
  ui::Win32MessageSink sink;
  velmo::PrinterPort port(*loader, sink);
  velmo::SetThePort(&port);

  {
    CQuorvinPrinterStatusMonitorDlg dlg;
    dlg.DoModal();
  }  // the main window object goes here, and the printer tables with it

  ui::SetMainWindow(nullptr);
  velmo::SetThePort(nullptr);
  return FALSE;
}
