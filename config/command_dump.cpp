// dump: the monitor's start-up, its probe included, written to a file.
#include "config/dump_document.h"
#include "config/runner.h"
#include "core/link_session.h"
#include "printerfile/document.h"

namespace velmo::config {

namespace {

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

int Dump(Runner& run) {
  // The target is checked before the printer is touched: a long load must not end in a
  // file that cannot be written.
  const std::u16string& file = run.command.file;
  if (!run.CanWrite(file)) return kExitFileRefused;
  if (const int held = run.TakePrinter(); held != kExitDone) return held;
  // The core's load, in its one order, without windows: the probe, then the EDS image,
  // the limits, the values, the firmware, the status, the three pages.
  PrinterData data;
  LinkSession session(run.port, data, run);
  LoadRecord load;
  session.SetObserver(&load);
  const LoadedPrinter pages = StartUpAndLoad(session);
  if (const int found = run.JudgeProbe(session.LastProbe()); found != kExitDone) return found;
  // A file that lacks what the printer did not say would describe another printer.
  if (!run.AllRan(load.allRan, texts::kDumpNotWritten)) return kExitNoPrinter;
  // Nor from replies that fell short: what apply would refuse, dump refuses.
  if (!run.Whole({session.LoadValues().fill, data.ParamLimits.size(), 0, &pages.rows}, texts::kDumpNotWritten)) {
    return kExitNoPrinter;
  }

  DumpSource source{data, pages.rows, load.texts, {}, run.system.codePage};
  // The readers' warnings, as the monitor's boxes say them.
  for (const ReadWarning& warning : session.LoadWarnings()) {
    for (std::u16string& text : WarningTexts(warning)) source.warnings.push_back(std::move(text));
  }
  if (!run.Write(file, printerfile::Write(DumpDocument(source)))) return kExitFileRefused;
  run.Err(Fill(texts::kDumpWritten, {ShownText(file)}));
  return kExitDone;
}

}  // namespace

int RunDump(Runner& run) { return run.Advise(Dump(run)); }

}  // namespace velmo::config
