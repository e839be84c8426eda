#pragma once
// The vertical-correction page (fourth tab), group 2: its rows are built from the printer's
// tables, and button 1002 prints the printer's vertical-correction test page.

#include "pages/ParamPage.h"

class QuorvinePrinterColAdj : public ParamPage {
 public:
  explicit QuorvinePrinterColAdj(velmo::LinkSession& link);

  // After the user's Yes in a confirmation box owned by the page, and only while the
  // printer is present (LinkSession::PrintTestPage): the test-page command in its 320-byte
  // block. Nothing else is sent.
  void OnBnClickedTestPrint();

  UI_DECLARE_MESSAGE_MAP()
};
