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
  if (!row.value) return texts::kNoValue;
  const std::optional<std::u16string> name = FileValueName(file, row, *row.value);
  if (!name) return Decimal(*row.value);
  return ShownText(*name) + u" (" + Decimal(*row.value) + u")";
}

// "系统参数“打印浓度”（参数 5）：…"
void Line(Runner& run, std::size_t g, const FileRow& row, const std::u16string& what) {
  const std::u16string label =
      row.labelText ? ShownText(FromUtf8(*row.labelText)) : texts::kParamWord + Decimal(row.param);
  run.Out(ParamPageEntry(static_cast<int>(g)).name + (u"“" + label + u"”（") + texts::kParamWord +
          Decimal(row.param) + u"）：" + what);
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
        Line(run, g, row, texts::kOnlyIn + ShownText(one) + texts::kOnlyInEnd);
      } else if (row.value != theirs->value) {
        Line(run, g, row, Shown(a, row) + texts::kArrow + Shown(b, *theirs));
      }
      differ = differ || !theirs || row.value != theirs->value;
    }
    for (const FileRow& row : b.groups[g].rows) {
      if (Find(a.groups[g], row.param)) continue;
      Line(run, g, row, texts::kOnlyIn + ShownText(other) + texts::kOnlyInEnd);
      differ = true;
    }
  }
  run.Err(differ ? texts::kSettingsDiffer : texts::kSettingsEqual);
  return differ ? kExitSettingsDiffer : kExitDone;
}

}  // namespace velmo::config
