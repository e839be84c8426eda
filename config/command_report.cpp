// report: what a helpdesk asks first, into a new or empty folder: environment.json (the
// tool, Windows, the port component, who else holds the printer), status.json (status
// --json's object) and dump.json (the dump, only when it is whole). The printer's part is
// the status and dump commands themselves, run one after the other under the marker this
// command took once; each file is written whole or not at all, and what the printer did
// answer is kept when it stops answering halfway.
#include <algorithm>

#include "config/runner.h"
#include "link/pe_file.h"

namespace velmo::config {

namespace {

// The status's results kept for status.json; everything else goes to the error output.
class KeptOutput : public Console {
 public:
  explicit KeptOutput(Console& err) : err_(err) {}
  void Out(const std::u16string& text) override { out += text; }
  void Err(const std::u16string& text) override { err_.Err(text); }
  std::u16string out;

 private:
  Console& err_;
};

std::u16string Inside(const std::u16string& folder, const char16_t* name) {
  const bool slash = !folder.empty() && (folder.back() == u'\\' || folder.back() == u'/');
  return folder + (slash ? u"" : u"\\") + name;
}

JsonValue EnvironmentJson(const SystemFacts& facts, PrinterHolder holder) {
  const auto text = [](const std::u16string& t) { return t.empty() ? JsonValue::Null() : JsonValue::String(ToUtf8(t)); };
  const ComponentFile& file = facts.component;
  const bool read = !file.path.empty() && file.why.empty();
  const auto known = [read](JsonValue value) { return read ? value : JsonValue::Null(); };
  const int bits = file.machine == kPeMachineX64 ? 64 : file.machine == kPeMachineX86 ? 32 : 0;
  const JsonValue component = JsonObject({
      {"path", text(file.path)},
      {"why", text(file.why)},
      {"fileVersion", known(text(file.fileVersion))},
      {"bits", known(bits ? JsonValue::Int(bits) : JsonValue::Null())},
      {"machine", known(JsonValue::Int(file.machine))},
      {"size", known(JsonValue::Int(static_cast<int64_t>(file.size)))},
      {"sha256", known(JsonValue::String(file.sha256))},
      {"isRecorder", known(JsonValue::Bool(file.recorder))},
  });
  const char* held = holder == PrinterHolder::kMonitor       ? "monitor"
                     : holder == PrinterHolder::kAnotherTool ? "anotherTool"
                                                             : "nobody";
  return JsonObject({
      {"tool", JsonObject({{"name", JsonValue::String("VelmoPrinterConfig")},
                           {"version", JsonValue::String(VELMO_VERSION)},
                           {"bits", JsonValue::Int(8 * static_cast<int>(sizeof(void*)))}})},
      {"windows", JsonObject({{"version", text(facts.windowsVersion)},
                              {"bits", facts.windowsBits ? JsonValue::Int(facts.windowsBits) : JsonValue::Null()},
                              {"wow64", JsonValue::Bool(facts.wow64)}})},
      {"component", component},
      {"printerHeldBy", JsonValue::String(held)},
  });
}

int Report(Runner& run, std::vector<std::u16string>& written) {
  const std::u16string& folder = run.command.file;
  if (!run.TakeFolder(folder)) return kExitFileRefused;
  // The marker once, for the whole report: the commands below are handed its answer.
  const PrinterHolder holder = run.system.takePrinter ? run.system.takePrinter() : PrinterHolder::kNobody;
  const SystemFacts facts = run.system.facts ? run.system.facts() : SystemFacts();
  if (!run.Write(Inside(folder, u"environment.json"), printerfile::Write(EnvironmentJson(facts, holder)))) {
    return kExitFileRefused;
  }
  written.push_back(u"environment.json");

  KeptOutput kept(run.system.console);
  ToolSystem held{run.system.loader, kept, run.system.files, [holder] { return holder; }, run.system.codePage, run.system.facts};
  Command status;
  status.verb = Verb::kStatus;
  status.json = true;
  Runner statusRun(status, held);
  const int statusCode = RunStatus(statusRun);
  if (statusCode == kExitPrinterHeld) return statusCode;  // said; the printer was not touched
  if (!run.Write(Inside(folder, u"status.json"), ToUtf8(kept.out))) return kExitFileRefused;
  written.push_back(u"status.json");

  Command dump;
  dump.verb = Verb::kDump;
  dump.file = Inside(folder, u"dump.json");
  Runner dumpRun(dump, held);
  const int dumpCode = RunDump(dumpRun);
  if (dumpCode == kExitDone) written.push_back(u"dump.json");
  return std::max(statusCode, dumpCode);  // 2, or 3 for a file that could not be written
}

}  // namespace

int RunReport(Runner& run) {
  std::vector<std::u16string> written;
  const int code = Report(run, written);
  std::u16string names;
  for (const std::u16string& name : written) names += (names.empty() ? u"" : texts::kReportSeparator) + name;
  if (!written.empty()) run.Err(Fill(texts::kReportWritten, {ShownText(run.command.file), names}));
  return code;
}

}  // namespace velmo::config
