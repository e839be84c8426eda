#pragma once
// The tool's command line and its exit codes.

#include <string>
#include <vector>

namespace velmo::config {

enum ExitCode : int {
  kExitDone = 0,
  kExitUsage = 1,
  kExitNoPrinter = 2,      // no printer, port not ready, no component, a reply that did not come whole
  kExitFileRefused = 3,    // unreadable, malformed, out of limits, another model; a target not writable
  kExitReadBackDiffers = 4,
  kExitNotVerified = 5,    // written, but the printer did not answer the read-back
  kExitPrinterHeld = 6,    // a monitor or another copy of the tool works on the printer
  kExitSettingsDiffer = 7, // diff: the two files' settings differ; check: the printer's differ from the file's
};

enum class Verb { kHelp, kVersion, kStatus, kDump, kApply, kRestoreDefaults, kDiff, kTrace, kCheck, kReport };

struct Command {
  Verb verb = Verb::kHelp;
  std::u16string file;              // dump, apply, check; diff's first file; report's folder
  std::u16string otherFile;         // diff's second file
  std::u16string profileOut;        // trace --profile OUT.json
  bool json = false;                // status, apply and check --json
  bool dryRun = false;              // apply --dry-run
  bool includeCalibration = false;  // apply and check --include-calibration
  bool yes = false;                 // restore-defaults --yes, which it needs
};

struct ParsedCommand {
  bool ok = false;
  Command command;
  std::u16string error;  // when not ok: what is wrong, for the line before the usage
};

// The arguments after the program's name. help, --help, -h, -? and /? ask for the usage
// (kHelp), --version for the version; no arguments at all are a usage error with an empty
// text.
ParsedCommand ParseCommandLine(const std::vector<std::u16string>& args);

}  // namespace velmo::config
