// The resource and control IDs of the pages: the templates 129 to 132, compiled into the
// program's resources from pages.rc, and the controls they hold. The main window's own are
// in app/resource.h.
#pragma once

// Dialog templates
#include "core/page_templates.h"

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

// The parameter rows are made at run time: their IDs are in core/row_plan.h.

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
