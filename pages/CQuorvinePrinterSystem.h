#pragma once
// The system page (second tab), group 0: its rows are built from the printer's tables.

#include "pages/ParamPage.h"

class CQuorvinePrinterSystem : public ParamPage {
 public:
  CQuorvinePrinterSystem();
  BOOL OnInitDialog() override;
};
