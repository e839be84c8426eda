#include "config/apply_plan.h"

#include <algorithm>
#include <map>

#include "config/texts.h"
#include "config/utf.h"
#include "core/page_table.h"
#include "link/bytes.h"
#include "printerdata/format.h"

namespace velmo::config {

bool GroupTaken(std::size_t g, bool includeCalibration) {
  return includeCalibration || !ParamPageEntry(static_cast<int>(g)).calibration;
}

namespace {

const char16_t* PageName(std::size_t g) { return ParamPageEntry(static_cast<int>(g)).name; }

std::u16string Quoted(const std::u16string& text) { return u"“" + text + u"”"; }

// The file's label as a person reads it: its text, or its bytes when it gives no text.
std::u16string FileLabel(const FileRow& row) {
  if (row.labelText) return Quoted(ShownText(FromUtf8(*row.labelText)));
  const std::string bytes = row.labelBytes.value_or("");
  return u"hex " + Quoted(FromUtf8(HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

// The printer's label as it came, or "参数 n" when it cannot be read.
std::u16string PrinterLabelAsSent(const PrinterRow& row) {
  return row.label ? *row.label : texts::kParamWord + Decimal(row.param);
}

// The same as the tool shows it: a printer's control characters never reach the console.
std::u16string PrinterLabel(const PrinterRow& row) { return ShownText(PrinterLabelAsSent(row)); }

// "系统参数第 3 行"
std::u16string RowWhere(std::size_t g, std::size_t i) {
  return PageName(g) + std::u16string(texts::kRowWord) + Decimal(static_cast<int64_t>(i + 1)) + texts::kRowWordEnd;
}

// "系统参数第 3 行“打印模式”（参数 0）"
std::u16string RowName(std::size_t g, std::size_t i, const PrinterRow& row) {
  return RowWhere(g, i) + Quoted(PrinterLabel(row)) + u"（" + texts::kParamWord + Decimal(row.param) + u"）";
}

std::u16string HexOf(const std::string& bytes) {
  return FromUtf8(HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

bool SameLabel(const FileRow& file, const PrinterRow& printer) {
  if (file.labelBytes) return *file.labelBytes == printer.labelBytes;
  return printer.label && FromUtf8(file.labelText.value_or("")) == *printer.label;
}

}  // namespace

namespace {

Refusal Refused(std::u16string message, FilePlace place = {}) { return {std::move(message), std::move(place)}; }

// The limits a file gives that differ from the printer's record: each an edit not taken.
void IgnoreLimits(const FileLimits& limits, const ParamLimit* printer, std::vector<Ignored>& ignored) {
  const std::pair<const char*, const std::optional<int32_t>*> keys[] = {
      {"min", &limits.minimum}, {"max", &limits.maximum}, {"default", &limits.def}};
  for (const auto& key : keys) {
    if (!*key.second) continue;
    const int32_t given = **key.second;
    const bool same = printer && given == (key.first[1] == 'i' ? printer->minimum
                                           : key.first[1] == 'a' ? printer->maximum
                                                                 : printer->def);
    if (!same) ignored.push_back({limits.place.path + "." + key.first, texts::kIgnoredLimits});
  }
}

}  // namespace

namespace {

ApplyPlan Plan(const SettingsFile& file, const PrinterData& printer,
               const std::array<std::vector<PrinterRow>, kGroupCount>& pages, bool includeCalibration) {
  ApplyPlan plan;
  plan.values = printer.pnt_params;
  const auto taken = [includeCalibration](std::size_t g) { return GroupTaken(g, includeCalibration); };

  // The file must describe the same pages, row by row: otherwise it belongs to another model.
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    if (!taken(g)) continue;
    const FileGroup& group = file.groups[g];
    const std::vector<PrinterRow>& rows = pages[g];
    const std::string groupPath = "groups[" + std::to_string(g) + "]";
    if (!group.present) {
      plan.refusals.push_back(Refused(PageName(g) + std::u16string(u"：") + texts::kGroupMissing +
                                          Decimal(static_cast<int64_t>(g)) + texts::kGroupMissingEnd,
                                      {groupPath, 0, 0}));
      continue;
    }
    const std::size_t n = std::min(group.rows.size(), rows.size());
    bool same = true;
    for (std::size_t i = 0; i < n && same; ++i) {
      const FileRow& f = group.rows[i];
      const PrinterRow& p = rows[i];
      if (f.param == p.param && SameLabel(f, p)) continue;
      same = false;
      FilePlace at = f.rowAt;
      at.path = groupPath + ".rows[" + std::to_string(i) + "]";
      // A label the printer sent empty, or that cannot be read where the file gives only a
      // text, is a fault of the printer's answer: nothing can be said of the file's.
      const bool empty = p.labelBytes.empty();
      if (f.param == p.param && (empty || (!f.labelBytes && !p.label))) {
        std::u16string message = texts::kPrinterAnswerWrong + RowWhere(g, i) + u"（" + texts::kParamWord +
                                 Decimal(p.param) + u"）";
        message += empty ? std::u16string(texts::kLabelEmpty)
                         : texts::kLabelNotConvertible + HexOf(p.labelBytes) + texts::kLabelNotConvertibleEnd;
        message += texts::kCannotCompareWith + FileLabel(f) + texts::kCannotCompareEnd;
        plan.refusals.push_back({std::move(message), at, true});
        continue;
      }
      std::u16string message = texts::kAnotherModel + RowName(g, i, p) + texts::kInFile + FileLabel(f) + u"（" +
                               texts::kParamWord + Decimal(f.param) + u"）" + texts::kSee + f.place;
      // Two labels that look the same: their bytes tell them apart.
      const std::u16string fileShown = f.labelText ? ShownText(FromUtf8(*f.labelText)) : std::u16string();
      if (f.param == p.param && f.labelBytes && p.label && fileShown == PrinterLabel(p)) {
        message += texts::kSameAsShown + HexOf(p.labelBytes) + texts::kSameAsShownFile + HexOf(*f.labelBytes) +
                   texts::kSameAsShownEnd;
      }
      plan.refusals.push_back(Refused(std::move(message), at));
    }
    if (same && group.rows.size() != rows.size()) {
      plan.refusals.push_back(Refused(std::u16string(texts::kAnotherModel) + PageName(g) + texts::kRowCountDiffers +
                                          Decimal(static_cast<int64_t>(group.rows.size())) + texts::kPrinterHas +
                                          Decimal(static_cast<int64_t>(rows.size())) + texts::kRowCountEnd,
                                      {groupPath + ".rows", 0, 0}));
    }
  }
  if (!plan.refusals.empty()) return plan;

  // The values taken, in page and row order; a parameter shown twice must have one value.
  struct Taken {
    std::size_t g, i;
    const FileRow* row;
  };
  std::map<uint8_t, Taken> byParam;
  std::vector<uint8_t> order;
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    if (!taken(g)) continue;
    for (std::size_t i = 0; i < file.groups[g].rows.size(); ++i) {
      const FileRow& row = file.groups[g].rows[i];
      if (!row.value) continue;
      const auto seen = byParam.find(row.param);
      if (seen == byParam.end()) {
        byParam.emplace(row.param, Taken{g, i, &row});
        order.push_back(row.param);
      } else if (*seen->second.row->value != *row.value) {
        plan.refusals.push_back(Refused(RowName(g, i, pages[g][i]) + texts::kTwoValues +
                                            Decimal(*seen->second.row->value) + texts::kSee +
                                            seen->second.row->valuePlace + u"；" + Decimal(*row.value) + texts::kSee +
                                            row.valuePlace,
                                        row.valueAt));
      }
    }
  }

  for (uint8_t param : order) {
    const Taken& t = byParam.at(param);
    const int32_t value = *t.row->value;
    const std::u16string name = RowName(t.g, t.i, pages[t.g][t.i]) + u"：";
    const std::u16string where = texts::kSee + t.row->valuePlace;
    // Every parameter may be left to its default, but only one that the printer has. The
    // row is the printer's own (its page lists the parameter): a parameter without a value,
    // or without limits to check a new value against, is a fault of the printer's answer.
    if (param >= printer.pnt_params.size()) {
      plan.refusals.push_back({texts::kPrinterAnswerWrong + name + texts::kNoSuchParam + texts::kNoSuchParamOnPage,
                               t.row->valueAt, true});
      continue;
    }
    // What the printer holds now is no change, wherever it lies.
    if (value == -1 || value == printer.pnt_params[param]) continue;
    const ParamLimit* limit = printer.Limit(param);
    if (!limit) {
      plan.refusals.push_back({texts::kPrinterAnswerWrong + name + texts::kNoLimits + Decimal(value), t.row->valueAt, true});
    } else if (value < limit->minimum || value > limit->maximum) {
      plan.refusals.push_back(Refused(name + texts::kValueWord + Decimal(value) + texts::kOutOfLimits +
                                          Decimal(limit->minimum) + u".." + Decimal(limit->maximum) + where,
                                      t.row->valueAt));
    }
  }
  if (!plan.refusals.empty()) return plan;

  for (uint8_t param : order) {
    const Taken& t = byParam.at(param);
    const int32_t value = *t.row->value;
    if (plan.values[param] == value) continue;
    plan.changes.push_back({static_cast<uint8_t>(t.g), static_cast<uint8_t>(t.i), param,
                            PrinterLabelAsSent(pages[t.g][t.i]), plan.values[param], value});
    plan.values[param] = value;
  }

  // What the file says that is not taken, wherever it differs from the printer.
  const auto differs = [&](std::size_t param, int32_t value) {
    const int32_t* now = printer.Value(param);
    return !now || *now != value;
  };
  std::vector<bool> onPage(256, false);
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    const bool fromPrinter = taken(g);
    const std::size_t rows = fromPrinter ? pages[g].size() : file.groups[g].rows.size();
    for (std::size_t i = 0; i < rows; ++i) onPage[fromPrinter ? pages[g][i].param : file.groups[g].rows[i].param] = true;
  }
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    for (std::size_t i = 0; i < file.groups[g].rows.size(); ++i) {
      const FileRow& row = file.groups[g].rows[i];
      // A label's text edited beside the printer's bytes: the bytes were compared, and the
      // text, which describes the printer, is not written.
      if (taken(g) && i < pages[g].size() && row.labelBytes && row.labelText && pages[g][i].label &&
          FromUtf8(*row.labelText) != *pages[g][i].label) {
        plan.ignored.push_back({row.rowAt.path + ".label.text", texts::kIgnoredLabelText});
      }
      if (!taken(g) && row.value && differs(row.param, *row.value)) {
        plan.ignored.push_back({row.valueAt.path, texts::kIgnoredCalibration});
        plan.calibrationLeftOut = true;
      }
      IgnoreLimits(row.limits, printer.Limit(row.param), plan.ignored);
      // A value name that is not the name of the row's value, where the value is the
      // printer's: an edit of the name alone, which describes the printer. (A changed value
      // leaves its old name behind; -1 shows its default's name.)
      if (row.valueName && row.value && *row.value != -1 && !differs(row.param, *row.value)) {
        const std::optional<std::u16string> name = FileValueName(file, row, *row.value);
        const bool plain = row.base && *row.base == PLAIN_NUMBERS;
        const std::u16string expected = name ? *name : Decimal(*row.value);
        if ((name || plain) && FromUtf8(*row.valueName) != expected) {
          plan.ignored.push_back({row.limits.place.path + ".valueName", texts::kIgnoredValueName});
        }
      }
    }
  }
  for (std::size_t p = 0; p < file.parameters.size(); ++p) {
    const FileParam& parameter = file.parameters[p];
    if (parameter.value && !onPage[p] && differs(p, *parameter.value)) {
      plan.ignored.push_back({parameter.valueAt.path, texts::kIgnoredNoPage});
    }
    IgnoreLimits(parameter.limits, printer.Limit(p), plan.ignored);
  }
  return plan;
}

}  // namespace

ApplyPlan PlanApply(const SettingsFile& file, const PrinterData& printer,
                    const std::array<std::vector<PrinterRow>, kGroupCount>& pages, bool includeCalibration) {
  ApplyPlan plan = Plan(file, printer, pages, includeCalibration);
  // The printer's faults first, each kind in the order found.
  std::stable_partition(plan.refusals.begin(), plan.refusals.end(), [](const Refusal& r) { return r.printer; });
  return plan;
}

std::vector<std::u16string> RestoreDifferences(const PrinterData& printer) {
  std::vector<std::u16string> lines;
  for (std::size_t p = 0; p < printer.pnt_params.size(); ++p) {
    const int32_t v = printer.pnt_params[p];
    if (v == -1) continue;
    const ParamLimit* limit = printer.Limit(p);
    if (limit && v == limit->def) continue;
    std::u16string line = texts::kParamWord + Decimal(static_cast<int64_t>(p)) + texts::kReadsNow + Decimal(v);
    line += limit ? texts::kFactoryDefault + Decimal(limit->def) : std::u16string(texts::kNoFactoryDefault);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::u16string> ReadBackDifferences(const std::vector<int32_t>& written, const std::vector<int32_t>& read,
                                                const std::array<std::vector<PrinterRow>, kGroupCount>& pages) {
  const auto label = [&](std::size_t param) {
    for (const std::vector<PrinterRow>& rows : pages) {
      for (const PrinterRow& row : rows) {
        if (row.param == param) return PrinterLabel(row);
      }
    }
    return texts::kParamWord + Decimal(static_cast<int64_t>(param));
  };
  std::vector<std::u16string> lines;
  for (std::size_t p = 0; p < std::max(written.size(), read.size()); ++p) {
    if (p < written.size() && p < read.size() && written[p] == read[p]) continue;
    std::u16string line = label(p);
    line += p < written.size() ? texts::kWroteReads + Decimal(written[p]) : std::u16string(texts::kWroteNothing);
    line += p < read.size() ? texts::kReads + Decimal(read[p]) : std::u16string(texts::kReadsNothing);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace velmo::config
