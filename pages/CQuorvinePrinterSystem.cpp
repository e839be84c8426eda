#include "pages/CQuorvinePrinterSystem.h"

CQuorvinePrinterSystem::CQuorvinePrinterSystem(velmo::LinkSession& link) : ParamPage(0, link) {}

BOOL CQuorvinePrinterSystem::OnInitDialog() {
  ParamPage::OnInitDialog();
  return TRUE;
}
