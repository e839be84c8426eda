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

// The options each command takes, and where each goes.
bool* OptionOf(Command& command, const std::u16string& arg, bool& yes) {
  switch (command.verb) {
    case Verb::kStatus:
      if (arg == u"--json") return &command.json;
      break;
    case Verb::kApply:
      if (arg == u"--dry-run") return &command.dryRun;
      if (arg == u"--include-calibration") return &command.includeCalibration;
      if (arg == u"--json") return &command.json;
      break;
    case Verb::kRestoreDefaults:
      if (arg == u"--yes") return &yes;
      break;
    default:
      break;
  }
  return nullptr;
}

}  // namespace

ParsedCommand ParseCommandLine(const std::vector<std::u16string>& args) {
  if (args.empty()) return Error(u"");
  const std::u16string& verb = args[0];
  ParsedCommand parsed;
  Command& command = parsed.command;
  std::vector<std::u16string> files;
  bool yes = false;

  const bool help = verb == u"help" || verb == u"--help" || verb == u"-h" || verb == u"-?" || verb == u"/?";
  if (help || verb == u"--version") {
    if (args.size() > 1) return Error(texts::kExtraArgument + args[1]);
    parsed.ok = true;
    command.verb = help ? Verb::kHelp : Verb::kVersion;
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
  } else if (verb == u"diff") {
    command.verb = Verb::kDiff;
  } else {
    return Error(texts::kUnknownCommand + verb);
  }

  // Plain arguments: the file of dump and apply, the two files of diff, and nothing else.
  const std::size_t fileCount = command.verb == Verb::kDiff ? 2 : (command.verb == Verb::kDump || command.verb == Verb::kApply) ? 1 : 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    if (IsOption(arg)) {
      bool* option = OptionOf(command, arg, yes);
      if (!option) return Error(texts::kUnknownOption + arg);
      if (*option) return Error(texts::kRepeatedOption + arg);
      *option = true;
      continue;
    }
    if (files.size() < fileCount) {
      files.push_back(arg);
      continue;
    }
    return Error(texts::kExtraArgument + arg);
  }

  if (files.size() < fileCount) return Error(texts::kFileMissing);
  if (fileCount > 0) command.file = files[0];
  if (fileCount > 1) command.otherFile = files[1];
  if (command.verb == Verb::kRestoreDefaults && !yes) return Error(texts::kRestoreNeedsYes);
  parsed.ok = true;
  return parsed;
}

}  // namespace velmo::config
