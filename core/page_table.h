#pragma once
// The monitor's four pages, in tab order, and everything that tells them apart: the dialog
// template, the printer's page group, the tab text, the tag of the page's rows in Save's log,
// the page's name in the companion tool's messages, and whether its group holds the
// printer's calibration. The tabs, the page objects (by their template), Save's log, the
// load's steps and its progress line, and the tool all take a page from here.
//
// The printer has one page group per parameter page (kGroupCount, printerdata/tables.h);
// the templates are compiled from the pages' .rc file, under the IDs of page_templates.h.

#include "core/page_templates.h"
#include "printerdata/tables.h"

namespace velmo {

struct PageEntry {
  int templateId;             // the page's dialog template
  int group;                  // the printer's page group it shows; -1: the status page
  const char16_t* tab;        // the tab's text
  const char16_t* saveTag;    // the tag of its rows in Save's log (parameter pages)
  bool saveLogsEveryRowInFull;  // Save's log gives its unchanged rows in the long form too
  const char16_t* name;       // the page in the companion tool's messages (parameter pages)
  // The group holds the printer's calibration (the vertical correction): values set for one
  // printer's mechanics, which the companion tool writes to another only when asked.
  bool calibration;
};

inline constexpr int kPageCount = 4;
inline constexpr PageEntry kPages[kPageCount] = {
    {IDD_STATUS_PAGE, -1, u"打印机状态", nullptr, false, nullptr, false},
    {IDD_SYSTEM_PAGE, 0, u"针式打印机系统参数", u"sys", false, u"系统参数", false},
    {IDD_SIMULATION_PAGE, 1, u"针式打印机仿真参数", u"sim", false, u"仿真参数", false},
    {IDD_COLADJ_PAGE, 2, u"针式打印机纵向校正参数", u"col", true, u"纵向校正参数", true},
};

// The status page is the first tab; the parameter page of group g follows it as tab g + 1.
inline constexpr int kStatusPage = 0;
constexpr const PageEntry& ParamPageEntry(int group) { return kPages[group + 1]; }

// The page whose dialog template is `templateId` (a page object finds its group by it); the
// status page's for an ID of no page.
constexpr const PageEntry& PageOfTemplate(int templateId) {
  for (const PageEntry& page : kPages) {
    if (page.templateId == templateId) return page;
  }
  return kPages[kStatusPage];
}

static_assert(kPages[kStatusPage].group == -1, "the status page shows no group");
static_assert(kPageCount == kGroupCount + 1, "one parameter page per page group of the printer");
static_assert(ParamPageEntry(0).group == 0 && ParamPageEntry(1).group == 1 && ParamPageEntry(2).group == 2,
              "the parameter pages follow their groups");

}  // namespace velmo
