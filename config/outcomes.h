#pragma once
// The tool's own outcomes as data: a code with the row, the numbers, the bytes and the
// places it names. The plan, the checks of the printer's replies and the comparisons after
// a write give them; OutcomeText alone turns them into what the user reads, from one table
// of templates (outcomes.cpp), as the core turns its messages (core/port_messages.h).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "config/settings_file.h"
#include "printerfile/printer.h"

namespace velmo::config {

// What each code names of its outcome shows in its template (outcomes.cpp): "the row" is
// `group`, `row` and `param` with the printer's `label`.
enum class OutcomeCode : uint8_t {
  // A settings file's refusals (apply_plan.h), the file's or the printer's own description's.
  kGroupMissing, kLabelEmpty, kLabelNotConvertible, kAnotherModel, kAnotherModelLooksSame, kRowCountDiffers,
  kTwoValues, kNoSuchParam, kNoLimits, kOutOfLimits, kValueNameEmpty, kValueNameNotConvertible,
  // Replies relied on that fell short.
  kValuesEmpty, kValuesShort, kValuesShortBefore, kValuesCut, kListEmpty, kListShort, kPrintModeShort,
  kStatusWordsShort,
  // A value read back after a write that differs from the value written, or one written or
  // read alone; after Restore defaults, one that is not the factory default.
  kReadBackDiffers, kReadBackNotWritten, kReadBackMissing, kRestoreDiffers, kRestoreNoDefault,
  // Edits of a settings file that apply does not take.
  kIgnoredNoPage, kIgnoredLimits, kIgnoredValueName, kIgnoredLabelText, kIgnoredCalibration,
};

struct Outcome {
  explicit Outcome(OutcomeCode code = {}) : code(code) {}
  OutcomeCode code;
  int group = -1;  // the page named, -1 for none
  int row = -1;    // its row, from 0
  int param = -1;
  std::optional<std::u16string> label;  // the printer's label of the row as it came; none: "参数 n"
  std::optional<int64_t> first, second, third;
  std::string bytes;                    // the printer's
  std::optional<std::string> fileText;  // the file's label: its text (UTF-8), else its bytes
  std::string fileBytes;
  FilePlace where, otherWhere;          // places in the file
};

// An outcome that names its numbers alone.
inline Outcome Coded(OutcomeCode code, std::optional<int64_t> first = {}, std::optional<int64_t> second = {}) {
  Outcome coded{code};
  coded.first = first;
  coded.second = second;
  return coded;
}

// An outcome that names a row: row `row` of page `group`, of parameter `param`.
inline Outcome AtRow(OutcomeCode code, int group, int row, int param, std::optional<std::u16string> label) {
  Outcome named{code};
  named.group = group;
  named.row = row;
  named.param = param;
  named.label = std::move(label);
  return named;
}

// What the user reads of an outcome: one line, without its line end.
std::u16string OutcomeText(const Outcome& outcome);

// A template of texts.h (or of the outcomes' table) with each placeholder {n} replaced by
// parts[n - 1], in one pass: a part's own braces are never read as placeholders. A
// placeholder without its part stays as written.
std::u16string Fill(const char16_t* form, std::initializer_list<std::u16string> parts);

// What is wrong with a printer file that the format's reader refused, in the tool's words
// ("应为整数", "未知的键“x”"), and with one that is no JSON ("这里应为一个 JSON 值").
std::u16string DocumentFaultText(const printerfile::DocumentFault& fault);
// Where in a file: "第 12 行第 7 列（groups[0].rows[3].value）".
std::u16string PlaceText(const FilePlace& at);
std::u16string JsonFaultText(const printerfile::Fault& fault);

}  // namespace velmo::config
