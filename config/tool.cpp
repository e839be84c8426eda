#include "config/tool.h"

#include <array>
#include <optional>

#include "config/apply_plan.h"
#include "config/cli.h"
#include "config/dump_document.h"
#include "config/json.h"
#include "config/port_tap.h"
#include "config/tapped_texts.h"
#include "config/texts.h"
#include "config/utf.h"
#include "core/link_session.h"
#include "core/loaded_pages.h"
#include "core/save_plan.h"
#include "core/status_view.h"
#include "core/texts.h"
#include "link/port.h"
#include "printerdata/format.h"
#include "printerdata/readers.h"

namespace velmo::config {

namespace {

constexpr char16_t kEndOfLine[] = u"\r\n";


// The port's messages (the component not found, the warnings of the EDS check and of the
// limits) go to the error output as they come, never into a box; the dump keeps the
// warnings too.
class ConsoleSink : public MessageSink {
 public:
  explicit ConsoleSink(Console& console) : console_(console) {}
  void ShowMessage(const std::u16string& text) override {
    console_.Err(text + kEndOfLine);
    shown_.push_back(text);
  }
  const std::vector<std::u16string>& shown() const { return shown_; }

 private:
  Console& console_;
  std::vector<std::u16string> shown_;
};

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
  Run(const Command& command, ToolSystem& system)
      : command_(command), system_(system), tap_(system.loader), sink_(system.console), port_(tap_, sink_) {}

  int Go() {
    SettingsFile settings;
    if (command_.verb == Verb::kApply) {
      // The file is read and checked whole before anything goes to the printer.
      std::string bytes;
      std::u16string why;
      if (!system_.files.Read(command_.file, bytes, why)) {
        Err(texts::kCannotRead + command_.file + u"：" + why);
        return kExitFileRefused;
      }
      if (!ReadSettingsFile(bytes, settings, why)) {
        Err(command_.file + u"：" + why);
        Err(texts::kRefused);
        return kExitFileRefused;
      }
    }
    if (system_.monitorRunning && system_.monitorRunning()) {
      Err(texts::kMonitorRuns);
      return kExitMonitorRuns;
    }
    // The dump is the monitor's start-up, its probe included.
    if (command_.verb == Verb::kDump) return Dump();
    port_.Probe();
    if (const int found = JudgeProbe(tap_.count() - 1); found != kExitDone) return found;
    switch (command_.verb) {
      case Verb::kStatus:
        return Status();
      case Verb::kDump:
        break;
      case Verb::kApply:
        return Apply(settings);
      case Verb::kRestoreDefaults:
        return RestoreDefaults();
      case Verb::kHelp:
        break;
    }
    return kExitUsage;
  }

 private:
  void Err(const std::u16string& line) { system_.console.Err(line + kEndOfLine); }
  void Out(const std::u16string& line) { system_.console.Out(line + kEndOfLine); }

  // The probe (transaction `index`), as the monitor makes it at start-up: a transaction
  // without a command. The monitor takes any answer as a printer; an operation needs
  // exactly 1.
  int JudgeProbe(std::size_t index) {
    const TappedTransaction& probe = tap_.transactions()[index];
    if (!probe.loaded) return kExitNoPrinter;  // the port said so already
    const int result = probe.openResult ? (*probe.openResult & 0xFF) : 0;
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

  // Every transaction since `from` reached the printer; otherwise says so.
  bool AllRan(std::size_t from, const char16_t* consequence = nullptr) {
    if (tap_.AllRanSince(from)) return true;
    Err(consequence ? std::u16string(texts::kTransactionFailed) + consequence : std::u16string(texts::kTransactionFailed));
    return false;
  }

  int Status() {
    const std::size_t from = tap_.count();
    // What the status page reads, in the monitor's order: the values (the print mode is
    // value 0), the firmware version, the status words.
    PrinterData data;
    ReadParamValues(port_, data);
    const TextResult firmware = ReadPrinterText(port_, EncodeQuery(CommandId::CMD_GET_FIRMWARE_VERSION));
    // The status update as the page makes it; its memory peek is off (the address box is
    // empty), so it reads the status words only.
    StatusTextsKept kept;
    UpdateStatus(port_, data, u"", LINK_PRESENT, kept);
    if (!AllRan(from)) return kExitNoPrinter;

    const StatusTexts& shown = kept.texts;
    if (command_.json) {
      JsonValue status = JsonValue::Object();
      status.Add("firmware", firmware.text ? JsonValue::String(ToUtf8(*firmware.text)) : JsonValue::Null());
      status.Add("printMode", JsonValue::String(ToUtf8(shown.printMode)));
      status.Add("paperPath", JsonValue::String(ToUtf8(shown.paperPath)));
      status.Add("online", JsonValue::String(ToUtf8(shown.online)));
      status.Add("paperOut", JsonValue::String(ToUtf8(shown.paper)));
      status.Add("multiPart", JsonValue::String(ToUtf8(shown.multiPart)));
      status.Add("temperature", JsonValue::String(ToUtf8(shown.temperature)));
      status.Add("voltage", JsonValue::String(ToUtf8(shown.voltage)));
      JsonValue& words = status.Add("statusWords", JsonValue::Array());
      for (int32_t word : data.StatusWords) words.Push(JsonValue::Int(word));
      system_.console.Out(FromUtf8(WriteJson(status)));
      return kExitDone;
    }
    Out(firmware.text ? FirmwareCaption(*firmware.text) : std::u16string(velmo::texts::kFirmwareCaption));
    Out(texts::kPrintModeLabel + shown.printMode);
    Out(texts::kPaperPathLabel + shown.paperPath);
    Out(texts::kOnlineLabel + shown.online);
    Out(texts::kPaperLabel + shown.paper);
    Out(texts::kMultiPartLabel + shown.multiPart);
    Out(texts::kTemperatureLabel + shown.temperature);
    Out(texts::kVoltageLabel + shown.voltage);
    return kExitDone;
  }

  int Dump() {
    const std::size_t from = tap_.count();
    const std::size_t warningsFrom = sink_.shown().size();
    // The core's load, in its one order, without windows: the probe, then the EDS image,
    // the limits, the values, the firmware, the status, the three pages.
    PrinterData data;
    LinkSession session(port_, data);
    LoadedPages pages(session);
    session.StartUp(pages);
    if (const int found = JudgeProbe(from); found != kExitDone) return found;
    // A file that lacks what the printer did not say would describe another printer.
    if (!AllRan(from + 1, texts::kDumpNotWritten)) return kExitNoPrinter;

    const TappedTexts texts = CollectTexts(tap_.transactions(), from);
    DumpSource source{data, pages.rows, texts, {}, system_.codePage};
    source.warnings.assign(sink_.shown().begin() + static_cast<std::ptrdiff_t>(warningsFrom), sink_.shown().end());
    std::u16string why;
    if (!system_.files.Write(command_.file, WriteJson(DumpDocument(source)), why)) {
      Err(texts::kCannotWrite + command_.file + u"：" + why);
      return kExitFileRefused;
    }
    Err(texts::kDumpWritten + command_.file);
    return kExitDone;
  }

  int Apply(const SettingsFile& settings) {
    const std::size_t from = tap_.count();
    // The limits, the values, and the rows and labels of every page taken, in the
    // monitor's order; no value text is needed.
    PrinterData data;
    ReadParamLimits(port_, data);
    ReadParamValues(port_, data);
    const uint8_t taken = command_.includeCalibration ? 3 : 2;
    std::array<ParamRowPlan, kGroupCount> rows;
    for (uint8_t g = 0; g < taken; ++g) rows[g] = PlanRowLabels(port_, data, g);
    if (!AllRan(from)) return kExitNoPrinter;

    // The labels compared by their bytes, from the tap.
    const TappedTexts texts = CollectTexts(tap_.transactions(), from);
    std::array<std::vector<PrinterRow>, kGroupCount> pages;
    for (uint8_t g = 0; g < taken; ++g) {
      for (std::size_t i = 0; i < rows[g].rows.size(); ++i) {
        PrinterRow row;
        row.param = rows[g].rows[i].param;
        const auto label = texts.labels[g].find(static_cast<uint8_t>(i));
        if (label != texts.labels[g].end()) {
          row.labelBytes = TextBytes(label->second);
          row.label = Reading(label->second);
        }
        pages[g].push_back(std::move(row));
      }
    }

    const ApplyPlan plan = PlanApply(settings, data, pages, command_.includeCalibration);
    if (!plan.refusals.empty()) {
      for (const std::u16string& refusal : plan.refusals) Err(refusal);
      Err(texts::kRefused);
      return kExitFileRefused;
    }
    for (const Change& change : plan.changes) {
      Out(change.label + texts::kChangeSeparator + Decimal(change.from) + texts::kArrow + Decimal(change.to));
    }
    if (plan.calibrationLeftOut) Err(texts::kCalibrationLeftOut);
    if (plan.changes.empty()) {
      Err(texts::kNothingToChange);
      return kExitDone;
    }
    if (command_.dryRun) {
      Err(texts::kDryRunEnd);
      return kExitDone;
    }

    // The whole value array, as Save writes it: the command and the block in one transaction.
    const std::size_t write = tap_.count();
    SendSave(port_, PlanWrite(plan.values));
    if (!AllRan(write, texts::kWriteNotSent)) return kExitNoPrinter;

    const std::size_t readBack = tap_.count();
    PrinterData after;
    ReadParamValues(port_, after);
    if (!tap_.AllRanSince(readBack) || after.pnt_params.empty()) {
      Err(texts::kNotVerified);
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

  int RestoreDefaults() {
    const std::size_t from = tap_.count();
    PrinterData data;
    ReadParamValues(port_, data);
    if (!AllRan(from)) return kExitNoPrinter;
    // As the monitor: with no values, nothing is sent; otherwise the command alone.
    const RestorePlan plan = PlanRestore(data);
    if (plan.nothingToDo) {
      Err(texts::kRestoreNothing);
      return kExitDone;
    }
    const std::size_t send = tap_.count();
    SendRestore(port_, plan);
    if (!AllRan(send, texts::kWriteNotSent)) return kExitNoPrinter;
    Err(texts::kRestoreSent);
    return kExitDone;
  }

  const Command& command_;
  ToolSystem& system_;
  PortTap tap_;
  ConsoleSink sink_;
  PrinterPort port_;
};

}  // namespace

int RunTool(const std::vector<std::u16string>& args, ToolSystem& system) {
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
  return Run(parsed.command, system).Go();
}

}  // namespace velmo::config
