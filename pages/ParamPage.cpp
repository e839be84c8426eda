#include "pages/ParamPage.h"

#include "printerdata/readers.h"
#include "printerdata/session.h"

ParamPage::ParamPage(UINT templateId, uint8_t group) : ui::Dialog(templateId), m_group(group) {}

ParamPage::~ParamPage() {
  for (int i = 0; i < MAX_PARAM_ROWS; ++i) {
    if (m_rowLabel[i]) m_rowLabel[i]->Destroy();
    if (m_rowBox[i]) m_rowBox[i]->Destroy();
    m_rowLabel[i].reset();
    m_rowBox[i].reset();
  }
}

void ParamPage::BuildParamRows() {
  velmo::PrinterPort& port = velmo::ThePort();
  velmo::ParamGroupTable& group = velmo::TheTables().ParamGroup[m_group];
  velmo::SelectParamGroup(port, m_group);
  velmo::ReadGroupList(port, 0, group);
  velmo::ReadGroupList(port, 1, group);
  // The rows themselves (labels and value boxes) come with the row plan of the page.
}

int32_t ParamPage::RowSelection(int i) const {
  return static_cast<int32_t>(::SendDlgItemMessageW(GetSafeHwnd(), ROW_BOX_ID_BASE + i, CB_GETCURSEL, 0, 0));
}
