// status: what the status page shows, as lines or as one JSON object.
#include "config/runner.h"
#include "core/status_view.h"
#include "core/texts.h"
#include "link/commands.h"
#include "printerdata/readers.h"

namespace velmo::config {

namespace {

// The page's texts below the firmware, with their labels, in the order the tool prints them
// (the firmware goes first, as the caption of the page's frame), and their keys in status --json.
constexpr struct {
  const char* key;
  const char16_t* label;
  std::u16string StatusTexts::*text;
} kShown[] = {
    {"printMode", u"打印模式：", &StatusTexts::printMode},
    {"paperPath", u"进纸方式：", &StatusTexts::paperPath},
    {"online", u"联机状态：", &StatusTexts::online},
    {"paperOut", u"缺纸状态：", &StatusTexts::paper},
    {"multiPart", u"多层纸打印：", &StatusTexts::multiPart},
    {"temperature", u"打印头温度：", &StatusTexts::temperature},
    {"voltage", u"打印头电压：", &StatusTexts::voltage},
};

// status --json, on every exit: the exit code, what was said on the error output (none when
// nothing was), and the status, each field none when it was not read.
struct StatusReport {
  int exitCode = 0;
  std::optional<std::u16string> message, firmware;
  std::optional<StatusTexts> shown;
  std::optional<std::vector<int32_t>> statusWords;
  // The same, typed; none where the printer did not report it.
  std::optional<int32_t> temperatureC, voltageV;
  std::optional<bool> isOnline, hasPaper, isMultiPart;
};

JsonValue StatusJson(const StatusReport& report) {
  const auto text = [](const std::optional<std::u16string>& t) {
    return t ? JsonValue::String(ToUtf8(*t)) : JsonValue::Null();
  };
  const auto number = [](const std::optional<int32_t>& n) { return n ? JsonValue::Int(*n) : JsonValue::Null(); };
  const auto flag = [](const std::optional<bool>& b) { return b ? JsonValue::Bool(*b) : JsonValue::Null(); };
  JsonValue words = report.statusWords ? JsonValue::Array() : JsonValue::Null();
  for (const int32_t word : report.statusWords.value_or(std::vector<int32_t>())) words.Push(JsonValue::Int(word));
  JsonValue json = JsonValue::Object();
  json.Add("exitCode", JsonValue::Int(report.exitCode));
  json.Add("message", text(report.message));
  json.Add("firmware", text(report.firmware));
  for (const auto& shown : kShown) {
    json.Add(shown.key, report.shown ? text((*report.shown).*shown.text) : JsonValue::Null());
  }
  json.Add("statusWords", std::move(words));
  json.Add("temperatureC", number(report.temperatureC));
  json.Add("voltageV", number(report.voltageV));
  json.Add("isOnline", flag(report.isOnline));
  json.Add("hasPaper", flag(report.hasPaper));
  json.Add("isMultiPart", flag(report.isMultiPart));
  return json;
}

// What the status page reads, in the monitor's order: the values (the print mode is value
// 0), the firmware version, the status words.
int Status(Runner& run, StatusReport& report) {
  if (const int found = run.Start(); found != kExitDone) return found;
  PrinterData data;
  const ReadOutcome values = ReadParamValues(run.port, data);
  const TextResult firmware = ReadPrinterText(run.port, EncodeQuery(CommandId::CMD_GET_FIRMWARE_VERSION));
  // The status update as the page makes it; its memory peek is off (the address box is
  // empty), so it reads the status words only.
  const ReadOutcome words = ReadStatusWords(run.port, data);
  if (!run.AllRan(values.transaction.Ran() && firmware.transaction.Ran() && words.transaction.Ran())) {
    return kExitNoPrinter;
  }
  // A field the page would leave empty for want of bytes is not shown empty: the reply is
  // not understood. (A longer reply, a word cut off after the words shown, is.)
  const bool modeShort = values.fill.items < 1, wordsShort = words.fill.items < STATUS_WORDS_SHOWN;
  if (modeShort) run.Err(OutcomeText(Coded(OutcomeCode::kPrintModeShort, static_cast<int64_t>(values.fill.bytes))));
  if (wordsShort) {
    run.Err(OutcomeText(Coded(OutcomeCode::kStatusWordsShort, static_cast<int64_t>(words.fill.bytes),
                              static_cast<int64_t>(4 * STATUS_WORDS_SHOWN))));
  }
  if (modeShort || wordsShort) {
    run.Err(texts::kStatusNotShown);
    return kExitNoPrinter;
  }
  const StatusTexts shown = DecideStatusTexts(data);
  if (!run.command.json) {
    // The firmware's text is the printer's: shown, never obeyed by the console.
    run.Out(firmware.text ? FirmwareCaption(ShownText(*firmware.text)) : velmo::texts::kFirmwareCaption);
    for (const auto& line : kShown) run.Out(line.label + shown.*line.text);
    return kExitDone;
  }
  report.firmware = firmware.text;
  report.shown = shown;
  report.statusWords = data.StatusWords;
  const ShownStatusWords typed = StatusWordsShown(data);
  if (typed.temperature) report.temperatureC = *typed.temperature;
  if (typed.voltage) report.voltageV = *typed.voltage;
  if (const int32_t* flags = typed.flags) {
    report.isOnline = (*flags & STATUS_OFFLINE) == 0;
    report.hasPaper = (*flags & STATUS_PAPER_OUT) == 0;
    report.isMultiPart = (*flags & STATUS_MULTI_PART) != 0;
  }
  return kExitDone;
}

}  // namespace

int RunStatus(Runner& run) {
  StatusReport report;
  report.exitCode = run.Advise(Status(run, report));
  if (!run.command.json) return report.exitCode;
  std::u16string said = run.said;
  for (std::size_t at = said.find(kEndOfLine); at != std::u16string::npos; at = said.find(kEndOfLine, at)) {
    said.replace(at, 2, u"\n");
  }
  while (!said.empty() && said.back() == u'\n') said.pop_back();
  if (!said.empty()) report.message = said;
  run.OutJson(StatusJson(report));
  return report.exitCode;
}

}  // namespace velmo::config
