/*
 * Makes the system page a ParamPage on its template; initialization adds nothing to the base.
 */
#include "pages/CQuorvinePrinterSystem.h"

#include "pages/resource.h"

CQuorvinePrinterSystem::CQuorvinePrinterSystem(velmo::LinkSession& link) : ParamPage(IDD_SYSTEM_PAGE, link) {}

BOOL CQuorvinePrinterSystem::OnInitDialog() {
  ParamPage::OnInitDialog();
  return TRUE;
}
