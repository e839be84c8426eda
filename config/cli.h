#pragma once
// The tool's command line and its exit codes.

#include <string>
#include <vector>

namespace velmo::config {

enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 1,
  kExitNoPrinter = 2,      // no printer, port not ready, no component, a transaction that did not run
  kExitFileRefused = 3,    // unreadable, malformed, out of limits, another model
  kExitReadBackDiffers = 4,
  kExitNotVerified = 5,    // written, but the printer did not answer the read-back
  kExitMonitorRuns = 6,
};

enum class Verb { kHelp, kStatus, kDump, kApply, kRestoreDefaults };

struct Command {
  Verb verb = Verb::kHelp;
  std::u16string file;              // dump, apply
  bool json = false;                // status --json
  bool dryRun = false;              // apply --dry-run
  bool includeCalibration = false;  // apply --include-calibration
};

struct ParsedCommand {
  bool ok = false;
  Command command;
  std::u16string error;  // when not ok: what is wrong, for the line before the usage
};

// The arguments after the program's name. help, --help, -h, -? and /? ask for the usage
// (kHelp); no arguments at all are a usage error with an empty text.
ParsedCommand ParseCommandLine(const std::vector<std::u16string>& args);

}  // namespace velmo::config
