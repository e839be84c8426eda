#include "pages/CQuorvinePrinterStatus.h"

#include <string>

#include "pages/resource.h"
#include "core/page_table.h"
#include "core/status_view.h"
#include "ui/controls.h"
#include "ui/wide.h"

using ui::FromWide;
using ui::Wide;

CQuorvinePrinterStatus::CQuorvinePrinterStatus(velmo::LinkSession& link)
    : ui::Dialog(static_cast<UINT>(velmo::kPages[velmo::kStatusPage].templateId)), m_link(link) {}

UI_BEGIN_MESSAGE_MAP(CQuorvinePrinterStatus, ui::Dialog)
  UI_ON_BN_CLICKED(IDC_BTN_UPDATE_STATUS, OnBnClickedUpdateStatus)
UI_END_MESSAGE_MAP()

BOOL CQuorvinePrinterStatus::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  return TRUE;
}

void CQuorvinePrinterStatus::SetItemText(int id, const std::u16string& text) const {
  ui::Window(GetDlgItem(id)).SetText(Wide(text));
}

int CQuorvinePrinterStatus::ShowFirmwareVersion() {
  // The caption changes only when the version was read; otherwise it keeps what it had,
  // the template's "打印机固件版本" until a read succeeds.
  const velmo::FirmwareResult read = velmo::ReadFirmwareCaption(m_link.port());
  if (read.caption) SetItemText(IDC_FIRMWARE_FRAME, *read.caption);
  return read.code;
}

void CQuorvinePrinterStatus::OnBnClickedUpdateStatus() {
  // The button stays disabled for the whole update, so a message box of the port cannot
  // let a second update start from its message loop.
  const ui::Window button(GetDlgItem(IDC_BTN_UPDATE_STATUS));
  button.Enable(false);

  // The memory peek: nothing at all for address 0 (an empty box, as in normal use).
  const std::u16string address = FromWide(ui::Window(GetDlgItem(IDC_PEEK_ADDRESS)).GetText());
  velmo::UpdateStatus(m_link.port(), m_link.tables(), address, m_link.State(), *this);

  button.Enable(true);
}

void CQuorvinePrinterStatus::ShowPrintMode(const std::u16string& text) { SetItemText(IDC_PRINT_MODE, text); }

void CQuorvinePrinterStatus::ShowMemoryWord(const std::u16string& text) {
  // The word replaces all of the box's text, as a selection of it.
  const ui::Edit result(GetDlgItem(IDC_PEEK_RESULT));
  result.SetSel(0, -1);
  result.ScrollCaret();
  result.ReplaceSel(Wide(text), false);
}

void CQuorvinePrinterStatus::ShowStatus(const velmo::StatusTexts& texts) {
  SetItemText(IDC_STATUS_WORDS, texts.statusWordList);
  SetItemText(IDC_HEAD_TEMPERATURE, texts.temperature);
  SetItemText(IDC_HEAD_VOLTAGE, texts.voltage);
  SetItemText(IDC_PAPER_PATH, texts.paperPath);
  SetItemText(IDC_ONLINE_STATE, texts.online);
  SetItemText(IDC_PAPER_STATE, texts.paper);
  SetItemText(IDC_MULTIPART_PAPER, texts.multiPart);
}
