#pragma once
// The dialog templates of the monitor's four pages, said once: plain definitions, which the
// pages' resource script reads (pages/pages.rc, through pages/resource.h) and the page table
// names its pages by (page_table.h).

#define IDD_STATUS_PAGE 129
#define IDD_SYSTEM_PAGE 130
#define IDD_SIMULATION_PAGE 131
#define IDD_COLADJ_PAGE 132
