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

LinkTransition LinkSession::StartUp() {
  return Take(Transition(state_, Probe() ? LinkEvent::kStartProbeOk : LinkEvent::kStartProbeFailed));
}

LinkTransition LinkSession::OnArrival() {
  // The device data is not looked at: any arrival counts. One that comes while the load
  // runs (between its transactions, or in one of its message boxes) would start the load a
  // second time, nested in the first: it waits for the load's end.
  if (loading_) {
    arrivalPending_ = true;
    return {state_};
  }
  return Take(Transition(state_, Probe() ? LinkEvent::kArrivalProbeOk : LinkEvent::kArrivalProbeFailed));
}

LinkTransition LinkSession::OnRemoval() { return Take(Transition(state_, LinkEvent::kRemoval)); }

LinkTransition LinkSession::Take(const LinkTransition& t) {
  state_ = t.next;
  if (!t.load) return t;
  loading_ = true;
  stopped_ = false;
  nextStep_ = 0;
  budget_ = LoadBudget();
  progress_ = std::make_unique<Progress>(observer_);
  if (observer_) messages_.SetNext(progress_.get());
  loadWarnings_.clear();
  loadValues_ = ReadOutcome();
  return t;
}

std::optional<LoadStep> LinkSession::NextLoadStep() {
  if (!loading_) return std::nullopt;
  if (stopped_ || nextStep_ == kLoadStepCount) {
    EndLoad();
    return std::nullopt;
  }
  const auto step = static_cast<LoadStep>(nextStep_++);
  progress_->Step(step);
  return step;
}

void LinkSession::EndLoad() {
  if (!stopped_) state_ |= DATA_LOADED;
  messages_.SetNext(nullptr);
  progress_.reset();
  loading_ = false;
  // Nothing more reaches the printer after a stop: a kept arrival is dropped with the program.
  if (stopped_) arrivalPending_ = false;
  if (observer_) observer_->LoadEnded();
}

bool LinkSession::TakeKeptArrival() {
  const bool kept = arrivalPending_ && !loading_;
  if (kept) arrivalPending_ = false;
  return kept;
}

template <typename Read>
auto LinkSession::Step(Read read) -> std::optional<decltype(read())> {
  if (loading_ && stopped_) return std::nullopt;
  try {
    return read();
  } catch (const Progress::Stopped&) {
    stopped_ = true;
    return std::nullopt;
  }
}

bool LinkSession::ReadTable(LoadStep step) {
  return Step([&] {
           if (step == LoadStep::kValues) {
             loadValues_ = ReadParamValues(port_, tables_);
           } else {
             Warn((step == LoadStep::kEdsImage ? ReadEdsImage(port_, tables_) : ReadParamLimits(port_, tables_)).warnings);
           }
           return true;
         })
      .has_value();
}

std::optional<FirmwareResult> LinkSession::ReadFirmware() {
  return Step([&] { return ReadFirmwareCaption(port_); });
}

std::optional<uint32_t> LinkSession::PeekMemory(const std::u16string& addressText) {
  return Step([&] { return PeekMemoryWord(port_, ParseHexAddress(addressText), state_); }).value_or(std::nullopt);
}

std::optional<StatusTexts> LinkSession::ReadStatus() {
  return Step([&] {
    ReadStatusWords(port_, tables_);
    return DecideStatusTexts(tables_);
  });
}

std::optional<ParamRowPlan> LinkSession::ReadPageRows(int group) {
  return Step([&] {
    return PlanParamRows(port_, tables_, static_cast<uint8_t>(group), budget_, progress_.get());
  });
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

LoadedPrinter StartUpAndLoad(LinkSession& session, const std::u16string& peekAddress) {
  LoadedPrinter shown;
  const LinkTransition t = session.StartUp();
  shown.ended = t.endWindow;
  if (t.buttons != ButtonChange::kKeep) shown.writeButtonsEnabled = t.buttons == ButtonChange::kEnable;
  if (!t.load) return shown;
  while (const std::optional<LoadStep> step = session.NextLoadStep()) {
    if (const int group = PageGroup(*step); group >= 0) {
      if (auto rows = session.ReadPageRows(group)) shown.rows[static_cast<std::size_t>(group)] = std::move(*rows);
    } else if (*step == LoadStep::kFirmware) {
      shown.firmware = session.ReadFirmware();
    } else if (*step == LoadStep::kStatus) {
      shown.printMode = PrintModeText(session.tables());
      shown.memoryWord = session.PeekMemory(peekAddress);
      shown.status = session.ReadStatus();
    } else {
      session.ReadTable(*step);
    }
  }
  return shown;
}

}  // namespace velmo
