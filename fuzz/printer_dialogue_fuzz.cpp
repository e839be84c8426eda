// The status monitor's whole dialogue with the printer, against a printer and a port
// component that the fuzz input makes up (fake_component.h tells how): the load sequence
// as the program runs it, in the core's own order (the link session, with the pages' steps taken
// with its memory peek, the three row plans on one budget), then Save with selections from
// the input, then Restore defaults, all on one set of tables.
//
// Besides what AddressSanitizer and UBSan catch, and what the fake component checks on
// every call, every input must keep these:
// - a load makes at most 23,145 transactions with an empty address box, 23,147 otherwise;
// - no page has more than 30 rows, and every selection is -1 or one of its box's items;
// - Save's value block is 4 x the values read, and it holds only values read from the
//   printer or within that parameter's limits;
// - Restore defaults never sends a value block.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/link_session.h"
#include "core/save_plan.h"
#include "fuzz/fake_component.h"
#include "link/bytes.h"

using namespace velmo;
using velmo::fuzz::FakeComponent;

namespace {

constexpr uint64_t kMostLoadTransactions = 23145;
constexpr uint64_t kMemoryPeekTransactions = 2;

// The program's message boxes: nothing to check in them here.
struct NullSink : MessageSink {
  void ShowMessage(const Message&) override {}
};

// What every transaction's record must hold, whatever the component did.
void CheckRecord(const Transaction& r) {
  FakeComponent::Check(r.reply.bytes.size() <= r.capacity, "a reply never holds more than its capacity");
  if (!r.loaded) {
    FakeComponent::Check(r.status == PortStatus::kLibraryMissing && !r.openResult && r.sent.empty() &&
                             r.written.empty() && r.reply.bytes.empty(),
                         "a transaction without its component did nothing");
  } else if (r.ProbeResult() != 1) {
    FakeComponent::Check(r.status == PortStatus::kPortNotReady && r.sent.empty() && r.written.empty(),
                         "a port that is not ready gets nothing");
  }
  if (!r.sent.empty() || !r.written.empty()) {
    FakeComponent::Check(r.status == PortStatus::kSent, "only a transaction that ran sent anything");
  }
}

// Every transaction of the load, checked as it ends.
struct RecordChecks : LoadObserver {
  void TransactionDone(const LoadPoint&, const Transaction& record) override { CheckRecord(record); }
};

// What the core's Save and Restore defaults did with the main window.
struct Window : WriteWindow {
  void EnableWriteButton() override { ++enabled; }
  void EndAfterWrite() override { ended = true; }
  void RunOnAfterWrite() override { ++enabled; }
  int enabled = 0;
  bool ended = false;
};

// The most transactions one input's load made, reported when the run ends.
uint64_t g_largestLoad = 0;

void ReportLargestLoad() {
  std::fprintf(stderr, "largest load: %llu transactions in one input\n",
               static_cast<unsigned long long>(g_largestLoad));
}

int32_t Pick(const fuzz::SelectionOverride& s, const ParamRow& row) {
  const int32_t items = static_cast<int32_t>(row.items.size());
  switch (s.how) {
    case 1: return items;
    case 2: return INT32_MAX;
    case 3: return INT32_MIN;
    case 4: return 0;
    case 5: return items - 1;
    case 6: return s.value;
    default: return -1;
  }
}

// A value Save may write for parameter j: the one the printer sent, or one within its limits.
bool Writable(const PrinterData& tables, const std::vector<int32_t>& read, std::size_t j, int32_t value) {
  if (j < read.size() && value == read[j]) return true;
  const ParamLimit* limit = tables.Limit(j);
  return limit && value >= limit->minimum && value <= limit->maximum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(ReportLargestLoad);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Script script = fuzz::ParseScript(data, size);
  const std::u16string address = script.address;
  const std::vector<fuzz::SelectionOverride> selections = script.selections;
  FakeComponent component(std::move(script));
  NullSink sink;
  PrinterPort port(component);
  PrinterData tables;

  // The start-up probe and the load sequence, in the core's own order, with the pages'
  // steps taken without windows.
  LinkSession session(port, tables, sink);
  RecordChecks checks;
  session.SetObserver(&checks);
  const LoadedPrinter loaded = StartUpAndLoad(session, address);
  const std::array<ParamRowPlan, kGroupCount>& pages = loaded.rows;
  const uint64_t load = component.transactions;
  g_largestLoad = std::max(g_largestLoad, load);
  FakeComponent::Check(load <= kMostLoadTransactions + (address.empty() ? 0 : kMemoryPeekTransactions),
                       "a load makes at most 23,145 transactions (23,147 with the memory peek)");

  for (const ParamRowPlan& page : pages) {
    FakeComponent::Check(page.rows.size() <= static_cast<std::size_t>(MAX_PARAM_ROWS), "at most 30 rows a page");
    for (const ParamRow& row : page.rows) {
      FakeComponent::Check(row.selection == -1 ||
                               (row.selection >= 0 && static_cast<std::size_t>(row.selection) < row.items.size()),
                           "a selection is -1 or one of its box's items");
    }
  }

  // Save, with the rows' selections or those the input gives.
  SavePages rows;
  for (std::size_t g = 0; g < rows.size(); ++g) {
    for (const ParamRow& row : pages[g].rows) rows[g].push_back({row.param, row.selection});
  }
  for (const fuzz::SelectionOverride& s : selections) {
    if (s.page < rows.size() && s.row < rows[s.page].size()) {
      rows[s.page][s.row].selection = Pick(s, pages[s.page].rows[s.row]);
    }
  }
  const std::vector<int32_t> read = tables.pnt_params;
  const SavePlan save = PlanSave(tables, rows);
  FakeComponent::Check(save.block.size() == 4 * read.size(), "the value block is 4 x the values read");
  for (std::size_t j = 0; j < save.values.size(); ++j) {
    FakeComponent::Check(Writable(tables, read, j, save.values[j]), "Save plans only values read or within limits");
  }
  component.written.clear();
  if (save.changed) {
    // As the main window has it done: the write, then what follows it.
    Window window;
    session.Save(save, window);
    const bool sent = !component.written.empty();
    FakeComponent::Check(window.enabled == 1, "the button is enabled again once");
    FakeComponent::Check(window.ended == sent, "the window ends exactly when the write went out");
    FakeComponent::Check(!sent || tables.pnt_params == save.values, "the tables take a write that went out");
    FakeComponent::Check(sent || tables.pnt_params == read, "the tables keep their values when it did not");
  }
  FakeComponent::Check(save.changed || component.written.empty(), "nothing is written without a change");
  for (const fuzz::Written& w : component.written) {
    FakeComponent::Check(w.bytes.size() == 4 * read.size(), "the value block is 4 x the values read");
    for (std::size_t j = 0; j < w.bytes.size() / 4; ++j) {
      const int32_t value = static_cast<int32_t>(ReadLe32(&w.bytes[4 * j]));
      FakeComponent::Check(Writable(tables, read, j, value), "Save writes only values read or within limits");
    }
  }

  // Restore defaults: the command alone.
  component.written.clear();
  const RestorePlan restore = PlanRestore(tables);
  FakeComponent::Check(restore.nothingToDo == tables.pnt_params.empty(), "Restore sends nothing without values");
  if (!restore.nothingToDo) {
    const Transaction sent = SendRestore(port, restore);
    CheckRecord(sent);
    if (sent.Ran()) ApplyRestore(restore, tables);
  }
  FakeComponent::Check(component.written.empty(), "Restore defaults never sends the value block");
  return 0;
}
