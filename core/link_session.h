#pragma once
// The link to the printer as the program keeps it: the flag word LinkState and every change
// of it (the probe at start-up, USB printer arrivals and removals), the load sequence in its
// one order, and the test print. Portable, and it holds no window: an event returns what
// the caller does (LinkTransition), and the load goes in steps that the caller asks for one
// by one, showing what each returns before it asks for the next. The monitor's pages and a
// program without windows that loads a printer take the same steps and so make the same
// exchanges in the same order.
//
// LinkState changes as this table has it (2 occurs only while the load runs):
//
//   from   event                          to    and
//   0      start-up probe succeeds        2     the load runs; at its end 3
//   0      start-up probe fails           0     the main window ends
//   3      arrival, probe succeeds        3     Save and Restore defaults enabled, nothing read
//   any    arrival, probe fails           0     the buttons keep their state
//   0      arrival, probe succeeds        0     the buttons enabled, nothing read
//   2      arrival, probe succeeds        3     the buttons enabled, the load steps run
//   any    removal complete               same  the buttons disabled
//   any    arrival while a load runs      same  kept, and taken as above once the load has
//                                               ended (the pages are built once)

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/message_sink.h"
#include "core/page_table.h"
#include "core/port_messages.h"
#include "core/row_plan.h"
#include "core/save_plan.h"
#include "core/status_view.h"
#include "link/port.h"
#include "printerdata/tables.h"

namespace velmo {

inline constexpr uint32_t DATA_LOADED = 1;
inline constexpr uint32_t LINK_PRESENT = 2;

// --- the transitions ---------------------------------------------------------------------

enum class LinkEvent { kStartProbeOk, kStartProbeFailed, kArrivalProbeOk, kArrivalProbeFailed, kRemoval };
enum class ButtonChange { kKeep, kEnable, kDisable };

// What the caller does for an event, in this order: end the main window, change the
// buttons, then take the load's steps.
struct LinkTransition {
  uint32_t next = 0;                          // LinkState once the event is taken
  bool load = false;                          // the load runs (then DATA_LOADED is set)
  ButtonChange buttons = ButtonChange::kKeep;  // Save (1011), then Restore defaults (1012)
  bool endWindow = false;                     // the main window ends
};

// What an event does from LinkState `state`: the table above, row by row.
LinkTransition Transition(uint32_t state, LinkEvent event);

// --- the load sequence and its observer -----------------------------------------------------

// The load's steps, in their order: the tables, the status page's two, then one step for
// each parameter page of the page table, from kFirstPage on in group order.
enum class LoadStep : int {
  kEdsImage,
  kLimits,
  kValues,
  kFirmware,
  kStatus,
  kFirstPage,  // the page of group 0; the page of group g is kFirstPage + g
};
inline constexpr int kLoadStepCount = static_cast<int>(LoadStep::kFirstPage) + kPageCount - 1;

// The group a page step builds (0 to 2; -1 for the other steps).
constexpr int PageGroup(LoadStep step) {
  return step >= LoadStep::kFirstPage ? static_cast<int>(step) - static_cast<int>(LoadStep::kFirstPage) : -1;
}

// Where a transaction of the load belongs, and which read it is.
struct LoadPoint {
  LoadStep step = LoadStep::kEdsImage;
  // The page row it reads for (the row's label, or its value texts); -1 for none: the
  // page's group selection and lists, and the steps that are not pages.
  int row = -1;
  // The value text it reads, by number (0 to 255); -1 for every other transaction.
  int valueText = -1;
};

// Told how a load goes while it runs: for a progress display, or for a tool that records a
// load. Every call comes from inside the load, on its thread, between two transactions.
class LoadObserver {
 public:
  virtual ~LoadObserver() = default;
  // A step begins; the steps come once each, in their order.
  virtual void StepStarted(LoadStep /*step*/) {}
  // A page step knows how many rows its page gets (0 to 30), after its group's lists.
  virtual void PageRows(LoadStep /*step*/, int /*rows*/) {}
  // One port transaction of the load has ended, whatever its outcome; its record.
  virtual void TransactionDone(const LoadPoint& /*at*/, const Transaction& /*record*/) {}
  // A row's value box has its items: every value text it needed was read.
  virtual void RowDone(LoadStep /*step*/, int /*row*/) {}
  // The load has ended: run to its end (DATA_LOADED is set), or stopped at the user's word.
  virtual void LoadEnded() {}
  // Asked after every transaction of the load: true when the user wants the load to
  // stop. It then stops at once: no further transaction, no further step.
  virtual bool StopRequested() { return false; }
};

// What Save and Restore defaults need of the main window once their write has been tried.
class WriteWindow {
 public:
  virtual ~WriteWindow() = default;
  // The write went out: the button that was clicked (Save, or Restore defaults) is enabled
  // again, before the user is told.
  virtual void EnableWriteButton() = 0;
  // The main window ends after a write that went out: the next start reads what the
  // printer now holds.
  virtual void EndAfterWrite() = 0;
  // The write did not go out, and the user has been told: the button is enabled again and
  // the window runs on.
  virtual void RunOnAfterWrite() = 0;
};

// --- the session ----------------------------------------------------------------------------

class LinkSession {
 public:
  // The port every printer operation goes through, the process's one set of tables, and
  // where the messages of the port's and the readers' outcomes go. The session listens to
  // the port for as long as it lives (the port's earlier listener comes back at its end):
  // every transaction that could not load the component shows its message as it ends,
  // whoever made it.
  LinkSession(PrinterPort& port, PrinterData& tables, MessageSink& sink);
  ~LinkSession();
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  PrinterPort& port() { return port_; }
  PrinterData& tables() { return tables_; }
  // LinkState: 0 at start.
  uint32_t State() const { return state_; }
  // True while the load runs.
  bool Loading() const { return loading_; }
  // The last load was stopped by the user before its end.
  bool LoadStopped() const { return stopped_; }
  // The record of the last probe (start-up or arrival): it tells a missing component
  // (not loaded) from a missing printer (loaded, OpenUSBPort's low 8 bits 0).
  const Transaction& LastProbe() const { return lastProbe_; }
  // What the readers of the last load warned of, in order (each was shown as it came).
  const std::vector<ReadWarning>& LoadWarnings() const { return loadWarnings_; }
  // The outcome of the last load's values read: for a caller that relies on the values
  // whole, how whole their reply came.
  const ReadOutcome& LoadValues() const { return loadValues_; }

  // The observer of every load from now on; null for none.
  void SetObserver(LoadObserver* observer) { observer_ = observer; }

  // The main window's initialisation: probes the printer. Present: LINK_PRESENT and the
  // load. Absent: the window ends, and LinkState becomes 0.
  LinkTransition StartUp();
  // A USB printer arrival (any device arrival counts) and a removal. An arrival while the
  // load runs is kept, and nothing is done for it until the load has ended
  // (TakeKeptArrival).
  LinkTransition OnArrival();
  LinkTransition OnRemoval();

  // The load, once an event's transition has begun it: the step to take next, in the
  // load's one order, each asked for once the one before has been taken and shown; none
  // once the load has ended, run to its end (DATA_LOADED set) or stopped by the user
  // (LoadStopped: the windows end, having written nothing). Every step runs and its
  // failures are told as they come; none looks at an earlier one's outcome.
  std::optional<LoadStep> NextLoadStep();
  // After a load that ran to its end: an arrival came while it ran, and the caller now
  // takes it (OnArrival).
  bool TakeKeptArrival();

  // The steps' reads. In a load, each is asked for at its own step; an observer that asks
  // the load to stop ends it after the transaction under way, and the read then returns
  // nothing (nothing is shown) and no further transaction is made.
  // The EDS image, the limits or the values (kEdsImage to kValues), into the tables; the
  // readers' warnings are shown as they come. False when the load stopped.
  bool ReadTable(LoadStep step);
  // The firmware version (the status page's ShowFirmwareVersion).
  std::optional<FirmwareResult> ReadFirmware();
  // The status update's two reads (the status page's button, and the load's status step):
  // the memory peek at the address typed into box 1016 (nothing for address 0, nor when no
  // whole word came back), then the status words, read again, as the boxes show them.
  std::optional<uint32_t> PeekMemory(const std::u16string& addressText);
  std::optional<StatusTexts> ReadStatus();
  // A parameter page's build (group 0 to 2): its group selection, its lists, its labels and
  // its value texts, out of what the load may still spend on value texts.
  std::optional<ParamRowPlan> ReadPageRows(int group);

  // The test print, once the user has said Yes: while the printer is linked (LINK_PRESENT),
  // the test-page command in its 320-byte block, in a transaction of its own; nothing else.
  void PrintTestPage();

  // Save's write and what follows it. When the write went out, the tables take the plan's
  // values, the button is enabled again, "成功修改打印机设置,程序自动关闭!" is shown and the
  // main window ends. Otherwise "写入打印机失败,设置未保存!" is shown and the window runs on
  // with the button enabled: the printer still holds the old values, and so do the tables,
  // so the next Save compares against them.
  void Save(const SavePlan& plan, WriteWindow& window);
  // Restore defaults' command and what follows it, as for Save.
  void RestoreDefaults(const RestorePlan& plan, WriteWindow& window);

  // For tests only: puts LinkState where a test of a page needs it.
  void SetStateForTesting(uint32_t state);

 private:
  class Progress;
  // Takes an event's transition: LinkState, and the load begun when it runs.
  LinkTransition Take(const LinkTransition& t);
  // A read of the load's, made unless the load has stopped; nothing once it stops.
  template <typename Read>
  auto Step(Read read) -> std::optional<decltype(read())>;
  void EndLoad();
  bool Probe();
  // Shows a reader's warnings and keeps them with the load's.
  void Warn(const std::vector<ReadWarning>& warnings);
  // What follows a write that went out (`sent`, once the tables took its values), or not.
  void AfterWrite(bool sent, WriteWindow& window);

  PrinterPort& port_;
  PrinterData& tables_;
  PortMessages messages_;
  TransactionListener* previousListener_;  // the port's listener before the session, back at its end
  Transaction lastProbe_;
  std::vector<ReadWarning> loadWarnings_;
  ReadOutcome loadValues_;
  uint32_t state_ = 0;
  // The load can wait in a message box, whose message loop would otherwise let a device
  // arrival start it a second time, nested in the first.
  bool loading_ = false;
  // An arrival came while the load ran: it is taken at the load's end.
  bool arrivalPending_ = false;
  bool stopped_ = false;
  int nextStep_ = 0;  // the load's next step, by number
  LoadBudget budget_;  // what the three pages of one load may spend on value texts
  std::unique_ptr<Progress> progress_;  // while the load runs
  LoadObserver* observer_ = nullptr;
};

// What the monitor's windows would show of a load, kept as data, for a program without
// windows that loads a printer: the benchmark, the fuzz target, the companion tool's dump.
struct LoadedPrinter {
  std::optional<FirmwareResult> firmware;    // the firmware version's read
  std::u16string printMode;                  // box 1020
  std::optional<uint32_t> memoryWord;        // box 1018, when a word came back
  std::optional<StatusTexts> status;         // the other boxes of the status page
  std::array<ParamRowPlan, kGroupCount> rows;  // the rows of the three parameter pages
  bool writeButtonsEnabled = true;           // Save and Restore defaults (enabled at the start)
  bool ended = false;                        // no printer at start-up: the window would have ended
};

// The start-up probe and, with a printer, every step of the load, as the monitor takes
// them: the same exchanges in the same order. `peekAddress`: what the status page's address
// box (1016) holds; empty: no memory peek.
LoadedPrinter StartUpAndLoad(LinkSession& session, const std::u16string& peekAddress = {});

}  // namespace velmo
