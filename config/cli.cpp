/*
 * Parses the arguments after the program's name into a Command. A help word or --version must
 * stand alone. Any other first argument is looked up in a table of verbs, each with its number of
 * file arguments and up to three options, which are bound by member pointers to the Command's
 * switches or value strings. Options may come before, between or after the files, and each may be
 * given only once. Every fault returns a ParsedCommand with ok false and a text naming the fault.
 */
#include "config/cli.h"

#include <algorithm>

#include "config/texts.h"

namespace velmo::config {

namespace {

// Each command: its name, how many plain arguments (files) it takes, and its options.
struct Option {
  const char16_t* name = nullptr;
  // A switch sets only `flag`, while an option that takes a value sets only `value`, as --profile
  // does; the parser tells the two apart by whether `value` is null.
  bool Command::*flag = nullptr;
  std::u16string Command::*value = nullptr;  // an option followed by its value (a file)
};
const struct {
  const char16_t* name;
  Verb verb;
  std::size_t files;
  // Unused slots are value-initialized with a null name, which the option lookup skips.
  Option options[3];
} kCommands[] = {
    {u"status", Verb::kStatus, 0, {{u"--json", &Command::json}}},
    {u"dump", Verb::kDump, 1, {}},
    {u"apply", Verb::kApply, 1,
     {{u"--dry-run", &Command::dryRun}, {u"--include-calibration", &Command::includeCalibration}, {u"--json", &Command::json}}},
    {u"restore-defaults", Verb::kRestoreDefaults, 0, {{u"--yes", &Command::yes}}},
    {u"diff", Verb::kDiff, 2, {}},
    {u"trace", Verb::kTrace, 1, {{u"--profile", nullptr, &Command::profileOut}}},
    {u"check", Verb::kCheck, 1, {{u"--json", &Command::json}, {u"--include-calibration", &Command::includeCalibration}}},
    {u"report", Verb::kReport, 1, {}},
};

ParsedCommand Error(const std::u16string& what) {
  ParsedCommand parsed;
  parsed.error = what;
  return parsed;
}

}  // namespace

ParsedCommand ParseCommandLine(const std::vector<std::u16string>& args) {
  if (args.empty()) return Error(u"");
  const std::u16string& verb = args[0];
  ParsedCommand parsed;
  Command& command = parsed.command;
  // The help words are recognised only in first place, so "dump --help" is an unknown option of
  // dump.
  const bool help = verb == u"help" || verb == u"--help" || verb == u"-h" || verb == u"-?" || verb == u"/?";
  if (help || verb == u"--version") {
    if (args.size() > 1) return Error(texts::kExtraArgument + args[1]);
    parsed.ok = true;
    command.verb = help ? Verb::kHelp : Verb::kVersion;
    return parsed;
  }
  const auto known = std::find_if(std::begin(kCommands), std::end(kCommands), [&](const auto& c) { return verb == c.name; });
  if (known == std::end(kCommands)) return Error(texts::kUnknownCommand + verb);
  command.verb = known->verb;

  std::vector<std::u16string> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::u16string& arg = args[i];
    // A lone "-" is taken as a file, because an option needs at least two characters.
    if (arg.size() > 1 && arg[0] == u'-') {
      const auto option = std::find_if(std::begin(known->options), std::end(known->options),
                                       [&arg](const Option& o) { return o.name && arg == o.name; });
      if (option == std::end(known->options)) return Error(texts::kUnknownOption + arg);
      if (option->value) {
        if (!(command.*option->value).empty()) return Error(texts::kRepeatedOption + arg);
        // The next argument is always taken as the value, even if it starts with '-': "trace t
        // --profile --json" sets profileOut to "--json". An empty value is refused, which keeps
        // the repeat test above meaningful.
        if (++i == args.size() || args[i].empty()) return Error(texts::kFileMissing);
        command.*option->value = args[i];
        continue;
      }
      if (command.*option->flag) return Error(texts::kRepeatedOption + arg);
      command.*option->flag = true;
    } else if (files.size() < known->files) {
      files.push_back(arg);
    } else {
      // More files than the verb takes is an error, so "dump a b" fails on b.
      return Error(texts::kExtraArgument + arg);
    }
  }
  if (files.size() < known->files) return Error(texts::kFileMissing);
  if (!files.empty()) command.file = files[0];
  if (files.size() > 1) command.otherFile = files[1];
  // The command line parses, but restore-defaults is still refused without --yes.
  if (command.verb == Verb::kRestoreDefaults && !command.yes) return Error(texts::kRestoreNeedsYes);
  parsed.ok = true;
  return parsed;
}

}  // namespace velmo::config
