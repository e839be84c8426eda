// check: the printer compared with a settings file, exactly as apply --dry-run reads and
// plans them (RunApply runs it up to the plan), with nothing written. Each change apply
// would make is a difference, listed as diff lists a row: the printer's value, then the
// file's. What apply would not take (ignored edits, calibration without
// --include-calibration) is said as apply says it and makes no difference: a remediation
// that runs apply could never make it go away.
#include "config/runner.h"

namespace velmo::config {

int CheckVerdict(Runner& run, const std::vector<ChangeItem>& changes) {
  for (const auto& [change, printerName, fileName] : changes) {
    if (run.command.json) break;
    // The label is the printer's, or "参数 n" where it gave none, as diff names such a row.
    run.Out(DiffLine(change.group, change.label, change.param,
                     Fill(texts::kDiffValues, {NamedValue(change.from, printerName), NamedValue(change.to, fileName)})));
  }
  run.Err(changes.empty() ? texts::kPrinterMatches : texts::kPrinterDiffers);
  return changes.empty() ? kExitDone : kExitSettingsDiffer;
}

}  // namespace velmo::config
