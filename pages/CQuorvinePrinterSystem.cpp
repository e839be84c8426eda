#include "pages/CQuorvinePrinterSystem.h"

#include "pages/resource.h"

CQuorvinePrinterSystem::CQuorvinePrinterSystem() : ParamPage(IDD_SYSTEM_PAGE, 0) {}

BOOL CQuorvinePrinterSystem::OnInitDialog() {
  ParamPage::OnInitDialog();
  return TRUE;
}
