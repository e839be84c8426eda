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

namespace {

// The seven fields as the eye reads them, from the top of the page down.
const int kFieldsTopDown[] = {IDC_PRINT_MODE,   IDC_PAPER_PATH,       IDC_ONLINE_STATE, IDC_PAPER_STATE,
                              IDC_MULTIPART_PAPER, IDC_HEAD_TEMPERATURE, IDC_HEAD_VOLTAGE};

// The label on the field's line, to its left: a static text without an ID whose middle
// lies within the field's height.
HWND LabelOf(HWND page, HWND field) {
  const RECT at = ui::Window(field).RectInParent();
  for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    // The template's -1, whichever width the system reads it in.
    if ((::GetDlgCtrlID(child) & 0xFFFF) != 0xFFFF) continue;
    wchar_t kind[16] = {};
    ::GetClassNameW(child, kind, 16);
    if (::lstrcmpiW(kind, L"Static") != 0) continue;
    const RECT label = ui::Window(child).RectInParent();
    const int middle = (label.top + label.bottom) / 2;
    if (label.right <= at.left && middle >= at.top && middle < at.bottom) return child;
  }
  return nullptr;
}

}  // namespace

BOOL CQuorvinePrinterStatus::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  OrderFieldsAsRead();
  return TRUE;
}

void CQuorvinePrinterStatus::OrderFieldsAsRead() {
  // The template lists the fields in no reading order, and a field's name is the static
  // text just before it in the window order. The fields go to the front of the window
  // order, top to bottom, each just after its label; the other controls (the button, the
  // hidden list and memory peek, the two frames) follow in the template's order.
  HWND page = GetSafeHwnd();
  HWND previous = HWND_TOP;
  for (int id : kFieldsTopDown) {
    HWND field = GetDlgItem(id);
    if (!field) continue;
    for (HWND hwnd : {LabelOf(page, field), field}) {
      if (!hwnd) continue;
      ::SetWindowPos(hwnd, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
      previous = hwnd;
    }
  }
}

void CQuorvinePrinterStatus::SetItemText(int id, const std::u16string& text) const {
  ui::Window(GetDlgItem(id)).SetText(Wide(text));
}

int CQuorvinePrinterStatus::ShowFirmwareVersion() {
  // The caption changes only when the version was read; otherwise it keeps what it had,
  // the template's "打印机固件版本" until a read succeeds. A load that the user stopped reads
  // nothing more, and the window ends at once.
  const std::optional<velmo::FirmwareResult> read = m_link.ReadFirmware();
  if (!read) return 2;
  if (read->caption) SetItemText(IDC_FIRMWARE_FRAME, *read->caption);
  return read->code;
}

void CQuorvinePrinterStatus::OnBnClickedUpdateStatus() {
  // The button stays disabled for the whole update, so a message box of a transaction cannot
  // let a second update start from its message loop.
  const ui::Window button(GetDlgItem(IDC_BTN_UPDATE_STATUS));
  button.Enable(false);

  // The print mode as the load read it (the printer is not asked again), before anything
  // else.
  SetItemText(IDC_PRINT_MODE, velmo::PrintModeText(m_link.tables()));
  // The memory peek: nothing at all for address 0 (an empty box, as in normal use). The
  // word replaces all of the box's text, as a selection of it, only when one came back.
  const std::u16string address = FromWide(ui::Window(GetDlgItem(IDC_PEEK_ADDRESS)).GetText());
  if (const std::optional<uint32_t> word = m_link.PeekMemory(address)) {
    const ui::Edit result(GetDlgItem(IDC_PEEK_RESULT));
    result.SetSel(0, -1);
    result.ScrollCaret();
    result.ReplaceSel(Wide(velmo::MemoryWordText(*word)), false);
  }
  if (const std::optional<velmo::StatusTexts> texts = m_link.ReadStatus()) {
    SetItemText(IDC_STATUS_WORDS, texts->statusWordList);
    SetItemText(IDC_HEAD_TEMPERATURE, texts->temperature);
    SetItemText(IDC_HEAD_VOLTAGE, texts->voltage);
    SetItemText(IDC_PAPER_PATH, texts->paperPath);
    SetItemText(IDC_ONLINE_STATE, texts->online);
    SetItemText(IDC_PAPER_STATE, texts->paper);
    SetItemText(IDC_MULTIPART_PAPER, texts->multiPart);
  }

  button.Enable(true);
}
