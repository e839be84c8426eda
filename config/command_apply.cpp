// apply: a settings file's values written to the printer, and read back; and check, which
// is apply up to its write: the printer compared with the file exactly as apply --dry-run
// reads and plans them, with nothing written.
#include <algorithm>
#include <map>

#include "config/apply_plan.h"
#include "config/runner.h"
#include "core/page_table.h"
#include "core/save_plan.h"
#include "printerdata/readers.h"

namespace velmo::config {

namespace {

// apply --json (check --json), on every exit.
struct ApplyReport {
  int exitCode = 0;
  std::vector<ChangeItem> changes;
  std::vector<Ignored> ignored;
  std::vector<RefusalItem> refusals;
};

bool SameReply(const Transaction& a, const Transaction& b) {
  return a.reply.bytes == b.reply.bytes && a.reply.reportedLength == b.reply.reportedLength;
}

// Every transaction of a page's row plan reached the printer: its group selection, its two
// lists and its rows' labels.
bool PageRan(const ParamRowPlan& page) {
  bool ran = page.select.Ran() && page.lists[0].transaction.Ran() && page.lists[1].transaction.Ran();
  for (const ParamRow& row : page.rows) ran = ran && row.labelRead.transaction.Ran();
  return ran;
}

class Applying {
 public:
  explicit Applying(Runner& run) : run_(run) {}
  ApplyReport report;

  int Go() {
    SettingsFile settings;
    // The file is read and checked whole before anything goes to the printer.
    if (!run_.ReadFile(run_.command.file, settings, texts::kRefused, &report.refusals)) return kExitFileRefused;
    if (const int found = run_.Start(); found != kExitDone) return found;
    if (const int read = ReadPrinter(); read != kExitDone) return read;
    const ApplyPlan plan = PlanApply(settings, data_, pages_, calibration_);
    if (!plan.refusals.empty()) return Refuse(plan.refusals);
    if (const int names = CheckValueNames(plan); names != kExitDone) return names;
    for (const Change& change : plan.changes) {
      ChangeItem item{change, ValueName(change, change.from), ValueName(change, change.to)};
      if (!run_.command.json && !check_) {
        run_.Out(Fill(texts::kChange, {ShownText(change.label), NamedValue(change.from, item.oldName),
                                       NamedValue(change.to, item.newName)}));
      }
      report.changes.push_back(std::move(item));
    }
    for (const Ignored& ignored : plan.ignored) {
      run_.Err(Fill(texts::kIgnored, {ShownText(ignored.path), OutcomeText(Coded(ignored.reason))}));
      report.ignored.push_back(ignored);
    }
    if (plan.calibrationLeftOut) run_.Err(texts::kCalibrationLeftOut);
    if (check_) return CheckVerdict();
    if (plan.changes.empty() || run_.command.dryRun) {
      // Every value taken equals the printer's; what was not taken is listed above.
      run_.Err(plan.changes.empty() ? texts::kNothingToChange : texts::kDryRunEnd);
      return kExitDone;
    }
    return WriteAndVerify(plan);
  }

 private:
  // The limits, the values, and the rows and labels of every page taken, in the monitor's
  // order; no value text is needed. Nothing is written from an incomplete picture of the
  // printer.
  int ReadPrinter() {
    limits_ = ReadParamLimits(run_.port, data_);
    run_.messages.Show(limits_.warnings);
    values_ = ReadParamValues(run_.port, data_);
    bool ran = limits_.transaction.Ran() && values_.transaction.Ran();
    for (uint8_t g = 0; g < kGroupCount; ++g) {
      if (!GroupTaken(g, calibration_)) continue;
      rows_[g] = PlanRowLabels(run_.port, data_, g);
      ran = ran && PageRan(rows_[g]);
    }
    if (!run_.AllRan(ran)) return kExitNoPrinter;
    if (!run_.Whole({values_.fill, data_.ParamLimits.size(), 0, &rows_, calibration_}, texts::kWriteNotSent)) {
      return kExitNoPrinter;
    }
    // The labels compared by the bytes the printer sent (a group not taken has no rows).
    for (uint8_t g = 0; g < kGroupCount; ++g) {
      for (const ParamRow& shown : rows_[g].rows) {
        const Transaction& read = shown.labelRead.transaction;
        pages_[g].push_back({shown.param, TextBytes(read.reply.bytes, read.capacity), shown.labelRead.text});
      }
    }
    return kExitDone;
  }

  // The printer's faults come first; any of them makes the refusal the printer's.
  int Refuse(const std::vector<Refusal>& refusals) {
    bool printer = false;
    for (const Refusal& refusal : refusals) {
      const std::u16string message = OutcomeText(refusal.what);
      run_.Err(message);
      report.refusals.push_back({refusal.place, message, refusal.printer});
      printer = printer || refusal.printer;
    }
    run_.Err(printer ? texts::kWriteNotSent : texts::kRefused);
    return printer ? kExitNoPrinter : kExitFileRefused;
  }

  // The changed rows' value names, read after the plan and before the write. A name the
  // page's box would list (a value within the limits) must come as a text: a fault of the
  // printer's, said once.
  int CheckValueNames(const ApplyPlan& plan) {
    bool namesRan = true;
    std::vector<Refusal> bad;
    for (const Change& change : plan.changes) {
      for (const int32_t v : {change.from, change.to}) {
        const std::vector<uint8_t>& bases = data_.ParamGroup[change.group].textBase;
        const std::optional<uint8_t> n = change.row < bases.size() ? NamingText(bases[change.row], v) : std::nullopt;
        if (!n) continue;
        const TextResult& read = Text(*n);
        namesRan = namesRan && read.transaction.Ran();
        const ParamLimit* limit = data_.Limit(change.param);
        if (!read.transaction.Ran() || !limit || v < limit->minimum || v > limit->maximum) continue;
        const std::string bytes = TextBytes(read.transaction.reply.bytes, read.transaction.capacity);
        if (!bytes.empty() && read.text) continue;
        Outcome name = AtRow(bytes.empty() ? OutcomeCode::kValueNameEmpty : OutcomeCode::kValueNameNotConvertible,
                             change.group, change.row, change.param, change.label);
        name.first = v;
        name.second = *n;
        name.bytes = bytes;
        const auto same = [&name](const Refusal& r) { return OutcomeText(r.what) == OutcomeText(name); };
        if (std::none_of(bad.begin(), bad.end(), same)) bad.push_back({std::move(name), FilePlace(), true});
      }
    }
    if (!run_.AllRan(namesRan, texts::kWriteNotSent)) return kExitNoPrinter;
    return bad.empty() ? kExitDone : Refuse(bad);
  }

  int WriteAndVerify(const ApplyPlan& plan) {
    // Right before the write, the limits and the values once more: the plan stands only on
    // the very replies it was made from. (Someone at the printer's panel, or another program
    // before the tool took its marker, may have changed them.) The values come last, next
    // to the write: between their read and the write there is nothing but the component's
    // unloading and loading.
    PrinterData now;
    const ReadOutcome limitsNow = ReadParamLimits(run_.port, now);
    const ReadOutcome valuesNow = ReadParamValues(run_.port, now);
    if (!run_.AllRan(limitsNow.transaction.Ran() && valuesNow.transaction.Ran(), texts::kWriteNotSent)) {
      return kExitNoPrinter;
    }
    if (!run_.Whole({valuesNow.fill, now.ParamLimits.size()}, texts::kWriteNotSent)) return kExitNoPrinter;
    if (!SameReply(limitsNow.transaction, limits_.transaction) ||
        !SameReply(valuesNow.transaction, values_.transaction)) {
      run_.Err(texts::kChangedSinceRead);
      run_.changedSinceRead = true;
      return kExitNoPrinter;
    }
    // The whole value array, as Save writes it: the command and the block in one transaction.
    if (!run_.AllRan(SendSave(run_.port, PlanWrite(plan.values)).Ran(), texts::kWriteNotSent)) return kExitNoPrinter;

    // The read-back, judged as the read before it: whole, as many values as the limits
    // table has records and as were written, none cut off; only then compared.
    PrinterData after;
    const ReadOutcome readBack = ReadParamValues(run_.port, after);
    if (!readBack.transaction.Ran()) {
      run_.Err(texts::kNotVerified);
      return kExitNotVerified;
    }
    if (!run_.Whole({readBack.fill, now.ParamLimits.size(), plan.values.size()}, texts::kNotVerifiedShort)) {
      return kExitNotVerified;
    }
    const std::vector<Outcome> differences = ReadBackDifferences(plan.values, after.pnt_params, pages_);
    run_.Err(differences.empty() ? texts::kWrittenVerified : texts::kReadBackDiffers);
    for (const Outcome& differs : differences) run_.Err(OutcomeText(differs));
    return differences.empty() ? kExitDone : kExitReadBackDiffers;
  }

  // check's verdict, with nothing written: each change apply would make is a difference,
  // listed as diff lists a row, the printer's value, then the file's. What apply would not
  // take (ignored edits, calibration without --include-calibration) was said as apply says
  // it and makes no difference: a remediation that runs apply could never make it go away.
  int CheckVerdict() {
    for (const auto& [change, fromName, toName] : report.changes) {
      if (run_.command.json) break;
      // The label is the printer's, or "参数 n" where it gave none, as diff names such a row.
      run_.Out(DiffLine(change.group, change.label, change.param,
                        Fill(texts::kDiffValues, {NamedValue(change.from, fromName), NamedValue(change.to, toName)})));
    }
    run_.Err(report.changes.empty() ? texts::kPrinterMatches : texts::kPrinterDiffers);
    return report.changes.empty() ? kExitDone : kExitSettingsDiffer;
  }

  // Value text n, read once.
  const TextResult& Text(uint8_t n) {
    const auto known = names_.find(n);
    return known != names_.end() ? known->second : names_.emplace(n, ReadValueText(run_.port, n)).first->second;
  }

  // The name of value v of the change's row, as the page's box lists it: the printer's value
  // text; "默认值" for -1; none for a plain-number row, or when the printer gives none.
  std::optional<std::u16string> ValueName(const Change& change, int32_t v) {
    const std::vector<uint8_t>& bases = data_.ParamGroup[change.group].textBase;
    if (change.row >= bases.size()) return std::nullopt;
    return NameOfValue(bases[change.row], v, [this](uint8_t n) -> std::optional<std::u16string> {
      const TextResult& read = Text(n);
      return read.text && !read.text->empty() ? read.text : std::nullopt;
    });
  }

  Runner& run_;
  const bool check_ = run_.command.verb == Verb::kCheck;
  bool calibration_ = run_.command.includeCalibration;
  PrinterData data_;
  ReadOutcome limits_, values_;
  std::array<ParamRowPlan, kGroupCount> rows_;
  PrinterPages pages_;
  std::map<uint8_t, TextResult> names_;  // value texts read, by number
};

}  // namespace

int RunApply(Runner& run) {
  Applying apply(run);
  ApplyReport& report = apply.report;
  report.exitCode = run.Advise(apply.Go());
  if (!run.command.json) return report.exitCode;
  const auto text = [](const std::u16string& t) { return JsonValue::String(ToUtf8(t)); };
  const auto name = [&text](const std::optional<std::u16string>& n) { return n ? text(*n) : JsonValue::Null(); };
  const auto place = [](int n) { return n > 0 ? JsonValue::Int(n) : JsonValue::Null(); };
  JsonValue changes = JsonValue::Array(), ignored = JsonValue::Array(), refusals = JsonValue::Array();
  const bool check = run.command.verb == Verb::kCheck;
  for (const auto& [change, oldName, newName] : report.changes) {
    JsonValue item = JsonObject({{"group", JsonValue::Int(change.group)}, {"row", JsonValue::Int(change.row)},
                                 {"param", JsonValue::Int(change.param)}, {"label", text(change.label)},
                                 {"old", JsonValue::Int(change.from)}, {"new", JsonValue::Int(change.to)},
                                 {"oldName", name(oldName)}, {"newName", name(newName)}});
    // check names each difference by its page too: "old" is the printer's, "new" the file's.
    if (check) item.Add("page", text(ParamPageEntry(change.group).name));
    changes.Push(std::move(item));
  }
  for (const Ignored& edit : report.ignored) {
    ignored.Push(JsonObject({{"path", JsonValue::String(edit.path)}, {"reason", text(OutcomeText(Coded(edit.reason)))}}));
  }
  for (const RefusalItem& refusal : report.refusals) {
    refusals.Push(JsonObject({{"path", JsonValue::String(refusal.place.path)}, {"line", place(refusal.place.line)},
                              {"column", place(refusal.place.column)}, {"message", text(refusal.message)},
                              {"fault", JsonValue::String(refusal.printer ? "printer" : "file")}}));
  }
  run.OutJson(JsonObject({{"exitCode", JsonValue::Int(report.exitCode)}, {check ? "differences" : "changes", changes},
                          {"ignored", ignored}, {"refusals", refusals}}));
  return report.exitCode;
}

}  // namespace velmo::config
