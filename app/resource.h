// Every resource and control ID of VelmoPrinterStatusMonitor, for the program's code and
// for its .rc files.
#pragma once

// Dialog templates, strings, icons
#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QUORVINPRINTERSTATUSMONITOR_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_STATUS_PAGE 129
#define IDD_SYSTEM_PAGE 130
#define IDD_SIMULATION_PAGE 131
#define IDD_COLADJ_PAGE 132

// System menu command of the About item
#define IDM_ABOUTBOX 0x0010

// Main window (template 102)
#define IDC_TAB 1000
#define IDC_BTN_SAVE 1011
#define IDC_BTN_RESTORE_DEFAULTS 1012

// Status page (template 129)
#define IDC_BTN_UPDATE_STATUS 1002
#define IDC_STATUS_WORDS 1004
#define IDC_ONLINE_STATE 1006
#define IDC_FIRMWARE_FRAME 1015
#define IDC_PEEK_ADDRESS 1016
#define IDC_PEEK_GROUP 1017
#define IDC_PEEK_RESULT 1018
#define IDC_HEAD_TEMPERATURE 1019
#define IDC_PRINT_MODE 1020
#define IDC_HEAD_VOLTAGE 1021
#define IDC_PAPER_PATH 1022
#define IDC_PAPER_STATE 1023
#define IDC_MULTIPART_PAPER 1024

// Vertical-correction page (template 132)
#define IDC_BTN_TEST_PRINT 1002

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
