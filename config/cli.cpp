#include "config/cli.h"

#include "config/texts.h"

namespace velmo::config {

namespace {

ParsedCommand Error(const std::u16string& what) {
  ParsedCommand parsed;
  parsed.error = what;
  return parsed;
}

bool IsOption(const std::u16string& arg) { return arg.size() > 1 && arg[0] == u'-'; }

}  // namespace

ParsedCommand ParseCommandLine(const std::vector<std::u16string>& args) {
  if (args.empty()) return Error(u"");
  const std::u16string& verb = args[0];
  ParsedCommand parsed;
  Command& command = parsed.command;
  std::vector<std::u16string> files;
  bool yes = false;

  if (verb == u"help" || verb == u"--help" || verb == u"-h" || verb == u"-?" || verb == u"/?") {
    if (args.size() > 1) return Error(texts::kExtraArgument + args[1]);
    parsed.ok = true;
    command.verb = Verb::kHelp;
    return parsed;
  }
  if (verb == u"status") {
    command.verb = Verb::kStatus;
  } else if (verb == u"dump") {
    command.verb = Verb::kDump;
  } else if (verb == u"apply") {
    command.verb = Verb::kApply;
  } else if (verb == u"restore-defaults") {
    command.verb = Verb::kRestoreDefaults;
  } else {
    return Error(texts::kUnknownCommand + verb);
  }

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    bool known = false;
    if (IsOption(arg)) {
      switch (command.verb) {
        case Verb::kStatus:
          known = arg == u"--json" && !command.json;
          command.json = true;
          break;
        case Verb::kApply:
          if (arg == u"--dry-run" && !command.dryRun) {
            known = command.dryRun = true;
          } else if (arg == u"--include-calibration" && !command.includeCalibration) {
            known = command.includeCalibration = true;
          }
          break;
        case Verb::kRestoreDefaults:
          known = arg == u"--yes" && !yes;
          yes = true;
          break;
        default:
          break;
      }
      if (!known) return Error(texts::kUnknownOption + arg);
      continue;
    }
    // A plain argument is the file of dump and apply, and nothing else.
    if ((command.verb == Verb::kDump || command.verb == Verb::kApply) && files.empty()) {
      files.push_back(arg);
      continue;
    }
    return Error(texts::kExtraArgument + arg);
  }

  if (command.verb == Verb::kDump || command.verb == Verb::kApply) {
    if (files.empty()) return Error(texts::kFileMissing);
    command.file = files[0];
  }
  if (command.verb == Verb::kRestoreDefaults && !yes) return Error(texts::kRestoreNeedsYes);
  parsed.ok = true;
  return parsed;
}

}  // namespace velmo::config
