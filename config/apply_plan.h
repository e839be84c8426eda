#pragma once
// What `apply` decides, with no printer in sight: against what the target printer holds,
// which values of a settings file (settings_file.h) are taken, whether the file belongs to
// another model, what lies outside the printer's limits, and every change. Read-back
// differences too. Every finding is an outcome (outcomes.h), rendered by OutcomeText.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/outcomes.h"
#include "config/settings_file.h"
#include "printerdata/tables.h"

namespace velmo::config {

// A fault of the file or of the plan, with its place. A fault of the printer's own
// description (`printer`) refuses the file as well, but is the printer's: the tool says so
// first and ends as for any reply of the printer it cannot rely on.
struct Refusal {
  Outcome what;
  FilePlace place;
  bool printer = false;
};

// A row of the target printer's page, as the page build reads it.
struct PrinterRow {
  uint8_t param = 0;
  std::string labelBytes;                // the label's bytes, up to a zero byte
  std::optional<std::u16string> label;   // its reading; none when it cannot be converted
};
using PrinterPages = std::array<std::vector<PrinterRow>, kGroupCount>;

struct Change {
  uint8_t group = 0;
  uint8_t row = 0;  // the row of the page, from 0
  uint8_t param = 0;
  std::u16string label;  // the printer's label of the row as it came (ShownText before showing it), or "参数 n"
  int32_t from = 0;
  int32_t to = 0;
};

// An edit of the file (something that differs from the printer) that apply does not take,
// and why (one of the kIgnored outcomes).
struct Ignored {
  std::string path;
  OutcomeCode reason;
};

struct ApplyPlan {
  std::vector<Refusal> refusals;  // each names its place; any refusal refuses the whole file
  std::vector<Change> changes;    // in page and row order, one per parameter
  std::vector<Ignored> ignored;   // in the file's order: pages, then parameters
  std::vector<int32_t> values;    // the printer's value table with the changes
  bool calibrationLeftOut = false;  // the file gives calibration values, differing from the printer's, not taken
};

// Whether apply takes the values of page group g: every group but the one that holds the
// printer's calibration (the page table says which), and that one with `includeCalibration`.
bool GroupTaken(std::size_t g, bool includeCalibration);

// The values of the rows of the groups taken (GroupTaken) are taken, by parameter index;
// `pages[g]` are the rows of the printer's page g, read for every taken group. A row whose
// place, parameter or label differs from the printer's means another model. A value equal
// to the printer's is no change and is never refused; a changed value must be -1 (not set)
// or lie within the printer's limits of a parameter the printer has.
// Every edit not taken is listed as ignored: a parameter on no page, limits (they describe
// the printer), a label's text whose bytes are the printer's, calibration values without
// `includeCalibration`.
// Where the printer's own description is at fault, the refusal is the printer's (first in
// the list): a label it sent empty, or could not have converted where the file gives only a
// text, where the file's differs; a parameter of its own page that it gave no value or no
// limits record for, where the file changes it.
ApplyPlan PlanApply(const SettingsFile& file, const PrinterData& printer, const PrinterPages& pages,
                    bool includeCalibration);

// After Restore defaults: one per parameter whose value is neither -1 nor its limits
// record's default.
std::vector<Outcome> RestoreDifferences(const PrinterData& printer);

// One per parameter whose read-back value differs from the value written, labelled as in
// the changes.
std::vector<Outcome> ReadBackDifferences(const std::vector<int32_t>& written, const std::vector<int32_t>& read,
                                         const PrinterPages& pages);

}  // namespace velmo::config
