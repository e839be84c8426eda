/*
 * Gives the About box its dialog template and adds no behaviour of its own.
 */
#include "app/CAboutDlg.h"

#include "app/resource.h"

CAboutDlg::CAboutDlg() : ui::Dialog(IDD_ABOUTBOX) {}
