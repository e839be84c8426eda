#pragma once
// The system page (second tab), group 0: its rows are built from the printer's tables.

#include "pages/ParamPage.h"

class CQuorvinePrinterSystem : public ParamPage {
 public:
  explicit CQuorvinePrinterSystem(velmo::LinkSession& link);
  BOOL OnInitDialog() override;
};
