#include "pages/QuorvinePrinterColAdj.h"

#include "core/texts.h"
#include "pages/resource.h"
#include "ui/wide.h"

QuorvinePrinterColAdj::QuorvinePrinterColAdj(velmo::LinkSession& link) : ParamPage(2, link) {}

UI_BEGIN_MESSAGE_MAP(QuorvinePrinterColAdj, ParamPage)
  UI_ON_BN_CLICKED(IDC_BTN_TEST_PRINT, OnBnClickedTestPrint)
UI_END_MESSAGE_MAP()

void QuorvinePrinterColAdj::OnBnClickedTestPrint() {
  if (::MessageBoxW(GetSafeHwnd(), ui::Wide(velmo::texts::kTestPrintConfirm).c_str(),
                    ui::Wide(velmo::texts::kTestPrintCaption).c_str(), MB_YESNO) != IDYES) {
    return;
  }
  // The block and its link check are the session's.
  m_link.PrintTestPage();
}
