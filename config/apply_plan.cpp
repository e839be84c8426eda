/*
 * Turns a settings file into a plan for writing a printer's parameters, and checks a printer's
 * values afterwards. PlanApply works in stages. CompareRows first requires each taken page of the
 * file to match the printer's rows, by parameter and label, row by row. Only if nothing is refused
 * does TakeValues pick one value per parameter and check it against the printer's limits; only
 * then are changes recorded, and IgnoreEdits lists what the file edits but the plan will not
 * write. Refusals go into one list, and at the end the printer's faults are moved ahead of the
 * file's. RestoreDifferences and ReadBackDifferences compare the printer's values with its
 * defaults and with what was written.
 */
#include "config/apply_plan.h"

#include <algorithm>

#include "config/texts.h"
#include "config/utf.h"
#include "core/page_table.h"
#include "printerdata/format.h"

namespace velmo::config {

// A page counts toward comparing and taking values unless it is a calibration page and calibration
// is left out.
bool GroupTaken(std::size_t g, bool includeCalibration) {
  return includeCalibration || !ParamPageEntry(static_cast<int>(g)).calibration;
}

namespace {

Outcome AtRow(OutcomeCode code, std::size_t g, std::size_t i, const PrinterRow& row) {
  return config::AtRow(code, static_cast<int>(g), static_cast<int>(i), row.param, row.label);
}

// With bytes in the file, the printer's raw label bytes must match exactly; otherwise the file's
// text, read as UTF-8 and empty when absent, must equal the printer's decoded label, and a printer
// label that could not be decoded never matches.
bool SameLabel(const printerfile::Text& file, const PrinterRow& printer) {
  if (file.bytes) return *file.bytes == printer.labelBytes;
  return printer.label && FromUtf8(file.text.value_or("")) == *printer.label;
}

// Row i of page g where the file's differs from the printer's (PlanApply says whose fault
// it is); two labels that look the same are told apart by their bytes.
Refusal RowDiffers(std::size_t g, std::size_t i, const printerfile::Row& f, const PrinterRow& p) {
  const uint8_t param = f.param.value_or(0);
  const printerfile::Text& label = *f.label;
  const bool empty = p.labelBytes.empty();
  // The printer is at fault when the parameter agrees but its label has no bytes, or when neither
  // side has bytes to compare and the printer's label could not be decoded.
  const bool printer = param == p.param && (empty || (!label.bytes && !p.label));
  const std::u16string fileShown = label.text ? ShownText(*label.text) : std::u16string();
  // Same parameter, the file gives bytes, and both texts show alike after ShownText: the models
  // differ only in label bytes.
  const bool looksSame = param == p.param && label.bytes && p.label && fileShown == ShownText(*p.label);
  Outcome what = AtRow(printer     ? (empty ? OutcomeCode::kLabelEmpty : OutcomeCode::kLabelNotConvertible)
                       : looksSame ? OutcomeCode::kAnotherModelLooksSame
                                   : OutcomeCode::kAnotherModel,
                       g, i, p);
  what.first = param;
  what.bytes = p.labelBytes;
  what.fileText = label.text;
  what.fileBytes = label.bytes.value_or("");
  what.where = {RowPath(g, i), f.at.line, f.at.column};
  // The third field marks the refusal as the printer's, so the partition in PlanApply sorts it
  // first.
  return {what, what.where, printer};
}

void CompareRows(const SettingsFile& file, const PrinterPages& pages, bool includeCalibration,
                 std::vector<Refusal>& refusals) {
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    if (!GroupTaken(g, includeCalibration)) continue;
    const printerfile::Rows& given = ShownRows(file, g);
    const std::vector<PrinterRow>& rows = pages[g];
    const std::string groupPath = "groups[" + std::to_string(g) + "]";
    Outcome page{OutcomeCode::kGroupMissing};
    page.group = static_cast<int>(g);
    // A page the file does not have at all gives one refusal for the whole page.
    if (g >= file.groups.size()) {
      refusals.push_back({page, {groupPath, 0, 0}});
      continue;
    }
    bool same = true;
    // Rows are compared only up to the shorter page and stop at the first mismatch, so each page
    // yields at most one row refusal.
    for (std::size_t i = 0; i < std::min(given.size(), rows.size()) && same; ++i) {
      same = given[i].param.value_or(0) == rows[i].param && SameLabel(*given[i].label, rows[i]);
      if (!same) refusals.push_back(RowDiffers(g, i, given[i], rows[i]));
    }
    // Row counts are reported only when every compared row matched: a file page of 5 matching rows
    // against 6 printer rows gives kRowCountDiffers with 5 and 6.
    if (same && given.size() != rows.size()) {
      page.code = OutcomeCode::kRowCountDiffers;
      page.first = static_cast<int64_t>(given.size());
      page.second = static_cast<int64_t>(rows.size());
      refusals.push_back({page, {groupPath + ".rows", 0, 0}});
    }
  }
}

// A value taken: the first row (row i of page g) that gives its parameter one.
struct Taken {
  std::size_t g, i;
  uint8_t param;
  int32_t value;
  FilePlace at;
};

// The values taken, in page and row order, one per parameter, each checked against the
// printer (PlanApply).
std::vector<Taken> TakeValues(const SettingsFile& file, const PrinterData& printer, const PrinterPages& pages,
                              bool includeCalibration, std::vector<Refusal>& refusals) {
  std::vector<Taken> taken;
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    // Calibration pages that are left out contribute no values, since the loop condition fails
    // before any row.
    for (std::size_t i = 0; GroupTaken(g, includeCalibration) && i < ShownRows(file, g).size(); ++i) {
      FilePlace at;
      const std::optional<int32_t> value = RowValue(file, g, i, &at);
      if (!value) continue;
      const uint8_t param = ShownRows(file, g)[i].param.value_or(0);
      // A linear search keeps the first row that gives a parameter; a later row with the same
      // value is dropped silently, and one with another value is refused with both places.
      const auto seen = std::find_if(taken.begin(), taken.end(), [param](const Taken& t) { return t.param == param; });
      if (seen == taken.end()) {
        taken.push_back({g, i, param, *value, at});
      } else if (seen->value != *value) {
        // pages[g][i] is in range because PlanApply runs this only after CompareRows found the
        // file's pages and the printer's of equal length.
        Outcome twice = AtRow(OutcomeCode::kTwoValues, g, i, pages[g][i]);
        twice.first = seen->value;
        twice.where = seen->at;
        twice.second = *value;
        twice.otherWhere = at;
        refusals.push_back({std::move(twice), at});
      }
    }
  }
  for (const Taken& t : taken) {
    Outcome what = AtRow(OutcomeCode::kNoSuchParam, t.g, t.i, pages[t.g][t.i]);
    what.first = t.value;
    what.where = t.at;
    // A parameter the printer has no slot for is the printer's fault and is not checked further.
    if (t.param >= printer.pnt_params.size()) {
      refusals.push_back({std::move(what), t.at, true});
      continue;
    }
    // What the printer holds now is no change, wherever it lies.
    if (t.value == -1 || t.value == printer.pnt_params[t.param]) continue;
    const ParamLimit* limit = printer.Limit(t.param);
    if (!limit) {
      what.code = OutcomeCode::kNoLimits;
      refusals.push_back({std::move(what), t.at, true});
    } else if (t.value < limit->minimum || t.value > limit->maximum) {
      what.code = OutcomeCode::kOutOfLimits;
      what.second = limit->minimum;
      what.third = limit->maximum;
      refusals.push_back({std::move(what), t.at});
    }
  }
  return taken;
}

// The limits a file gives (a row's or a parameter's, at `path`) that differ from the
// printer's record: each an edit not taken.
template <typename Given>
void IgnoreLimits(const std::string& path, const Given& given, const ParamLimit* printer,
                  std::vector<Ignored>& ignored) {
  // Each of min, max and default is recorded, as the path plus its key, when the file gives it and
  // the printer has either no limit record or a different number.
  const auto differs = [&](const char* key, const std::optional<int32_t>& value, int32_t ParamLimit::*now) {
    if (!value || (printer && *value == printer->*now)) return;
    ignored.push_back({path + "." + key, OutcomeCode::kIgnoredLimits});
  };
  differs("min", given.min, &ParamLimit::minimum);
  differs("max", given.max, &ParamLimit::maximum);
  differs("default", given.def, &ParamLimit::def);
}

// What the file says that is not taken, wherever it differs from the printer.
void IgnoreEdits(const SettingsFile& file, const PrinterData& printer, const PrinterPages& pages, bool includeCalibration,
                 ApplyPlan& plan) {
  // True when the printer has no value for the parameter or a different one.
  const auto differs = [&](std::size_t param, int32_t value) {
    const int32_t* now = printer.Value(param);
    return !now || *now != value;
  };
  // The pages taken show the printer's rows, which the file's matched row by row.
  std::vector<bool> onPage(256, false);
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    const bool taken = GroupTaken(g, includeCalibration);
    for (std::size_t i = 0; i < ShownRows(file, g).size(); ++i) {
      const printerfile::Row& row = ShownRows(file, g)[i];
      const uint8_t param = row.param.value_or(0);
      FilePlace at;
      const std::optional<int32_t> value = RowValue(file, g, i, &at);
      // Every row marks its parameter, calibration pages included; a uint8_t parameter always
      // indexes within the 256 slots.
      onPage[param] = true;
      // A label's text edited beside the printer's bytes: the bytes were compared, and the
      // text, which describes the printer, is not written.
      if (taken && i < pages[g].size() && row.label->bytes && row.label->text && pages[g][i].label &&
          FromUtf8(*row.label->text) != *pages[g][i].label) {
        plan.ignored.push_back({RowPath(g, i) + ".label.text", OutcomeCode::kIgnoredLabelText});
      }
      // On a calibration page left out, a value that differs from the printer's is reported, and
      // the plan notes that calibration was skipped.
      if (!taken && value && differs(param, *value)) {
        plan.ignored.push_back({at.path, OutcomeCode::kIgnoredCalibration});
        plan.calibrationLeftOut = true;
      }
      IgnoreLimits(RowPath(g, i), row, printer.Limit(param), plan.ignored);
      // A value name that is not the name of the row's value, where the value is the
      // printer's: an edit of the name alone, which describes the printer. (A changed value
      // leaves its old name behind; -1 shows its default's name.)
      if (row.valueName && value && *value != -1 && !differs(param, *value)) {
        const std::optional<std::u16string> name = FileValueName(file, row, *value);
        const bool plain = row.base == PLAIN_NUMBERS;
        // The expected name is the file's name for the value, or its decimal form on plain-number
        // rows; with neither, nothing is compared.
        if ((name || plain) && FromUtf8(*row.valueName) != (name ? *name : Decimal(*value))) {
          plan.ignored.push_back({RowPath(g, i) + ".valueName", OutcomeCode::kIgnoredValueName});
        }
      }
    }
  }
  // Only the first 256 parameter entries are looked at, matching onPage's size; a value there
  // counts as ignored only when no page row carries that parameter.
  for (std::size_t p = 0; p < std::min<std::size_t>(file.parameters.size(), 256); ++p) {
    FilePlace at;
    const std::optional<int32_t> value = ParamValue(file, p, &at);
    if (value && !onPage[p] && differs(p, *value)) plan.ignored.push_back({at.path, OutcomeCode::kIgnoredNoPage});
    IgnoreLimits("parameters[" + std::to_string(p) + "]", file.parameters[p], printer.Limit(p), plan.ignored);
  }
}

}  // namespace

ApplyPlan PlanApply(const SettingsFile& file, const PrinterData& printer, const PrinterPages& pages,
                    bool includeCalibration) {
  ApplyPlan plan;
  // values starts as a copy of the printer's parameters and ends as what would be written.
  plan.values = printer.pnt_params;
  CompareRows(file, pages, includeCalibration, plan.refusals);
  // TakeValues runs only when CompareRows refused nothing, since it indexes the printer's pages by
  // the file's row numbers.
  const std::vector<Taken> taken =
      plan.refusals.empty() ? TakeValues(file, printer, pages, includeCalibration, plan.refusals) : std::vector<Taken>();
  if (plan.refusals.empty()) {
    for (const Taken& t : taken) {
      // t.param is in range because TakeValues refuses parameters beyond the printer's count, and
      // no refusal was made.
      if (plan.values[t.param] == t.value) continue;
      const PrinterRow& row = pages[t.g][t.i];
      // A row without a decoded label is named by the parameter word and its number instead.
      plan.changes.push_back({static_cast<uint8_t>(t.g), static_cast<uint8_t>(t.i), t.param,
                              row.label ? *row.label : texts::kParamWord + Decimal(t.param), plan.values[t.param],
                              t.value});
      plan.values[t.param] = t.value;
    }
    // Ignored edits are listed only for a plan with no refusals.
    IgnoreEdits(file, printer, pages, includeCalibration, plan);
  }
  // The printer's faults first, each kind in the order found.
  std::stable_partition(plan.refusals.begin(), plan.refusals.end(), [](const Refusal& r) { return r.printer; });
  return plan;
}

std::vector<Outcome> RestoreDifferences(const PrinterData& printer) {
  std::vector<Outcome> found;
  for (std::size_t p = 0; p < printer.pnt_params.size(); ++p) {
    const int32_t v = printer.pnt_params[p];
    const ParamLimit* limit = printer.Limit(p);
    // -1, or a value equal to its default, needs no restore; value 7 with default 5 gives
    // kRestoreDiffers with 7 and 5, and a parameter without limits is reported with its value
    // alone.
    if (v == -1 || (limit && v == limit->def)) continue;
    Outcome differs = limit ? Coded(OutcomeCode::kRestoreDiffers, v, limit->def) : Coded(OutcomeCode::kRestoreNoDefault, v);
    differs.param = static_cast<int>(p);
    found.push_back(std::move(differs));
  }
  return found;
}

std::vector<Outcome> ReadBackDifferences(const std::vector<int32_t>& written, const std::vector<int32_t>& read,
                                         const PrinterPages& pages) {
  // Finds the first row on any page that shows the parameter; that row's label may itself be
  // empty.
  const auto labelOf = [&pages](std::size_t p) -> std::optional<std::u16string> {
    for (const std::vector<PrinterRow>& rows : pages) {
      for (const PrinterRow& row : rows) {
        if (row.param == p) return row.label;
      }
    }
    return std::nullopt;
  };
  std::vector<Outcome> found;
  // Scans to the end of the longer list: a written list of size 3 and a read list of size 4 report
  // parameter 3 as read but not written, with no written value.
  for (std::size_t p = 0; p < std::max(written.size(), read.size()); ++p) {
    if (p < written.size() && p < read.size() && written[p] == read[p]) continue;
    Outcome differs = p >= written.size() ? Coded(OutcomeCode::kReadBackNotWritten, {}, read[p])
                      : p >= read.size()  ? Coded(OutcomeCode::kReadBackMissing, written[p])
                                          : Coded(OutcomeCode::kReadBackDiffers, written[p], read[p]);
    differs.param = static_cast<int>(p);
    differs.label = labelOf(p);
    found.push_back(std::move(differs));
  }
  return found;
}

}  // namespace velmo::config
