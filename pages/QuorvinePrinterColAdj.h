#pragma once
// The vertical-correction page (fourth tab), group 2: its rows are built from the printer's
// tables, and button 1002 prints the printer's vertical-correction test page.

#include "pages/ParamPage.h"

class QuorvinePrinterColAdj : public ParamPage {
 public:
  QuorvinePrinterColAdj();

  void OnBnClickedTestPrint();

  UI_DECLARE_MESSAGE_MAP()
};
