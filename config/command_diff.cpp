// diff: two files compared with no printer, row by row of the pages they show, a row found
// by its page and parameter.
#include "config/runner.h"
#include "core/page_table.h"
#include "printerdata/format.h"

namespace velmo::config {

namespace {

const FileRow* Find(const FileGroup& group, uint8_t param) {
  for (const FileRow& row : group.rows) {
    if (row.param == param) return &row;
  }
  return nullptr;
}

// "浓 (2)", the number alone, or "（无值）".
std::u16string Shown(const SettingsFile& file, const FileRow& row) {
  return row.value ? NamedValue(*row.value, FileValueName(file, row, *row.value)) : texts::kNoValue;
}

// "系统参数“打印浓度”（参数 5）：…"
void Line(Runner& run, std::size_t g, const FileRow& row, const std::u16string& what) {
  const std::u16string param = Decimal(row.param);
  const std::u16string label = row.labelText ? ShownText(*row.labelText) : texts::kParamWord + param;
  run.Out(Fill(texts::kDiffLine, {ParamPageEntry(static_cast<int>(g)).name, label, param, what}));
}

}  // namespace

int RunDiff(Runner& run) {
  const std::u16string& one = run.command.file;
  const std::u16string& other = run.command.otherFile;
  SettingsFile a, b;
  if (!run.ReadFile(one, a, texts::kDiffRefused) || !run.ReadFile(other, b, texts::kDiffRefused)) {
    return kExitFileRefused;
  }
  bool differ = false;
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    for (const FileRow& row : a.groups[g].rows) {
      const FileRow* theirs = Find(b.groups[g], row.param);
      if (!theirs) {
        Line(run, g, row, Fill(texts::kOnlyIn, {ShownText(one)}));
      } else if (row.value != theirs->value) {
        Line(run, g, row, Fill(texts::kDiffValues, {Shown(a, row), Shown(b, *theirs)}));
      }
      differ = differ || !theirs || row.value != theirs->value;
    }
    for (const FileRow& row : b.groups[g].rows) {
      if (Find(a.groups[g], row.param)) continue;
      Line(run, g, row, Fill(texts::kOnlyIn, {ShownText(other)}));
      differ = true;
    }
  }
  run.Err(differ ? texts::kSettingsDiffer : texts::kSettingsEqual);
  return differ ? kExitSettingsDiffer : kExitDone;
}

}  // namespace velmo::config
