// restore-defaults: the printer's factory defaults, read back and checked.
#include "config/apply_plan.h"
#include "config/runner.h"
#include "core/save_plan.h"
#include "printerdata/readers.h"

namespace velmo::config {

namespace {

int RestoreDefaults(Runner& run) {
  if (const int found = run.Start(); found != kExitDone) return found;
  PrinterData data;
  const ReadOutcome before = ReadParamValues(run.port, data);
  if (!run.AllRan(before.transaction.Ran())) return kExitNoPrinter;
  // As the monitor: with no values, nothing is sent; otherwise the command alone. A
  // printer that gives no values has answered badly: nothing was restored.
  const RestorePlan plan = PlanRestore(data);
  if (plan.nothingToDo) {
    run.Err(texts::kRestoreNoValues);
    return kExitNoPrinter;
  }
  // The values before are what the read-back is judged by: they must be whole themselves.
  if (!run.Whole({before.fill}, texts::kRestoreNotSent)) return kExitNoPrinter;
  if (!run.AllRan(SendRestore(run.port, plan).Ran(), texts::kWriteNotSent)) return kExitNoPrinter;

  // What the printer holds now: every value -1, or its limits record's default. The
  // read-back must hold as many whole values as the read before. The limits are asked
  // only when a value is not -1.
  PrinterData after;
  const ReadOutcome readBack = ReadParamValues(run.port, after);
  if (!readBack.transaction.Ran()) {
    run.Err(texts::kRestoreNotVerified);
    return kExitNotVerified;
  }
  if (!run.Whole({readBack.fill, 0, data.pnt_params.size()}, texts::kRestoreNotVerifiedShort)) return kExitNotVerified;
  bool allUnset = true;
  for (const int32_t v : after.pnt_params) allUnset = allUnset && v == -1;
  if (!allUnset) {
    const ReadOutcome limits = ReadParamLimits(run.port, after);
    run.messages.Show(limits.warnings);
    if (!limits.transaction.Ran()) {
      run.Err(texts::kRestoreNotVerified);
      return kExitNotVerified;
    }
  }
  const std::vector<Outcome> differences = RestoreDifferences(after);
  run.Err(differences.empty() ? texts::kRestoreVerified : texts::kRestoreDiffers);
  for (const Outcome& differs : differences) run.Err(OutcomeText(differs));
  return differences.empty() ? kExitDone : kExitReadBackDiffers;
}

}  // namespace

int RunRestoreDefaults(Runner& run) { return run.Advise(RestoreDefaults(run)); }

}  // namespace velmo::config
