#include "config/tool.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "config/apply_plan.h"
#include "config/cli.h"
#include "config/dump_document.h"
#include "config/texts.h"
#include "config/utf.h"
#include "core/link_session.h"
#include "core/loaded_pages.h"
#include "core/message_sink.h"
#include "core/page_table.h"
#include "core/port_messages.h"
#include "core/save_plan.h"
#include "core/status_view.h"
#include "core/texts.h"
#include "link/bytes.h"
#include "link/commands.h"
#include "link/port.h"
#include "printerdata/decoders.h"
#include "printerdata/format.h"
#include "printerdata/readers.h"
#include "printerfile/document.h"

namespace velmo::config {

namespace {

constexpr char16_t kEndOfLine[] = u"\r\n";

// The status words the status page shows: word 0 (its flags), 3 (the voltage) and 4 (the
// temperature), so the first five.
constexpr std::size_t kStatusWordsShown = 5;

// The console as the tool writes to it: no control character of a printer's or a file's
// reaches it unescaped (TerminalText), and what went to the error output is kept, for the
// message of status --json.
class SafeConsole : public Console {
 public:
  explicit SafeConsole(Console& to) : to_(to) {}
  void Out(const std::u16string& text) override { to_.Out(TerminalText(text)); }
  void Err(const std::u16string& text) override {
    const std::u16string safe = TerminalText(text);
    said += safe;
    to_.Err(safe);
  }
  std::u16string said;

 private:
  Console& to_;
};

// A path the user gave names a device of Windows, not a file (NUL, CON, PRN, AUX, COM1 to
// COM9, LPT1 to LPT9, CONIN$, CONOUT$, with or without an extension, in any case): a dump
// into it is lost, and reading it reads no file.
bool IsDeviceName(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/:");
  std::u16string name = path.substr(slash == std::u16string::npos ? 0 : slash + 1);
  name = name.substr(0, name.find(u'.'));
  while (!name.empty() && name.back() == u' ') name.pop_back();
  for (char16_t& c : name) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  if (name == u"NUL" || name == u"CON" || name == u"PRN" || name == u"AUX" || name == u"CONIN$" || name == u"CONOUT$") {
    return true;
  }
  return name.size() == 4 && (name.compare(0, 3, u"COM") == 0 || name.compare(0, 3, u"LPT") == 0) && name[3] >= u'1' &&
         name[3] <= u'9';
}

// "NUL：NUL 是 Windows 的设备名，不是文件", after "无法写入文件 " or "无法读取文件 ".
std::u16string DeviceRefusal(const std::u16string& path) {
  const std::size_t slash = path.find_last_of(u"\\/:");
  return ShownText(path) + u"：" + ShownText(path.substr(slash == std::u16string::npos ? 0 : slash + 1)) +
         texts::kDeviceName;
}

// Two reads of one query gave the very same answer.
bool SameReply(const Transaction& a, const Transaction& b) {
  return a.reply.bytes == b.reply.bytes && a.reply.reportedLength == b.reply.reportedLength;
}


// The messages the core decides on (the component not found, the warnings of the EDS
// check and of the limits) go to the error output as they come, never into a box. The
// monitor's fixed texts stay as they are; a line in the user's words follows each, chosen
// by the message's code. The sink keeps whether the component could not be loaded for some
// transaction: the user has been told so, and is not told to try again.
class ConsoleSink : public MessageSink {
 public:
  explicit ConsoleSink(Console& console) : console_(console) {}
  void ShowMessage(const Message& message) override {
    console_.Err(MessageText(message) + kEndOfLine);
    if (const char16_t* explained = Explained(message.code)) console_.Err(explained + std::u16string(kEndOfLine));
    componentMissing = componentMissing || message.code == MessageCode::kLibraryNotFound;
  }
  bool componentMissing = false;

 private:
  static const char16_t* Explained(MessageCode code) {
    switch (code) {
      case MessageCode::kLibraryNotFound:
        return texts::kExplainNoComponent;
      case MessageCode::kEdsCrc:  // the second line of the EDS warning
        return texts::kExplainEdsBad;
      case MessageCode::kLimitsTooBig:
        return texts::kExplainTooBig;
      default:
        return nullptr;
    }
  }

  Console& console_;
};

// What the tool keeps of the core's load for its dump: whether every transaction of it
// reached the printer, and the reads of the firmware version and of the value texts, whose
// bytes the dump keeps beside their readings.
class LoadRecord : public LoadObserver {
 public:
  void TransactionDone(const LoadPoint& at, const Transaction& record) override {
    if (!record.Ran()) {
      allRan = false;
      return;
    }
    if (at.step == LoadStep::kFirmware && !texts.firmware) texts.firmware = record;
    if (at.valueText >= 0) texts.valueTexts.emplace(static_cast<uint8_t>(at.valueText), record);
  }

  bool allRan = true;
  LoadTexts texts;
};

// The replies apply and dump rely on, as their decoders measured them.
struct Relied {
  ReplyFill values;               // the values query's
  std::size_t limitsRecords = 0;  // the records of the limits table
  // A read-back: the values read before (and written), which it must hold as many of.
  std::size_t valuesBefore = 0;
  // The pages whose two lists are relied on: those of the groups taken.
  const std::array<ParamRowPlan, kGroupCount>* pages = nullptr;
  bool includeCalibration = true;
};

// One line for each reply relied on that fell short (one per group at most). The values: at
// least one, at least as many as the limits table has records (and as `valuesBefore`), and
// no word cut off at the end. Each list: its count byte, and the entries that count
// announces, read as the page reads it (unsigned, up to 30). The same rule judges a values
// reply before a write and after it.
std::vector<std::u16string> FellShort(const Relied& relied) {
  std::vector<std::u16string> lines;
  const ReplyFill& values = relied.values;
  if (values.bytes == 0) {
    lines.push_back(texts::kValuesEmpty);
  } else if (values.items < relied.limitsRecords) {
    lines.push_back(texts::kValuesShort + Decimal(static_cast<int64_t>(values.items)) + texts::kValuesShortLimits +
                    Decimal(static_cast<int64_t>(relied.limitsRecords)) + texts::kValuesShortEnd);
  } else if (values.items < relied.valuesBefore) {
    lines.push_back(texts::kValuesShort + Decimal(static_cast<int64_t>(values.items)) + texts::kValuesShortBefore +
                    Decimal(static_cast<int64_t>(relied.valuesBefore)) + texts::kValuesShortBeforeEnd);
  } else if (values.cutOff != 0) {
    lines.push_back(texts::kValuesCut + Decimal(static_cast<int64_t>(values.bytes)) + texts::kValuesCutEnd);
  }
  for (std::size_t g = 0; relied.pages && g < kGroupCount; ++g) {
    if (!GroupTaken(g, relied.includeCalibration)) continue;
    const char16_t* page = ParamPageEntry(static_cast<int>(g)).name;
    for (const ReadOutcome& list : (*relied.pages)[g].lists) {
      if (list.fill.bytes == 0) {
        lines.push_back(page + std::u16string(texts::kListEmpty));
        break;
      }
      const std::size_t announced = list.fill.announced.value_or(0);
      if (list.fill.items >= std::min<std::size_t>(announced, MAX_PARAM_ROWS)) continue;
      lines.push_back(page + std::u16string(texts::kListShort) + Decimal(static_cast<int8_t>(announced)) +
                      texts::kListShortReceived + Decimal(static_cast<int64_t>(list.fill.items)) + texts::kListShortEnd);
      break;
    }
  }
  return lines;
}

// Every transaction of a page's row plan reached the printer: its group selection, its two
// lists and its rows' labels.
bool PageRan(const ParamRowPlan& page) {
  bool ran = page.select.Ran() && page.lists[0].transaction.Ran() && page.lists[1].transaction.Ran();
  for (const ParamRow& row : page.rows) ran = ran && row.labelRead.transaction.Ran();
  return ran;
}

// The status texts of one status update, as the status page would show them.
class StatusTextsKept : public StatusDisplay {
 public:
  void ShowPrintMode(const std::u16string&) override {}
  void ShowMemoryWord(const std::u16string&) override {}
  void ShowStatus(const StatusTexts& shown) override { texts = shown; }
  StatusTexts texts;
};

class Run {
 public:
  Run(const Command& command, ToolSystem& system, SafeConsole& console)
      : command_(command), system_(system), console_(console), sink_(system.console), port_(system.loader),
        messages_(sink_) {
    port_.SetListener(&messages_);
  }

  int Go() {
    const int code = Work();
    // What to try next. A printer changed meanwhile needs no cable: its sentence said what.
    if (code == kExitNoPrinter && !sink_.componentMissing && !changedSinceRead_) Err(texts::kTryAgain);
    const bool restore = command_.verb == Verb::kRestoreDefaults;
    if (code == kExitReadBackDiffers) Err(restore ? texts::kTryRestoreAgain : texts::kTryReadBack);
    if (code == kExitNotVerified) Err(restore ? texts::kTryRestoreNotVerified : texts::kTryNotVerified);
    if (command_.verb == Verb::kApply && command_.json) {
      report_.members.insert(report_.members.begin(), {"exitCode", JsonValue::Int(code)});
      system_.console.Out(FromUtf8(printerfile::Write(report_)));
    }
    if (command_.verb == Verb::kStatus && command_.json) system_.console.Out(FromUtf8(printerfile::Write(StatusReport(code))));
    return code;
  }

 private:
  int Work() {
    SettingsFile settings;
    if (command_.verb == Verb::kApply) {
      // The file is read and checked whole before anything goes to the printer.
      if (!ReadFile(command_.file, settings)) return kExitFileRefused;
    }
    if (command_.verb == Verb::kDump) {
      // The target is checked before the printer is touched: a long load must not end in
      // a file that cannot be written.
      if (IsDeviceName(command_.file)) {
        Err(texts::kCannotWrite + DeviceRefusal(command_.file));
        return kExitFileRefused;
      }
      std::u16string why;
      if (!system_.files.CanWrite(command_.file, why)) {
        Err(texts::kCannotWrite + ShownText(command_.file) + u"：" + why);
        return kExitFileRefused;
      }
    }
    // The tool's own marker first, then the others': of two programs starting at once, at
    // worst both stay away.
    switch (system_.takePrinter ? system_.takePrinter() : PrinterHolder::kNobody) {
      case PrinterHolder::kNobody:
        break;
      case PrinterHolder::kMonitor:
        Err(texts::kMonitorRuns);
        return kExitPrinterHeld;
      case PrinterHolder::kAnotherTool:
        Err(texts::kAnotherToolRuns);
        return kExitPrinterHeld;
    }
    // The dump is the monitor's start-up, its probe included.
    if (command_.verb == Verb::kDump) return Dump();
    if (const int found = JudgeProbe(port_.Probe()); found != kExitDone) return found;
    switch (command_.verb) {
      case Verb::kStatus:
        return Status();
      case Verb::kDump:
        break;
      case Verb::kApply:
        return Apply(settings);
      case Verb::kRestoreDefaults:
        return RestoreDefaults();
      default:
        break;
    }
    return kExitUsage;
  }

  // Reads and checks a settings file; false, having said why, when it is refused.
  bool ReadFile(const std::u16string& path, SettingsFile& settings) {
    std::string bytes;
    std::u16string why;
    if (IsDeviceName(path)) {
      Err(texts::kCannotRead + DeviceRefusal(path));
      Refuse(texts::kCannotRead + DeviceRefusal(path), FilePlace());
      return false;
    }
    if (!system_.files.Read(path, bytes, why)) {
      Err(texts::kCannotRead + ShownText(path) + u"：" + why);
      Refuse(texts::kCannotRead + ShownText(path) + u"：" + why, FilePlace());
      return false;
    }
    FilePlace where;
    if (!ReadSettingsFile(bytes, settings, why, &where)) {
      Err(ShownText(path) + u"：" + why);
      Err(texts::kRefused);
      Refuse(why, where);
      return false;
    }
    return true;
  }

  // A refusal for apply --json: the file's, or the printer's.
  void Refuse(const std::u16string& message, const FilePlace& where, bool printer = false) {
    JsonValue refusal = JsonValue::Object();
    refusal.Add("path", JsonValue::String(where.path));
    refusal.Add("line", where.line > 0 ? JsonValue::Int(where.line) : JsonValue::Null());
    refusal.Add("column", where.column > 0 ? JsonValue::Int(where.column) : JsonValue::Null());
    refusal.Add("message", JsonValue::String(ToUtf8(message)));
    refusal.Add("fault", JsonValue::String(printer ? "printer" : "file"));
    report_.members[2].second.Push(std::move(refusal));
  }

  void Err(const std::u16string& line) { system_.console.Err(line + kEndOfLine); }
  void Out(const std::u16string& line) { system_.console.Out(line + kEndOfLine); }

  // The probe, as the monitor makes it at start-up: a transaction without a command. The
  // monitor takes any answer as a printer; an operation needs exactly 1.
  int JudgeProbe(const Transaction& probe) {
    if (!probe.loaded) return kExitNoPrinter;  // the core said so already
    const uint8_t result = probe.ProbeResult();
    if (result == 0) {
      Err(texts::kNoPrinter);
      return kExitNoPrinter;
    }
    if (result != 1) {
      Err(texts::kPortNotReady);
      return kExitNoPrinter;
    }
    return kExitDone;
  }

  // `ran`: every transaction in question reached the printer; otherwise says so.
  bool AllRan(bool ran, const char16_t* consequence = nullptr) {
    if (ran) return true;
    Err(consequence ? std::u16string(texts::kTransactionFailed) + consequence : std::u16string(texts::kTransactionFailed));
    return false;
  }

  // The replies came whole (FellShort); otherwise says which fell short, and the
  // consequence.
  bool Whole(const Relied& relied, const char16_t* consequence) {
    const std::vector<std::u16string> fellShort = FellShort(relied);
    for (const std::u16string& line : fellShort) Err(line);
    if (!fellShort.empty()) Err(consequence);
    return fellShort.empty();
  }

  int Status() {
    // What the status page reads, in the monitor's order: the values (the print mode is
    // value 0), the firmware version, the status words.
    PrinterData data;
    const ReadOutcome values = ReadParamValues(port_, data);
    const TextResult firmware = ReadPrinterText(port_, EncodeQuery(CommandId::CMD_GET_FIRMWARE_VERSION));
    // The status update as the page makes it; its memory peek is off (the address box is
    // empty), so it reads the status words only.
    StatusTextsKept kept;
    const ReadOutcome words = UpdateStatus(port_, data, u"", LINK_PRESENT, kept);
    if (!AllRan(values.transaction.Ran() && firmware.transaction.Ran() && words.transaction.Ran())) return kExitNoPrinter;
    // A field the page would leave empty for want of bytes is not shown empty: the reply is
    // not understood. (A longer reply, a word cut off after the words shown, is.)
    bool understood = true;
    if (values.fill.items < 1) {
      Err(texts::kPrintModeShort + Decimal(static_cast<int64_t>(values.fill.bytes)) + texts::kPrintModeShortEnd);
      understood = false;
    }
    if (words.fill.items < kStatusWordsShown) {
      Err(texts::kStatusWordsShort + Decimal(static_cast<int64_t>(words.fill.bytes)) + texts::kStatusWordsShortNeeds +
          Decimal(static_cast<int64_t>(4 * kStatusWordsShown)) + texts::kStatusWordsShortEnd);
      understood = false;
    }
    if (!understood) {
      Err(texts::kStatusNotShown);
      return kExitNoPrinter;
    }

    const StatusTexts& shown = kept.texts;
    if (command_.json) {
      JsonValue& status = status_;
      status = JsonValue::Object();
      status.Add("firmware", firmware.text ? JsonValue::String(ToUtf8(*firmware.text)) : JsonValue::Null());
      status.Add("printMode", JsonValue::String(ToUtf8(shown.printMode)));
      status.Add("paperPath", JsonValue::String(ToUtf8(shown.paperPath)));
      status.Add("online", JsonValue::String(ToUtf8(shown.online)));
      status.Add("paperOut", JsonValue::String(ToUtf8(shown.paper)));
      status.Add("multiPart", JsonValue::String(ToUtf8(shown.multiPart)));
      status.Add("temperature", JsonValue::String(ToUtf8(shown.temperature)));
      status.Add("voltage", JsonValue::String(ToUtf8(shown.voltage)));
      JsonValue& list = status.Add("statusWords", JsonValue::Array());
      for (int32_t word : data.StatusWords) list.Push(JsonValue::Int(word));
      // The same, typed; null where the printer did not report it.
      const auto number = [](const int32_t* word) { return word ? JsonValue::Int(*word) : JsonValue::Null(); };
      const int32_t* flags = data.StatusWord(0);
      const auto flag = [flags](int32_t mask, bool whenSet) {
        return flags ? JsonValue::Bool(((*flags & mask) != 0) == whenSet) : JsonValue::Null();
      };
      status.Add("temperatureC", number(data.StatusWord(4)));
      status.Add("voltageV", number(data.StatusWord(3)));
      status.Add("isOnline", flag(0x100, false));
      status.Add("hasPaper", flag(0x200, false));
      status.Add("isMultiPart", flag(0x80, true));
      return kExitDone;
    }
    // The firmware's text is the printer's: shown, never obeyed by the console.
    Out(firmware.text ? FirmwareCaption(ShownText(*firmware.text)) : std::u16string(velmo::texts::kFirmwareCaption));
    Out(texts::kPrintModeLabel + shown.printMode);
    Out(texts::kPaperPathLabel + shown.paperPath);
    Out(texts::kOnlineLabel + shown.online);
    Out(texts::kPaperLabel + shown.paper);
    Out(texts::kMultiPartLabel + shown.multiPart);
    Out(texts::kTemperatureLabel + shown.temperature);
    Out(texts::kVoltageLabel + shown.voltage);
    return kExitDone;
  }

  // status --json, on every exit: the exit code, what was said on the error output (null
  // when nothing was), and the status (each field null when it was not read).
  JsonValue StatusReport(int code) const {
    JsonValue report = JsonValue::Object();
    report.Add("exitCode", JsonValue::Int(code));
    std::u16string said = console_.said;
    for (std::size_t at = said.find(kEndOfLine); at != std::u16string::npos; at = said.find(kEndOfLine, at)) {
      said.replace(at, 2, u"\n");
    }
    while (!said.empty() && said.back() == u'\n') said.pop_back();
    report.Add("message", said.empty() ? JsonValue::Null() : JsonValue::String(ToUtf8(said)));
    if (status_.IsObject()) {
      for (const auto& member : status_.members) report.Add(member.first, member.second);
      return report;
    }
    for (const char* key : {"firmware", "printMode", "paperPath", "online", "paperOut", "multiPart", "temperature",
                            "voltage", "statusWords", "temperatureC", "voltageV", "isOnline", "hasPaper",
                            "isMultiPart"}) {
      report.Add(key, JsonValue::Null());
    }
    return report;
  }

  int Dump() {
    // The core's load, in its one order, without windows: the probe, then the EDS image,
    // the limits, the values, the firmware, the status, the three pages.
    PrinterData data;
    LinkSession session(port_, data, sink_);
    LoadRecord load;
    session.SetObserver(&load);
    LoadedPages pages(session);
    session.StartUp(pages);
    if (const int found = JudgeProbe(session.LastProbe()); found != kExitDone) return found;
    // A file that lacks what the printer did not say would describe another printer.
    if (!AllRan(load.allRan, texts::kDumpNotWritten)) return kExitNoPrinter;
    // Nor from replies that fell short: what apply would refuse, dump refuses.
    if (!Whole({session.LoadValues().fill, data.ParamLimits.size(), 0, &pages.rows}, texts::kDumpNotWritten)) {
      return kExitNoPrinter;
    }

    DumpSource source{data, pages.rows, load.texts, {}, system_.codePage};
    // The readers' warnings, as the monitor's boxes say them.
    for (const ReadWarning& warning : session.LoadWarnings()) {
      for (std::u16string& text : WarningTexts(warning)) source.warnings.push_back(std::move(text));
    }
    std::u16string why;
    if (!system_.files.Write(command_.file, printerfile::Write(DumpDocument(source)), why)) {
      Err(texts::kCannotWrite + ShownText(command_.file) + u"：" + why);
      return kExitFileRefused;
    }
    Err(texts::kDumpWritten + ShownText(command_.file));
    return kExitDone;
  }

  int Apply(const SettingsFile& settings) {
    // The limits, the values, and the rows and labels of every page taken, in the
    // monitor's order; no value text is needed.
    PrinterData data;
    const ReadOutcome limits = ReadParamLimits(port_, data);
    messages_.Show(limits.warnings);
    const ReadOutcome values = ReadParamValues(port_, data);
    bool ran = limits.transaction.Ran() && values.transaction.Ran();
    std::array<ParamRowPlan, kGroupCount> rows;
    for (uint8_t g = 0; g < kGroupCount; ++g) {
      if (!GroupTaken(g, command_.includeCalibration)) continue;
      rows[g] = PlanRowLabels(port_, data, g);
      ran = ran && PageRan(rows[g]);
    }
    if (!AllRan(ran)) return kExitNoPrinter;
    // Nothing is written from an incomplete picture of the printer.
    const Relied relied{values.fill, data.ParamLimits.size(), 0, &rows, command_.includeCalibration};
    if (!Whole(relied, texts::kWriteNotSent)) return kExitNoPrinter;

    // The labels compared by the bytes the printer sent (a group not taken has no rows).
    std::array<std::vector<PrinterRow>, kGroupCount> pages;
    for (uint8_t g = 0; g < kGroupCount; ++g) {
      for (const ParamRow& shown : rows[g].rows) {
        const Transaction& read = shown.labelRead.transaction;
        PrinterRow row;
        row.param = shown.param;
        row.labelBytes = TextBytes(read.reply.bytes, read.capacity);
        row.label = shown.labelRead.text;
        pages[g].push_back(std::move(row));
      }
    }

    const ApplyPlan plan = PlanApply(settings, data, pages, command_.includeCalibration);
    if (!plan.refusals.empty()) {
      // The printer's faults come first; any of them makes the refusal the printer's.
      bool printer = false;
      for (const Refusal& refusal : plan.refusals) {
        Err(refusal.message);
        Refuse(refusal.message, refusal.place, refusal.printer);
        printer = printer || refusal.printer;
      }
      Err(printer ? texts::kWriteNotSent : texts::kRefused);
      return printer ? kExitNoPrinter : kExitFileRefused;
    }
    // The changed rows' value names, read after the plan and before the write. A name the
    // page's box would list (a value within the limits) must come as a text.
    bool namesRan = true;
    std::vector<std::u16string> badNames;
    for (const Change& change : plan.changes) {
      for (const int32_t v : {change.from, change.to}) {
        const std::optional<uint8_t> n = TextNumber(data, change.group, change.row, v);
        if (!n) continue;
        const TextResult& read = Text(*n);
        if (!read.transaction.Ran()) {
          namesRan = false;
          continue;
        }
        const ParamLimit* limit = data.Limit(change.param);
        if (!limit || v < limit->minimum || v > limit->maximum) continue;
        const std::string bytes = TextBytes(read.transaction.reply.bytes, read.transaction.capacity);
        if (!bytes.empty() && read.text) continue;
        std::u16string line = texts::kPrinterAnswerWrong + RowShown(change) + texts::kValueNameOf + Decimal(v) +
                              texts::kValueNameNumber + Decimal(*n);
        if (bytes.empty()) {
          line += texts::kValueNameEmpty;
        } else {
          line += texts::kValueNameNotConvertible +
                  FromUtf8(HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) +
                  texts::kValueNameNotConvertibleEnd;
        }
        if (std::find(badNames.begin(), badNames.end(), line) == badNames.end()) badNames.push_back(std::move(line));
      }
    }
    if (!AllRan(namesRan, texts::kWriteNotSent)) return kExitNoPrinter;
    if (!badNames.empty()) {
      for (const std::u16string& line : badNames) {
        Err(line);
        Refuse(line, FilePlace(), true);
      }
      Err(texts::kWriteNotSent);
      return kExitNoPrinter;
    }
    for (const Change& change : plan.changes) {
      const std::u16string from = ValueShown(data, change.group, change.row, change.from);
      const std::u16string to = ValueShown(data, change.group, change.row, change.to);
      if (!command_.json) Out(ShownText(change.label) + texts::kChangeSeparator + from + texts::kArrow + to);
      JsonValue shown = JsonValue::Object();
      shown.Add("group", JsonValue::Int(change.group));
      shown.Add("row", JsonValue::Int(change.row));
      shown.Add("param", JsonValue::Int(change.param));
      shown.Add("label", JsonValue::String(ToUtf8(change.label)));
      shown.Add("old", JsonValue::Int(change.from));
      shown.Add("new", JsonValue::Int(change.to));
      shown.Add("oldName", NameJson(data, change.group, change.row, change.from));
      shown.Add("newName", NameJson(data, change.group, change.row, change.to));
      report_.members[0].second.Push(std::move(shown));
    }
    for (const Ignored& ignored : plan.ignored) {
      Err(texts::kIgnoredWord + ShownText(FromUtf8(ignored.path)) + u"：" + ignored.reason);
      JsonValue item = JsonValue::Object();
      item.Add("path", JsonValue::String(ignored.path));
      item.Add("reason", JsonValue::String(ToUtf8(ignored.reason)));
      report_.members[1].second.Push(std::move(item));
    }
    if (plan.calibrationLeftOut) Err(texts::kCalibrationLeftOut);
    if (plan.changes.empty()) {
      // Every value taken equals the printer's; what was not taken is listed above.
      Err(texts::kNothingToChange);
      return kExitDone;
    }
    if (command_.dryRun) {
      Err(texts::kDryRunEnd);
      return kExitDone;
    }

    // Right before the write, the limits and the values once more: the plan stands only on
    // the very replies it was made from. (Someone at the printer's panel, or another program
    // before the tool took its marker, may have changed them.) The values come last, next
    // to the write: between their read and the write there is nothing but the component's
    // unloading and loading.
    PrinterData now;
    const ReadOutcome limitsNow = ReadParamLimits(port_, now);
    const ReadOutcome valuesNow = ReadParamValues(port_, now);
    if (!AllRan(limitsNow.transaction.Ran() && valuesNow.transaction.Ran(), texts::kWriteNotSent)) return kExitNoPrinter;
    if (!Whole({valuesNow.fill, now.ParamLimits.size()}, texts::kWriteNotSent)) return kExitNoPrinter;
    if (!SameReply(limitsNow.transaction, limits.transaction) || !SameReply(valuesNow.transaction, values.transaction)) {
      Err(texts::kChangedSinceRead);
      changedSinceRead_ = true;
      return kExitNoPrinter;
    }

    // The whole value array, as Save writes it: the command and the block in one transaction.
    if (!AllRan(SendSave(port_, PlanWrite(plan.values)).Ran(), texts::kWriteNotSent)) return kExitNoPrinter;

    // The read-back, judged as the read before it: whole, as many values as the limits
    // table has records and as were written, none cut off; only then compared.
    PrinterData after;
    const ReadOutcome readBack = ReadParamValues(port_, after);
    if (!readBack.transaction.Ran()) {
      Err(texts::kNotVerified);
      return kExitNotVerified;
    }
    if (!Whole({readBack.fill, now.ParamLimits.size(), plan.values.size()}, texts::kNotVerifiedShort)) {
      return kExitNotVerified;
    }
    const std::vector<std::u16string> differences = ReadBackDifferences(plan.values, after.pnt_params, pages);
    if (!differences.empty()) {
      Err(texts::kReadBackDiffers);
      for (const std::u16string& line : differences) Err(line);
      return kExitReadBackDiffers;
    }
    Err(texts::kWrittenVerified);
    return kExitDone;
  }

  // "系统参数第 6 行“打印浓度”（参数 5）"
  static std::u16string RowShown(const Change& change) {
    return ParamPageEntry(change.group).name + std::u16string(texts::kRowWord) + Decimal(change.row + 1) +
           texts::kRowWordEnd + u"“" + ShownText(change.label) + u"”（" + texts::kParamWord + Decimal(change.param) +
           u"）";
  }

  // The number of the value text that names value v of row `row` of group g (NamingText);
  // none for a plain-number row and for -1.
  static std::optional<uint8_t> TextNumber(const PrinterData& data, uint8_t g, std::size_t row, int32_t v) {
    const std::vector<uint8_t>& bases = data.ParamGroup[g].textBase;
    if (row >= bases.size()) return std::nullopt;
    return NamingText(bases[row], v);
  }

  // Value text n, read once.
  const TextResult& Text(uint8_t n) {
    const auto known = names_.find(n);
    if (known != names_.end()) return known->second;
    return names_.emplace(n, ReadValueText(port_, n)).first->second;
  }

  // The name of value v of row `row` of group g, as the page's box lists it: the printer's
  // value text; "默认值" for -1; none for a plain-number row, or when the printer gives none.
  std::optional<std::u16string> ValueName(const PrinterData& data, uint8_t g, std::size_t row, int32_t v) {
    const std::vector<uint8_t>& bases = data.ParamGroup[g].textBase;
    if (row >= bases.size()) return std::nullopt;
    return NameOfValue(bases[row], v, [this](uint8_t n) -> std::optional<std::u16string> {
      const TextResult& read = Text(n);
      if (!read.text || read.text->empty()) return std::nullopt;
      return read.text;
    });
  }

  // "浓 (2)", or the number alone.
  std::u16string ValueShown(const PrinterData& data, uint8_t g, std::size_t row, int32_t v) {
    const std::optional<std::u16string> name = ValueName(data, g, row, v);
    return name ? ShownText(*name) + u" (" + Decimal(v) + u")" : Decimal(v);
  }

  JsonValue NameJson(const PrinterData& data, uint8_t g, std::size_t row, int32_t v) {
    const std::optional<std::u16string> name = ValueName(data, g, row, v);
    return name ? JsonValue::String(ToUtf8(*name)) : JsonValue::Null();
  }

  int RestoreDefaults() {
    PrinterData data;
    const ReadOutcome before = ReadParamValues(port_, data);
    if (!AllRan(before.transaction.Ran())) return kExitNoPrinter;
    // As the monitor: with no values, nothing is sent; otherwise the command alone. A
    // printer that gives no values has answered badly: nothing was restored.
    const RestorePlan plan = PlanRestore(data);
    if (plan.nothingToDo) {
      Err(texts::kRestoreNoValues);
      return kExitNoPrinter;
    }
    // The values before are what the read-back is judged by: they must be whole themselves.
    if (!Whole({before.fill}, texts::kRestoreNotSent)) return kExitNoPrinter;
    if (!AllRan(SendRestore(port_, plan).Ran(), texts::kWriteNotSent)) return kExitNoPrinter;

    // What the printer holds now: every value -1, or its limits record's default. The
    // read-back must hold as many whole values as the read before. The limits are asked
    // only when a value is not -1.
    PrinterData after;
    const ReadOutcome readBack = ReadParamValues(port_, after);
    if (!readBack.transaction.Ran()) {
      Err(texts::kRestoreNotVerified);
      return kExitNotVerified;
    }
    if (!Whole({readBack.fill, 0, data.pnt_params.size()}, texts::kRestoreNotVerifiedShort)) {
      return kExitNotVerified;
    }
    bool allUnset = true;
    for (const int32_t v : after.pnt_params) allUnset = allUnset && v == -1;
    if (!allUnset) {
      const ReadOutcome limits = ReadParamLimits(port_, after);
      messages_.Show(limits.warnings);
      if (!limits.transaction.Ran()) {
        Err(texts::kRestoreNotVerified);
        return kExitNotVerified;
      }
    }
    const std::vector<std::u16string> differences = RestoreDifferences(after);
    if (!differences.empty()) {
      Err(texts::kRestoreDiffers);
      for (const std::u16string& line : differences) Err(line);
      return kExitReadBackDiffers;
    }
    Err(texts::kRestoreVerified);
    return kExitDone;
  }

  const Command& command_;
  ToolSystem& system_;
  SafeConsole& console_;
  // apply --json: {"exitCode" (put first at the end), "changes", "ignored", "refusals"}.
  JsonValue report_ = [] {
    JsonValue report = JsonValue::Object();
    report.Add("changes", JsonValue::Array());
    report.Add("ignored", JsonValue::Array());
    report.Add("refusals", JsonValue::Array());
    return report;
  }();
  JsonValue status_;  // status --json: the status's fields, once read and understood
  bool changedSinceRead_ = false;
  std::map<uint8_t, TextResult> names_;  // value texts read, by number
  ConsoleSink sink_;
  PrinterPort port_;
  PortMessages messages_;
};

// diff: two files compared with no printer, row by row of the pages they show, a row
// found by its page and parameter.
class Diff {
 public:
  Diff(const Command& command, ToolSystem& system) : command_(command), system_(system) {}

  int Go() {
    SettingsFile a, b;
    if (!Read(command_.file, a) || !Read(command_.otherFile, b)) return kExitFileRefused;
    bool differ = false;
    for (std::size_t g = 0; g < kGroupCount; ++g) {
      for (const FileRow& row : a.groups[g].rows) {
        const FileRow* other = Find(b.groups[g], row.param);
        if (!other) {
          Line(g, row, texts::kOnlyIn + ShownText(command_.file) + texts::kOnlyInEnd);
          differ = true;
        } else if (row.value != other->value) {
          Line(g, row, Shown(a, row) + texts::kArrow + Shown(b, *other));
          differ = true;
        }
      }
      for (const FileRow& row : b.groups[g].rows) {
        if (Find(a.groups[g], row.param)) continue;
        Line(g, row, texts::kOnlyIn + ShownText(command_.otherFile) + texts::kOnlyInEnd);
        differ = true;
      }
    }
    Err(differ ? texts::kSettingsDiffer : texts::kSettingsEqual);
    return differ ? kExitSettingsDiffer : kExitDone;
  }

 private:
  void Err(const std::u16string& line) { system_.console.Err(line + kEndOfLine); }

  bool Read(const std::u16string& path, SettingsFile& settings) {
    std::string bytes;
    std::u16string why;
    if (IsDeviceName(path)) {
      Err(texts::kCannotRead + DeviceRefusal(path));
      return false;
    }
    if (!system_.files.Read(path, bytes, why)) {
      Err(texts::kCannotRead + ShownText(path) + u"：" + why);
      return false;
    }
    if (!ReadSettingsFile(bytes, settings, why)) {
      Err(ShownText(path) + u"：" + why);
      Err(texts::kDiffRefused);
      return false;
    }
    return true;
  }

  static const FileRow* Find(const FileGroup& group, uint8_t param) {
    for (const FileRow& row : group.rows) {
      if (row.param == param) return &row;
    }
    return nullptr;
  }

  // "浓 (2)", the number alone, or "（无值）".
  static std::u16string Shown(const SettingsFile& file, const FileRow& row) {
    if (!row.value) return texts::kNoValue;
    const std::optional<std::u16string> name = FileValueName(file, row, *row.value);
    if (!name) return Decimal(*row.value);
    return ShownText(*name) + u" (" + Decimal(*row.value) + u")";
  }

  // "系统参数“打印浓度”（参数 5）：…"
  void Line(std::size_t g, const FileRow& row, const std::u16string& what) {
    std::u16string label = row.labelText ? ShownText(FromUtf8(*row.labelText))
                                         : texts::kParamWord + Decimal(row.param);
    system_.console.Out(ParamPageEntry(static_cast<int>(g)).name + (u"“" + label + u"”（") + texts::kParamWord + Decimal(row.param) +
                        u"）：" + what + kEndOfLine);
  }

  const Command& command_;
  ToolSystem& system_;
};

}  // namespace

int RunTool(const std::vector<std::u16string>& args, ToolSystem& given) {
  // Everything the tool writes goes through a console that escapes control characters.
  SafeConsole console(given.console);
  ToolSystem system{given.loader, console, given.files, given.takePrinter, given.codePage};
  const ParsedCommand parsed = ParseCommandLine(args);
  if (!parsed.ok) {
    if (!parsed.error.empty()) system.console.Err(parsed.error + kEndOfLine);
    system.console.Err(texts::kUsage);
    return kExitUsage;
  }
  if (parsed.command.verb == Verb::kHelp) {
    system.console.Out(texts::kUsage);
    return kExitDone;
  }
  if (parsed.command.verb == Verb::kVersion) {
    system.console.Out(texts::kProgramName + FromUtf8(VELMO_VERSION) + kEndOfLine);
    return kExitDone;
  }
  // diff never touches the printer, and takes no marker.
  if (parsed.command.verb == Verb::kDiff) return Diff(parsed.command, system).Go();
  return Run(parsed.command, system, console).Go();
}

}  // namespace velmo::config
