#include "pages/QuorvinePrinterColAdj.h"

#include "core/texts.h"
#include "pages/resource.h"
#include "ui/dialog.h"
#include "ui/wide.h"

QuorvinePrinterColAdj::QuorvinePrinterColAdj(velmo::LinkSession& link) : ParamPage(IDD_COLADJ_PAGE, link) {}

UI_BEGIN_MESSAGE_MAP(QuorvinePrinterColAdj, ParamPage)
  UI_ON_BN_CLICKED(IDC_BTN_TEST_PRINT, OnBnClickedTestPrint)
UI_END_MESSAGE_MAP()

void QuorvinePrinterColAdj::OnBnClickedTestPrint() {
  const int answer = ::MessageBoxW(GetSafeHwnd(), ui::Wide(velmo::texts::kTestPrintConfirm).c_str(),
                                   ui::Wide(velmo::texts::kTestPrintCaption).c_str(), MB_YESNO);
  // The block and its link check are the session's.
  if (answer == IDYES) m_link.PrintTestPage();
  // The keyboard goes on from the button, whatever the answer.
  ui::FocusControl(GetDlgItem(IDC_BTN_TEST_PRINT));
}
