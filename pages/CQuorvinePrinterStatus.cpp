#include "pages/CQuorvinePrinterStatus.h"

#include <string>

#include "app/resource.h"
#include "printerdata/readers.h"
#include "printerdata/session.h"

CQuorvinePrinterStatus::CQuorvinePrinterStatus() : ui::Dialog(IDD_STATUS_PAGE) {}

UI_BEGIN_MESSAGE_MAP(CQuorvinePrinterStatus, ui::Dialog)
  UI_ON_BN_CLICKED(IDC_BTN_UPDATE_STATUS, OnBnClickedUpdateStatus)
UI_END_MESSAGE_MAP()

BOOL CQuorvinePrinterStatus::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  return TRUE;
}

int CQuorvinePrinterStatus::ShowFirmwareVersion() {
  const velmo::TextResult read =
      velmo::ReadPrinterText(velmo::ThePort(), velmo::EncodeQuery(velmo::CommandId::CMD_GET_FIRMWARE_VERSION));
  if (read.port == velmo::PortStatus::kLibraryMissing) return 1;
  if (read.port != velmo::PortStatus::kSent) return 2;
  if (!read.text) return 3;
  const std::wstring caption = L"打印机固件版本:" + std::wstring(read.text->begin(), read.text->end());
  ::SetDlgItemTextW(GetSafeHwnd(), IDC_FIRMWARE_FRAME, caption.c_str());
  return 0;
}

void CQuorvinePrinterStatus::OnBnClickedUpdateStatus() {
  // The button stays disabled for the whole update, so a message box of the port cannot
  // let a second update start.
  HWND button = GetDlgItem(IDC_BTN_UPDATE_STATUS);
  ::EnableWindow(button, FALSE);
  velmo::ReadStatusWords(velmo::ThePort(), velmo::TheTables());
  // The boxes of the page are filled from the status words by the page's own update,
  // which comes with the status texts.
  ::EnableWindow(button, TRUE);
}
