/*
 * Implements the Runner that every command shares, and the entry point that dispatches to the
 * commands. The Runner is the core's message sink: each message goes to the error output,
 * sometimes followed by an explanatory line. A missing component is remembered so Advise does not
 * suggest retrying. Paths the user gives are refused if they name a Windows device, before any
 * file operation runs on them. Start takes the marker and then judges the probe; Whole checks the
 * decoders' measures of the replies; Advise adds the closing hint for a failure code.
 */
#include "config/runner.h"

#include "config/apply_plan.h"
#include "core/page_table.h"
#include "printerdata/format.h"

namespace velmo::config {

namespace {

// Why a path names a device of Windows, not a file (NUL, CON, PRN, AUX, COM1 to COM9, LPT1
// to LPT9, CONIN$, CONOUT$, with or without an extension, in any case): a dump into it is
// lost, and reading it reads no file. None for any other path.
std::optional<std::u16string> DeviceRefusal(const std::u16string& path) {
  // The colon is a separator too, so "C:nul" yields the file "nul". For "D:\out\com3.json", the
  // file is "com3.json", the name before the first dot is "com3", and uppercasing gives "COM3", a
  // numbered device.
  const std::size_t slash = path.find_last_of(u"\\/:");
  const std::u16string file = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
  std::u16string name = file.substr(0, file.find(u'.'));
  while (!name.empty() && name.back() == u' ') name.pop_back();
  // Only ASCII letters are uppercased. Trailing spaces were removed first, so "nul .txt" still
  // matches.
  for (char16_t& c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  // The name must be exactly four characters ending in a digit from 1 to 9, so COM0 and COM10 are
  // not devices here.
  const bool numbered = name.size() == 4 && (name.compare(0, 3, u"COM") == 0 || name.compare(0, 3, u"LPT") == 0) &&
                        name[3] >= u'1' && name[3] <= u'9';
  if (!numbered && name != u"NUL" && name != u"CON" && name != u"PRN" && name != u"AUX" && name != u"CONIN$" &&
      name != u"CONOUT$") {
    return std::nullopt;
  }
  return Fill(texts::kDeviceName, {ShownText(file)});
}

// The line that follows a monitor's message the port passes on, in the user's words.
constexpr std::pair<MessageCode, const char16_t*> kExplained[] = {
    {MessageCode::kLibraryNotFound,
     u"（没有找到端口组件：VelmoDotPrinterUSBPort.dll 应与本程序放在同一个文件夹中，且位数相同。）"},
    // The second line of the EDS warning.
    {MessageCode::kEdsCrc, u"（打印机的 EDS 数据没有通过校验，它描述的参数可能不可靠。）"},
    {MessageCode::kLimitsTooBig, u"（打印机给出的参数范围表比允许的长，这些范围没有被采用。）"},
};

}  // namespace

std::u16string NamedValue(int32_t value, const std::optional<std::u16string>& name) {
  return name ? Fill(texts::kNamedValue, {ShownText(*name), Decimal(value)}) : Decimal(value);
}

Runner::Runner(const Command& command, ToolSystem& system)
    : command(command), system(system), port(system.loader), messages(*this) {
  port.SetListener(&messages);
}

JsonValue JsonObject(std::initializer_list<std::pair<const char*, JsonValue>> members) {
  JsonValue json = JsonValue::Object();
  for (const auto& [key, value] : members) json.Add(key, value);
  return json;
}

// The monitor's fixed texts stay as they are; the line that follows is chosen by the
// message's code. A user told that the component could not be loaded is not told to try
// again.
void Runner::ShowMessage(const Message& message) {
  Err(MessageText(message));
  for (const auto& [code, explained] : kExplained) {
    if (code == message.code) Err(explained);
  }
  // This flag is sticky: once the component was reported missing, later messages do not reset it.
  componentMissing_ = componentMissing_ || message.code == MessageCode::kLibraryNotFound;
}

bool Runner::ReadFile(const std::u16string& path, SettingsFile& settings, const char16_t* refused,
                      std::vector<RefusalItem>* refusals) {
  std::string bytes;
  std::u16string why, message;
  FilePlace where;
  const std::optional<std::u16string> device = DeviceRefusal(path);
  // A device name is refused before the file store is asked, so the device is never read.
  if (device || !system.files.Read(path, bytes, why)) {
    // The device reason, when there is one, replaces the store's reason.
    message = Fill(texts::kCannotRead, {ShownText(path), device.value_or(why)});
    Err(message);
  } else if (!ReadSettingsFile(bytes, settings, why, &where)) {
    Err(ShownText(path) + u"：" + why);
    Err(refused);
    message = why;
  } else {
    return true;
  }
  if (refusals) refusals->push_back({where, message});
  return false;
}

bool Runner::CanWrite(const std::u16string& path) { return Checked(path, &FileStore::CanWrite, texts::kCannotWrite); }

bool Runner::TakeFolder(const std::u16string& path) {
  return Checked(path, &FileStore::TakeFolder, texts::kCannotWriteFolder);
}

bool Runner::Checked(const std::u16string& path, bool (FileStore::*check)(const std::u16string&, std::u16string&),
                     const char16_t* cannot) {
  std::u16string why;
  const std::optional<std::u16string> device = DeviceRefusal(path);
  // The check short-circuits, so for a device the store's check is never called.
  if (!device && (system.files.*check)(path, why)) return true;
  Err(Fill(cannot, {ShownText(path), device.value_or(why)}));
  return false;
}

bool Runner::Write(const std::u16string& path, const std::string& bytes) {
  std::u16string why;
  // Unlike CanWrite, this makes no device check of its own.
  if (system.files.Write(path, bytes, why)) return true;
  Err(Fill(texts::kCannotWrite, {ShownText(path), why}));
  return false;
}

int Runner::TakePrinter() {
  // A system without a takePrinter function counts as nobody holding the printer.
  const PrinterHolder holder = system.takePrinter ? system.takePrinter() : PrinterHolder::kNobody;
  if (holder == PrinterHolder::kNobody) return kExitDone;
  Err(holder == PrinterHolder::kMonitor ? texts::kMonitorRuns : texts::kAnotherToolRuns);
  return kExitPrinterHeld;
}

int Runner::JudgeProbe(const Transaction& probe) {
  if (!probe.loaded) return kExitNoPrinter;  // the core said so already
  const uint8_t result = probe.ProbeResult();
  // A result of 0 means no printer, and any value other than 0 or 1 means a port that is not
  // ready. Both end in kExitNoPrinter.
  if (result != 1) Err(result == 0 ? texts::kNoPrinter : texts::kPortNotReady);
  return result == 1 ? kExitDone : kExitNoPrinter;
}

int Runner::Start() {
  const int held = TakePrinter();
  // The probe runs only when the marker was taken; otherwise the holder's exit code is returned.
  return held != kExitDone ? held : JudgeProbe(port.Probe());
}

bool Runner::AllRan(bool ran, const char16_t* consequence) {
  // The consequence is appended to the same line; null appends nothing.
  if (!ran) Err(texts::kTransactionFailed + std::u16string(consequence ? consequence : u""));
  return ran;
}

bool Runner::Whole(const Relied& relied, const char16_t* consequence) {
  std::vector<Outcome> found;
  const ReplyFill& values = relied.values;
  const auto count = [](std::size_t n) { return static_cast<int64_t>(n); };
  // The values checks form one chain, so at most one values outcome is reported, in this priority.
  // For example, 38 values against a 40-record limits table gives kValuesShort with 38 and 40,
  // even if valuesBefore is larger.
  if (values.bytes == 0) {
    found.push_back(Coded(OutcomeCode::kValuesEmpty));
  } else if (values.items < relied.limitsRecords) {
    found.push_back(Coded(OutcomeCode::kValuesShort, count(values.items), count(relied.limitsRecords)));
  } else if (values.items < relied.valuesBefore) {
    found.push_back(Coded(OutcomeCode::kValuesShortBefore, count(values.items), count(relied.valuesBefore)));
  } else if (values.cutOff != 0) {
    found.push_back(Coded(OutcomeCode::kValuesCut, count(values.bytes)));
  }
  // Without pages, no list is checked, and groups not taken are skipped.
  for (std::size_t g = 0; relied.pages && g < kGroupCount; ++g) {
    if (!GroupTaken(g, relied.includeCalibration)) continue;
    for (const ReadOutcome& list : (*relied.pages)[g].lists) {
      // A list with no announced count counts as announcing 0.
      const int32_t announced = static_cast<int32_t>(list.fill.announced.value_or(0));
      if (list.fill.bytes != 0 && list.fill.items >= AnnouncedRowCount(announced)) continue;
      Outcome fell = list.fill.bytes == 0 ? Coded(OutcomeCode::kListEmpty)
                                          : Coded(OutcomeCode::kListShort, static_cast<int8_t>(announced),
                                                  count(list.fill.items));
      fell.group = static_cast<int>(g);
      found.push_back(std::move(fell));
      break;
    }
  }
  for (const Outcome& fell : found) Err(OutcomeText(fell));
  // All outcomes are printed first, then the consequence once.
  if (!found.empty()) Err(consequence);
  return found.empty();
}

int Runner::Advise(int code) {
  // A printer changed meanwhile needs no cable: its sentence said what.
  const bool restore = command.verb == Verb::kRestoreDefaults;
  // No retry advice is given for kExitNoPrinter when the component was reported missing.
  if (code == kExitNoPrinter && !componentMissing_ && !changedSinceRead) Err(texts::kTryAgain);
  if (code == kExitReadBackDiffers) Err(restore ? texts::kTryRestoreAgain : texts::kTryReadBack);
  if (code == kExitNotVerified) Err(restore ? texts::kTryRestoreNotVerified : texts::kTryNotVerified);
  return code;
}

int RunTool(const std::vector<std::u16string>& args, ToolSystem& given) {
  const ParsedCommand parsed = ParseCommandLine(args);
  Runner run(parsed.command, given);
  // A parse failure prints its error, when there is one, then the usage, and exits with
  // kExitUsage.
  if (!parsed.ok) {
    if (!parsed.error.empty()) run.Err(parsed.error);
    run.Err(texts::kUsage);
    return kExitUsage;
  }
  switch (parsed.command.verb) {
    case Verb::kHelp: run.Out(texts::kUsage); return kExitDone;
    case Verb::kVersion: run.Out(Fill(texts::kProgramName, {FromUtf8(VELMO_VERSION)})); return kExitDone;
    case Verb::kStatus: return RunStatus(run);
    case Verb::kDump: return RunDump(run);
    case Verb::kApply:
    case Verb::kCheck: return RunApply(run);  // check is apply up to its plan
    case Verb::kReport: return RunReport(run);
    case Verb::kRestoreDefaults: return RunRestoreDefaults(run);
    case Verb::kDiff: return RunDiff(run);  // never touches the printer, and takes no marker
    case Verb::kTrace: return RunTrace(run);  // nor does this
  }
  // This line is reached only by a verb value outside the listed cases.
  return kExitUsage;
}

}  // namespace velmo::config
