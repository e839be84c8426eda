#include "core/link_session.h"

#include <algorithm>
#include <array>

#include "link/commands.h"
#include "printerdata/readers.h"

namespace velmo {

LinkTransition Transition(uint32_t state, LinkEvent event) {
  LinkTransition t;
  switch (event) {
    case LinkEvent::kStartProbeOk:
      t.next = state | LINK_PRESENT;
      t.load = t.next == LINK_PRESENT;
      break;
    case LinkEvent::kStartProbeFailed:
      t.next = 0;
      t.endWindow = true;
      break;
    case LinkEvent::kArrivalProbeOk:
      // Nothing is read again once loaded; a printer lost on the way stays lost (0).
      t.next = state;
      t.buttons = ButtonChange::kEnable;
      t.load = state == LINK_PRESENT;
      break;
    case LinkEvent::kArrivalProbeFailed:
      t.next = 0;
      break;
    case LinkEvent::kRemoval:
      t.next = state;
      t.buttons = ButtonChange::kDisable;
      break;
  }
  return t;
}

// Tells the observer where each transaction of a load belongs: the port reports the end
// of every transaction, the page builds report their rows.
class LinkSession::Progress : public TransactionListener, public RowProgress {
 public:
  // Thrown after the transaction at whose end the user asked the load to stop.
  struct Stopped {};

  explicit Progress(LoadObserver* observer) : observer_(observer) {}

  void Step(LoadStep step) {
    at_ = {step, -1, -1};
    if (observer_) observer_->StepStarted(step);
  }
  void TransactionDone(const Transaction& record) override {
    if (!observer_) return;
    observer_->TransactionDone(at_, record);
    // The one way out of the middle of a step: every reader, row plan and page build
    // between here and the load's loop holds only what cleans up after itself.
    if (observer_->StopRequested()) throw Stopped{};
  }
  void RowsKnown(int rows) override {
    if (observer_) observer_->PageRows(at_.step, rows);
  }
  void AtRow(int row) override { at_ = {at_.step, row, -1}; }
  void AtValueText(uint8_t n) override { at_.valueText = n; }
  void RowDone(int row) override {
    if (observer_) observer_->RowDone(at_.step, row);
  }

 private:
  LoadObserver* observer_;
  LoadPoint at_;
};

LinkSession::LinkSession(PrinterPort& port, PrinterData& tables, MessageSink& sink)
    : port_(port), tables_(tables), messages_(sink), previousListener_(port.Listener()) {
  port_.SetListener(&messages_);
}

LinkSession::~LinkSession() {
  if (port_.Listener() == &messages_) port_.SetListener(previousListener_);
}

bool LinkSession::Probe() {
  lastProbe_ = port_.Probe();
  return lastProbe_.ProbeResult() != 0;
}

void LinkSession::Warn(const std::vector<ReadWarning>& warnings) {
  messages_.Show(warnings);
  loadWarnings_.insert(loadWarnings_.end(), warnings.begin(), warnings.end());
}

void LinkSession::StartUp(LinkWindows& windows) {
  const bool present = Probe();
  Apply(Transition(state_, present ? LinkEvent::kStartProbeOk : LinkEvent::kStartProbeFailed), windows);
}

void LinkSession::OnArrival(LinkWindows& windows) {
  // The device data is not looked at: any arrival counts. One that comes while the load
  // runs (between its transactions, or in one of its message boxes) would start the load a
  // second time, nested in the first: it waits for the load's end.
  if (loading_) {
    arrivalPending_ = true;
    return;
  }
  const bool present = Probe();
  Apply(Transition(state_, present ? LinkEvent::kArrivalProbeOk : LinkEvent::kArrivalProbeFailed), windows);
}

void LinkSession::OnRemoval(LinkWindows& windows) { Apply(Transition(state_, LinkEvent::kRemoval), windows); }

void LinkSession::Apply(const LinkTransition& t, LinkWindows& windows) {
  if (t.endWindow) windows.EndForNoPrinter();
  state_ = t.next;
  if (t.buttons != ButtonChange::kKeep) windows.EnableWriteButtons(t.buttons == ButtonChange::kEnable);
  if (t.load) RunLoadSteps(windows);
}

void LinkSession::RunLoadSteps(LinkWindows& windows) {
  // Every step runs and its failures are told as they come; none looks at an earlier one's
  // outcome.
  loading_ = true;
  stopped_ = false;
  Progress progress(observer_);
  if (observer_) messages_.SetNext(&progress);
  loadWarnings_.clear();
  loadValues_ = ReadOutcome();

  try {
    progress.Step(LoadStep::kEdsImage);
    Warn(ReadEdsImage(port_, tables_).warnings);
    progress.Step(LoadStep::kLimits);
    Warn(ReadParamLimits(port_, tables_).warnings);
    progress.Step(LoadStep::kValues);
    loadValues_ = ReadParamValues(port_, tables_);
    progress.Step(LoadStep::kFirmware);
    windows.ShowFirmwareVersion();
    progress.Step(LoadStep::kStatus);
    windows.UpdateStatus();
    // The three pages share what one load may spend on value texts, first come first served.
    LoadBudget budget;
    for (const PageEntry& page : kPages) {
      if (page.group < 0) continue;
      progress.Step(PageStep(page.group));
      windows.BuildParamRows(page.group, budget, progress);
    }
    state_ |= DATA_LOADED;
  } catch (const Progress::Stopped&) {
    stopped_ = true;
  }

  messages_.SetNext(nullptr);
  loading_ = false;
  if (observer_) observer_->LoadEnded();
  if (stopped_) {
    // Nothing more reaches the printer: a kept arrival is dropped with the program.
    arrivalPending_ = false;
    windows.EndForStoppedLoad();
    return;
  }
  // An arrival during the load: its probe now, and the buttons as the table has it.
  if (arrivalPending_) {
    arrivalPending_ = false;
    OnArrival(windows);
  }
}

void LinkSession::SetStateForTesting(uint32_t state) { state_ = state; }

void LinkSession::AfterWrite(bool sent, WriteWindow& window) {
  if (sent) {
    window.EnableWriteButton();
    messages_.Show(MessageCode::kWriteDone);
    window.EndAfterWrite();
    return;
  }
  // Nothing reached the printer: its values stay, and so do the tables'.
  messages_.Show(MessageCode::kWriteFailed);
  window.RunOnAfterWrite();
}

void LinkSession::Save(const SavePlan& plan, WriteWindow& window) {
  const bool sent = SendSave(port_, plan).Ran();
  if (sent) ApplySave(plan, tables_);
  AfterWrite(sent, window);
}

void LinkSession::RestoreDefaults(const RestorePlan& plan, WriteWindow& window) {
  const bool sent = SendRestore(port_, plan).Ran();
  if (sent) ApplyRestore(plan, tables_);
  AfterWrite(sent, window);
}

void LinkSession::PrintTestPage() {
  if ((state_ & LINK_PRESENT) == 0) return;
  // The command leads the block; the bytes after it carry nothing and are zero.
  std::array<uint8_t, kTestPageBlockLength> block{};
  const ControlCommand command = EncodeControl(CommandId::CMD_PRINT_TEST_PAGE);
  std::copy(command.begin(), command.end(), block.begin());
  // The printer answers nothing; a missing component shows its message as the transaction ends.
  port_.Control(block.data(), static_cast<uint32_t>(block.size()));
}

}  // namespace velmo
