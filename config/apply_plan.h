#pragma once
// What `apply` decides, with no printer in sight: the settings file read and checked with
// the place of every fault, then, against what the target printer holds, which values are
// taken, whether the file belongs to another model, what lies outside the printer's
// limits, and every change. Read-back differences too.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "printerdata/tables.h"

namespace velmo::config {

// A row of a page group in the settings file.
struct FileRow {
  uint8_t param = 0;
  std::optional<std::string> labelBytes;  // the label's bytes from "hex", up to a zero byte
  std::optional<std::string> labelText;   // its reading, UTF-8, when the file gives only "text"
  std::optional<int32_t> value;           // none: the row leaves its parameter as it is
  std::u16string place;                   // "第 12 行第 7 列（groups[0].rows[3]）"
  std::u16string valuePlace;              // the same for the row's value
};

struct FileGroup {
  bool present = false;
  std::vector<FileRow> rows;  // the rows a page shows: at most 30, as the count says
};

struct SettingsFile {
  std::array<FileGroup, kGroupCount> groups;
};

// Reads a settings file (a dump of another printer, or any file of the same form). False
// with a message that names the place of the fault: line and column, and the path of the
// value in the document.
bool ReadSettingsFile(const std::string& bytes, SettingsFile& file, std::u16string& error);

// A row of the target printer's page, as the page build reads it.
struct PrinterRow {
  uint8_t param = 0;
  std::string labelBytes;                // the label's bytes, up to a zero byte
  std::optional<std::u16string> label;   // its reading; none when it cannot be converted
};

struct Change {
  uint8_t param = 0;
  std::u16string label;  // the printer's label of the row, or "参数 n"
  int32_t from = 0;
  int32_t to = 0;
};

struct ApplyPlan {
  std::vector<std::u16string> refusals;  // each names its place; any refusal refuses the whole file
  std::vector<Change> changes;           // in page and row order, one per parameter
  std::vector<int32_t> values;           // the printer's value table with the changes
  bool calibrationLeftOut = false;       // the file gives calibration values that were not taken
};

// The values of the rows of groups 0 and 1 (and 2 when `includeCalibration`) are taken, by
// parameter index; `pages[g]` are the rows of the printer's page g, read for every taken
// group. A row whose place, parameter or label differs from the printer's means another
// model. A taken value must be -1 (not set) or lie within the printer's limits of a
// parameter the printer has.
ApplyPlan PlanApply(const SettingsFile& file, const PrinterData& printer,
                    const std::array<std::vector<PrinterRow>, kGroupCount>& pages, bool includeCalibration);

// One line per parameter whose read-back value differs from the value written, labelled
// as in the changes.
std::vector<std::u16string> ReadBackDifferences(const std::vector<int32_t>& written, const std::vector<int32_t>& read,
                                                const std::array<std::vector<PrinterRow>, kGroupCount>& pages);

}  // namespace velmo::config
