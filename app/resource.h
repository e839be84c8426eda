// The resource and control IDs of the program's own windows: the main window, the About
// box, the system-menu text and the icon. The pages keep theirs in pages/resource.h; one
// resource script (VelmoPrinterStatusMonitor.rc) takes both.
#pragma once

// Dialog templates, strings, icons
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QUORVINPRINTERSTATUSMONITOR_DIALOG 102
#define IDR_MAINFRAME 128

// System menu command of the About item
#define IDM_ABOUTBOX 0x0010

// Main window (template 102)
#define IDC_TAB 1000
#define IDC_BTN_SAVE 1011
#define IDC_BTN_RESTORE_DEFAULTS 1012

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
