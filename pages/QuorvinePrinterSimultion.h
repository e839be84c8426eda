#pragma once
// The emulation page (third tab), group 1: its rows are built from the printer's tables.

#include "pages/ParamPage.h"

class QuorvinePrinterSimultion : public ParamPage {
 public:
  explicit QuorvinePrinterSimultion(velmo::LinkSession& link);
};
