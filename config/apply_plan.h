#pragma once
// What `apply` decides, with no printer in sight: the settings file read and checked with
// the place of every fault, then, against what the target printer holds, which values are
// taken, whether the file belongs to another model, what lies outside the printer's
// limits, and every change. Read-back differences too.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "printerdata/tables.h"
#include "printerfile/document.h"

namespace velmo::config {

// Where something stands in a settings file: the path of the value in the document and
// its line and column (from 1; 0 when the fault has no one place).
struct FilePlace {
  std::string path;
  int line = 0;
  int column = 0;
};

// A fault of the file or of the plan: the message names its place too. A fault of the
// printer's own description (`printer`) refuses the file as well, but is the printer's: the
// tool says so first and ends as for any reply of the printer it cannot rely on.
struct Refusal {
  std::u16string message;
  FilePlace place;
  bool printer = false;
};

// The limits a file gives for a parameter, in a row or in its parameters entry. They
// describe the printer; apply never writes them.
struct FileLimits {
  std::optional<int32_t> minimum, maximum, def;
  FilePlace place;
};

// A row of a page group in the settings file.
struct FileRow {
  uint8_t param = 0;
  std::optional<std::string> labelBytes;  // the label's bytes from "hex", up to a zero byte
  std::optional<std::string> labelText;   // its reading, UTF-8, when the file gives only "text"
  std::optional<int32_t> value;           // none: the row leaves its parameter as it is
  std::u16string place;                   // "第 12 行第 7 列（groups[0].rows[3]）"
  FilePlace rowAt;                        // the same, for --json
  std::u16string valuePlace;              // the same for the row's value
  FilePlace valueAt;
  std::optional<std::string> valueName;   // what the page's box showed, UTF-8
  std::optional<int32_t> base;            // the value-text base of the row
  FileLimits limits;
};

// A parameters entry of the settings file.
struct FileParam {
  std::optional<int32_t> value;
  FilePlace valueAt;
  FileLimits limits;
};

struct FileGroup {
  bool present = false;
  std::vector<FileRow> rows;  // the rows a page shows: at most 30, as the count says
};

struct SettingsFile {
  std::array<FileGroup, kGroupCount> groups;
  std::vector<FileParam> parameters;  // by parameter index, at most 256
  std::map<int, std::string> valueTexts;  // the readings of "valueTexts", by number, UTF-8
};

// The value text that names value v of a row whose value-text base is `base`, as the page
// reads it (ValueTextNumber, core/row_plan.h): none in a plain-number row, and none for -1
// (not set: the default applies), which is named "默认值".
std::optional<uint8_t> NamingText(int32_t base, int32_t v);

// The name of value v of such a row, as the tool shows it: the text `textOf` gives for its
// NamingText (none for a value without a text), or "默认值" for -1; none in a plain-number row.
std::optional<std::u16string> NameOfValue(int32_t base, int32_t v,
                                          const std::function<std::optional<std::u16string>(uint8_t)>& textOf);

// The name of value v in row `row` as the file's printer names it: its value text, or
// "默认值" for -1; none for a plain-number row or a value the file names nowhere.
std::optional<std::u16string> FileValueName(const SettingsFile& file, const FileRow& row, int32_t v);

// Reads a settings file (a dump of another printer, or any file of the same form). False
// with a message that names the place of the fault: line and column, and the path of the
// value in the document.
// The bytes may be UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order
// mark; a file in GBK is refused with a message that says to save it as UTF-8. Lines end in
// CR, LF or CRLF.
bool ReadSettingsFile(const std::string& bytes, SettingsFile& file, std::u16string& error, FilePlace* where = nullptr);
// What is wrong with a file that is no JSON, in the tool's words: "这里应为一个 JSON 值".
std::u16string JsonFaultText(const printerfile::Fault& fault);

// A row of the target printer's page, as the page build reads it.
struct PrinterRow {
  uint8_t param = 0;
  std::string labelBytes;                // the label's bytes, up to a zero byte
  std::optional<std::u16string> label;   // its reading; none when it cannot be converted
};

struct Change {
  uint8_t group = 0;
  uint8_t row = 0;  // the row of the page, from 0
  uint8_t param = 0;
  std::u16string label;  // the printer's label of the row as it came (ShownText before showing it), or "参数 n"
  int32_t from = 0;
  int32_t to = 0;
};

// An edit of the file (something that differs from the printer) that apply does not take.
struct Ignored {
  std::string path;
  std::u16string reason;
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

// The values of the rows of the groups taken (GroupTaken) are taken, by parameter index; `pages[g]` are the rows of the printer's page g, read for every taken
// group. A row whose place, parameter or label differs from the printer's means another
// model. A value equal to the printer's is no change and is never refused; a changed value
// must be -1 (not set) or lie within the printer's limits of a parameter the printer has.
// Every edit not taken is listed as ignored: a parameter on no page, limits (they describe
// the printer), a label's text whose bytes are the printer's, calibration values without
// `includeCalibration`.
// Where the printer's own description is at fault, the refusal is the printer's (first in
// the list): a label it sent empty, or could not have converted where the file gives only a
// text, where the file's differs; a parameter of its own page that it gave no value or no
// limits record for, where the file changes it.
ApplyPlan PlanApply(const SettingsFile& file, const PrinterData& printer,
                    const std::array<std::vector<PrinterRow>, kGroupCount>& pages, bool includeCalibration);

// After Restore defaults: one line per parameter whose value is neither -1 nor its limits
// record's default.
std::vector<std::u16string> RestoreDifferences(const PrinterData& printer);

// One line per parameter whose read-back value differs from the value written, labelled
// as in the changes.
std::vector<std::u16string> ReadBackDifferences(const std::vector<int32_t>& written, const std::vector<int32_t>& read,
                                                const std::array<std::vector<PrinterRow>, kGroupCount>& pages);

}  // namespace velmo::config
