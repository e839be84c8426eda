#include "pages/QuorvinePrinterColAdj.h"

#include "app/resource.h"

QuorvinePrinterColAdj::QuorvinePrinterColAdj() : ParamPage(IDD_COLADJ_PAGE, 2) {}

UI_BEGIN_MESSAGE_MAP(QuorvinePrinterColAdj, ParamPage)
  UI_ON_BN_CLICKED(IDC_BTN_TEST_PRINT, OnBnClickedTestPrint)
UI_END_MESSAGE_MAP()

void QuorvinePrinterColAdj::OnBnClickedTestPrint() {
  // The confirmation and the test-page command come with the test print.
}
