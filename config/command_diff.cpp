// diff: two files compared with no printer, row by row of the pages they show, a row found
// by its page and parameter.
#include "config/runner.h"
#include "core/page_table.h"
#include "printerdata/format.h"

namespace velmo::config {

namespace {

// Returns the first shown row with that parameter. A row with no parameter counts as parameter 0.
std::optional<std::size_t> Find(const SettingsFile& file, std::size_t g, uint8_t param) {
  const printerfile::Rows& rows = ShownRows(file, g);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].param.value_or(0) == param) return r;
  }
  return std::nullopt;
}

// "浓 (2)", the number alone, or "（无值）".
std::u16string Shown(const SettingsFile& file, std::size_t g, std::size_t r) {
  const std::optional<int32_t> value = RowValue(file, g, r);
  return value ? NamedValue(*value, FileValueName(file, ShownRows(file, g)[r], *value)) : texts::kNoValue;
}

void Line(Runner& run, std::size_t g, const printerfile::Row& row, const std::u16string& what) {
  const std::optional<std::string>& label = row.label->text;
  // Without a label, DiffLine names the row by the parameter word and its number.
  run.Out(DiffLine(g, label ? std::optional(FromUtf8(*label)) : std::nullopt, row.param.value_or(0), what));
}

}  // namespace

std::u16string DiffLine(std::size_t group, const std::optional<std::u16string>& label, int param,
                        const std::u16string& what) {
  const std::u16string number = Decimal(param);
  const std::u16string shown = label ? ShownText(*label) : texts::kParamWord + number;
  return Fill(texts::kDiffLine, {ParamPageEntry(static_cast<int>(group)).name, shown, number, what});
}

int RunDiff(Runner& run) {
  const std::u16string names[] = {run.command.file, run.command.otherFile};
  SettingsFile files[2];
  // Either file being refused ends the command before anything is compared.
  for (std::size_t side = 0; side < 2; ++side) {
    if (!run.ReadFile(names[side], files[side], texts::kDiffRefused)) return kExitFileRefused;
  }
  // Each page's rows of the first file, then those only the second shows.
  bool differ = false;
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    for (std::size_t side = 0; side < 2; ++side) {
      // Each file's rows are looked up in the other. Side 0 reports rows missing from the second
      // file and value differences, while side 1 reports only rows missing from the first, so a
      // differing pair is listed once.
      const SettingsFile &mine = files[side], &theirs = files[1 - side];
      for (std::size_t r = 0; r < ShownRows(mine, g).size(); ++r) {
        const printerfile::Row& row = ShownRows(mine, g)[r];
        const std::optional<std::size_t> other = Find(theirs, g, row.param.value_or(0));
        if (!other) {
          Line(run, g, row, Fill(texts::kOnlyIn, {ShownText(names[side])}));
          differ = true;
        } else if (side == 0 && RowValue(mine, g, r) != RowValue(theirs, g, *other)) {
          Line(run, g, row, Fill(texts::kDiffValues, {Shown(mine, g, r), Shown(theirs, g, *other)}));
          differ = true;
        }
      }
    }
  }
  run.Err(differ ? texts::kSettingsDiffer : texts::kSettingsEqual);
  return differ ? kExitSettingsDiffer : kExitDone;
}

}  // namespace velmo::config
