// dump: the monitor's start-up, its probe included, written to a file: the printer file
// (printerfile/printer.h) of what the printer describes of itself and holds, laid out for a
// person, with the bytes of every text beside its reading so that the simulated printer,
// which takes the document as a profile, answers exactly as the printer did. Each group
// keeps every entry of the printer's two lists (its "lists" when they disagree), "shown" the
// rows the monitor shows, a label for each of them, and for reading the limits, value and
// value name of each row's parameter; each parameter is named by the label of its first
// row; "valueTexts" holds every value text the pages asked for.
#include <algorithm>
#include <map>
#include <tuple>

#include "config/runner.h"
#include "core/link_session.h"
#include "link/bytes.h"
#include "printerfile/printer.h"

namespace velmo::config {

printerfile::Text PrinterText(const std::vector<uint8_t>& reply, uint32_t capacity) {
  printerfile::Text text;
  if (const std::optional<std::u16string> reading = DecodeText(reply, capacity)) text.text = ToUtf8(*reading);
  text.bytes = std::string(reply.begin(), reply.end());
  return text;
}

printerfile::Group GroupOfLists(int paramsCount, const std::vector<uint8_t>& params, int basesCount,
                                const std::vector<uint8_t>& bases) {
  printerfile::Group group;
  group.count = basesCount;
  if (paramsCount != basesCount || params.size() != bases.size()) {
    group.lists = std::array<printerfile::List, 2>{{{paramsCount, static_cast<uint32_t>(params.size()), {}},
                                                    {basesCount, static_cast<uint32_t>(bases.size()), {}}}};
  }
  group.rows.emplace(std::max(params.size(), bases.size()));
  for (std::size_t i = 0; i < group.rows->size(); ++i) {
    if (i < params.size()) (*group.rows)[i].param = params[i];
    if (i < bases.size()) (*group.rows)[i].base = bases[i];
  }
  return group;
}

void PutParameters(printerfile::Document& doc, const std::vector<ParamLimit>& limits,
                   const std::vector<int32_t>& values) {
  doc.parameters.resize(std::max(limits.size(), values.size()));
  for (std::size_t p = 0; p < doc.parameters.size(); ++p) {
    printerfile::Parameter& parameter = doc.parameters[p];
    if (p < limits.size()) {
      std::tie(parameter.min, parameter.max, parameter.def) =
          std::tuple(limits[p].minimum, limits[p].maximum, limits[p].def);
    }
    if (p < values.size()) parameter.value = values[p];
  }
  if (limits.size() < doc.parameters.size()) doc.limitsCount = static_cast<uint32_t>(limits.size());
  if (values.size() < doc.parameters.size()) doc.valuesCount = static_cast<uint32_t>(values.size());
}

std::optional<printerfile::Eds> EdsOf(const std::vector<uint8_t>& image) {
  if (image.size() < 4) return std::nullopt;
  return printerfile::Eds{std::vector<uint8_t>(image.begin(), image.end() - 4), std::nullopt,
                          ReadLe32(&image[image.size() - 4])};
}

namespace {

// What the tool keeps of the core's load for its dump: whether every transaction of it
// reached the printer, and the reads of the texts that the pages do not keep: the firmware
// version's, and each value text's by its number (the first read when a text was asked more
// than once). The row labels' reads are the pages' own (ParamRow::labelRead).
class LoadRecord : public LoadObserver {
 public:
  void TransactionDone(const LoadPoint& at, const Transaction& record) override {
    if (!record.Ran()) {
      allRan = false;
      return;
    }
    if (at.step == LoadStep::kFirmware && !firmware) firmware = record;
    if (at.valueText >= 0) valueTexts.emplace(static_cast<uint8_t>(at.valueText), record);
  }

  bool allRan = true;
  std::optional<Transaction> firmware;
  std::map<uint8_t, Transaction> valueTexts;
};

printerfile::Text TextOf(const Transaction& read) { return PrinterText(read.reply.bytes, read.capacity); }

printerfile::Group GroupOf(const PrinterData& data, const ParamRowPlan& page, uint8_t g) {
  const ParamGroupTable& table = data.ParamGroup[g];
  // Each list's count byte as it came; the table keeps the later list's, which the monitor reads.
  const auto count = [&](std::size_t k) {
    const std::optional<std::size_t> announced = page.lists[k].fill.announced;
    return announced ? static_cast<int8_t>(*announced) : table.count;
  };
  // Every entry of either list is kept, so that the simulated printer sends the same lists;
  // a page can show only a row that is an entry of both, and the monitor shows the first
  // `shown` of them.
  printerfile::Group group = GroupOfLists(count(0), table.paramIndex, count(1), table.textBase);
  const std::size_t params = table.paramIndex.size();
  group.shown = static_cast<int>(ShownRowCount(table.count, std::min(params, table.textBase.size())));
  for (std::size_t i = 0; i < params; ++i) {
    printerfile::Row& row = (*group.rows)[i];
    // Labels exist for the rows the page showed; the printer was not asked for the others.
    if (i < page.rows.size()) row.label = std::make_shared<const printerfile::Text>(TextOf(page.rows[i].labelRead.transaction));
    if (const ParamLimit* limit = data.Limit(table.paramIndex[i])) {
      std::tie(row.min, row.max, row.def) = std::tuple(limit->minimum, limit->maximum, limit->def);
    }
    if (const int32_t* value = data.Value(table.paramIndex[i])) row.value = *value;
    if (i >= page.rows.size()) continue;
    const ParamRow& shown = page.rows[i];
    if (shown.selection >= 0 && static_cast<std::size_t>(shown.selection) < shown.items.size()) {
      row.valueName = ToUtf8(shown.items[static_cast<std::size_t>(shown.selection)]);
    }
  }
  return group;
}

// The document but its warnings and code page.
printerfile::Document DocumentOf(const PrinterData& data, const std::array<ParamRowPlan, kGroupCount>& pages,
                                 const LoadRecord& load) {
  printerfile::Document doc;
  doc.hasGroups = doc.hasParameters = true;  // a dump lists both, even when the printer has none
  doc.comment = texts::kDumpComment;
  if (load.firmware) doc.firmware = TextOf(*load.firmware);
  for (int32_t word : data.StatusWords) doc.statusWords.push_back(static_cast<uint32_t>(word));
  for (uint8_t g = 0; g < kGroupCount; ++g) doc.groups.push_back(GroupOf(data, pages[g], g));

  PutParameters(doc, data.ParamLimits, data.pnt_params);
  // Each parameter is named, for the reader, by the label of the first row that shows it.
  for (uint8_t g = 0; g < kGroupCount; ++g) {
    for (const ParamRow& row : pages[g].rows) {
      const Transaction& read = row.labelRead.transaction;
      const std::optional<std::u16string> text = DecodeText(read.reply.bytes, read.capacity);
      if (text && row.param < doc.parameters.size() && !doc.parameters[row.param].name) {
        doc.parameters[row.param].name = ToUtf8(*text);
      }
    }
  }
  for (const auto& [n, read] : load.valueTexts) doc.valueTexts[n] = TextOf(read);
  // The image the monitor kept (a reply of at least 4 bytes): its data, and its last word
  // as it came, right or wrong.
  doc.eds = EdsOf(data.EdsImage);
  return doc;
}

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

  printerfile::Document doc = DocumentOf(data, pages.rows, load);
  // The readers' warnings, as the monitor's boxes say them.
  for (const ReadWarning& warning : session.LoadWarnings()) {
    for (const std::u16string& text : WarningTexts(warning)) doc.warnings.push_back(ToUtf8(text));
  }
  if (run.system.codePage > 0) doc.codePage = run.system.codePage;
  if (!run.Write(file, printerfile::Write(printerfile::ToValue(doc)))) return kExitFileRefused;
  run.Err(Fill(texts::kDumpWritten, {ShownText(file)}));
  return kExitDone;
}

}  // namespace

int RunDump(Runner& run) { return run.Advise(Dump(run)); }

}  // namespace velmo::config
