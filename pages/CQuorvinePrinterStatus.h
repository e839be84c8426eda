#pragma once
// The status page (template 129, first tab): print mode, paper path, online state, paper,
// multi-part paper, print-head temperature and voltage, and the firmware version in the
// caption of the frame around the page.

#include <string>

#include "core/link_session.h"
#include "core/status_view.h"
#include "ui/dialog.h"

class CQuorvinePrinterStatus : public ui::Dialog {
 public:
  // The page's printer operations go through `link`, on its tables.
  explicit CQuorvinePrinterStatus(velmo::LinkSession& link);

  BOOL OnInitDialog() override;

  // Reads the firmware version and puts it into the frame's caption. 0: the caption was
  // set; 1: the port component is missing (its message was shown); 2: the port was not
  // ready; 3: the text could not be converted.
  int ShowFirmwareVersion();
  // Button 1002, and the load sequence after the version: shows the print mode, peeks at
  // the memory word whose address box 1016 holds, reads the status words again and shows
  // them. The button is disabled while it runs.
  void OnBnClickedUpdateStatus();

  UI_DECLARE_MESSAGE_MAP()

 private:
  void SetItemText(int id, const std::u16string& text) const;
  // Puts each field just after its label in the window order, the fields from the top of
  // the page down, for Tab and for the names the system gives the fields.
  void OrderFieldsAsRead();

  velmo::LinkSession& m_link;
};
