#pragma once
// The About box (template 100), opened from the main window's system menu.

#include "ui/dialog.h"

class CAboutDlg : public ui::Dialog {
 public:
  CAboutDlg();
};
