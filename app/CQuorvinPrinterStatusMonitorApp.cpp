#include "app/CQuorvinPrinterStatusMonitorApp.h"

#include <commctrl.h>

#include "app/CQuorvinPrinterStatusMonitorDlg.h"
#include "app/instance_claim.h"
#include "core/link_session.h"
#include "core/message_sink.h"
#include "core/port_messages.h"
#include "core/texts.h"
#include "link/library_search.h"
#include "link/port.h"
#include "link/port_loader.h"
#include "printerdata/tables.h"
#include "ui/app.h"
#include "ui/wide.h"

namespace {

// The messages of the printer link as message boxes with an OK button, captioned with the
// program's name and owned by the main window, each with the core's text.
class BoxSink : public velmo::MessageSink {
 public:
  void ShowMessage(const velmo::Message& message) override {
    ui::AppMessageBox(ui::Wide(velmo::MessageText(message)), MB_OK);
  }
};

}  // namespace

BOOL CQuorvinPrinterStatusMonitorApp::InitInstance() {
  velmo::RestrictLibrarySearch();

  // Another start of this program file runs: its window is in front now, and this one
  // ends before it talks to the printer.
  velmo::InstanceClaim claim;
  if (!claim.Acquire()) return FALSE;
  // A VelmoPrinterConfig works on the printer (looked for once this monitor holds its own
  // marker): their transactions would interleave, so this one says so and ends.
  if (velmo::CompanionToolRuns()) {
    ::MessageBoxW(nullptr, ui::Wide(velmo::texts::kToolHoldsPrinter).c_str(),
                  ui::Wide(velmo::texts::kToolHoldsPrinterCaption).c_str(), MB_OK | MB_ICONWARNING);
    return FALSE;
  }

  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);

  // Every printer operation goes through this port. The printer tables are the process's
  // one set, and the link session holds LinkState and shows what the port's and the
  // readers' outcomes tell the user; the main window and its pages reach all three through
  // the session.
  std::unique_ptr<velmo::PortLoader> loader = velmo::MakeSystemPortLoader();
  BoxSink sink;
  velmo::PrinterPort port(*loader);
  velmo::PrinterData tables;
  velmo::LinkSession link(port, tables, sink);

  {
    CQuorvinPrinterStatusMonitorDlg dlg(link);
    dlg.DoModal();
    // The main window has closed: a new start may run while this one frees its tables.
    claim.Release();
  }  // the main window object goes here, and frees the printer tables as it goes

  ui::SetMainWindow(nullptr);
  return FALSE;
}
