// The link session natively: every row of the LinkState table, the load in its order with
// what its observer hears, the arrival that waits for the end of a running load, and the test
// print, against the scripted stub component with windows that only record.
#include "core/link_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/status_view.h"
#include "core/texts.h"
#include "harness.h"
#include "printerdata/readers.h"

using namespace velmo;

namespace {

// Every row of the table, and the states that do not occur taken the same way.
TEST(LinkTransitions, EveryRowOfTheTable) {
  struct Row {
    const char* name;
    uint32_t from;
    LinkEvent event;
    uint32_t to;
    bool load;
    ButtonChange buttons;
    bool endWindow;
  };
  const auto kKeep = ButtonChange::kKeep, kEnable = ButtonChange::kEnable, kDisable = ButtonChange::kDisable;
  const Row rows[] = {
      {"start-up, present: the load runs", 0, LinkEvent::kStartProbeOk, 2, true, kKeep, false},
      {"start-up, absent: the window ends", 0, LinkEvent::kStartProbeFailed, 0, false, kKeep, true},
      {"loaded, arrival present: nothing read", 3, LinkEvent::kArrivalProbeOk, 3, false, kEnable, false},
      {"loaded, arrival absent", 3, LinkEvent::kArrivalProbeFailed, 0, false, kKeep, false},
      {"linked, arrival absent", 2, LinkEvent::kArrivalProbeFailed, 0, false, kKeep, false},
      {"lost, arrival absent", 0, LinkEvent::kArrivalProbeFailed, 0, false, kKeep, false},
      {"lost, arrival present: stays lost", 0, LinkEvent::kArrivalProbeOk, 0, false, kEnable, false},
      {"linked, arrival present: the load steps run", 2, LinkEvent::kArrivalProbeOk, 2, true, kEnable, false},
      {"loaded, removal", 3, LinkEvent::kRemoval, 3, false, kDisable, false},
      {"linked, removal", 2, LinkEvent::kRemoval, 2, false, kDisable, false},
      {"lost, removal", 0, LinkEvent::kRemoval, 0, false, kDisable, false},
      // DATA_LOADED without LINK_PRESENT never occurs; it would load nothing.
      {"loaded only, start-up present", 1, LinkEvent::kStartProbeOk, 3, false, kKeep, false},
      {"loaded only, arrival present", 1, LinkEvent::kArrivalProbeOk, 1, false, kEnable, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const LinkTransition t = Transition(r.from, r.event);
    EXPECT_EQ(t.next, r.to);
    EXPECT_EQ(t.load, r.load);
    EXPECT_EQ(t.buttons, r.buttons);
    EXPECT_EQ(t.endWindow, r.endWindow);
  }
}

// A caller that takes the session's transitions and load steps as the main window does,
// recording what it does, and doing the printer work of the real pages through the same
// session calls.
struct RecordingWindows {
  explicit RecordingWindows(LinkSession& s) : session(s) {}
  void Take(const LinkTransition& t) {
    if (t.endWindow) {
      calls.push_back("end");
      stateWhenEnded = session.State();
    }
    if (t.buttons != ButtonChange::kKeep) calls.push_back(t.buttons == ButtonChange::kEnable ? "enable" : "disable");
    if (!t.load) return;
    while (const std::optional<LoadStep> step = session.NextLoadStep()) {
      if (const int group = PageGroup(*step); group >= 0) {
        calls.push_back("page " + std::to_string(group));
        if (auto plan = session.ReadPageRows(group)) plans[group] = *plan;
      } else if (*step == LoadStep::kFirmware) {
        calls.push_back("firmware");
        session.ReadFirmware();
        if (duringLoad) duringLoad();
      } else if (*step == LoadStep::kStatus) {
        calls.push_back("status");
        session.PeekMemory(u"");
        session.ReadStatus();
      } else {
        session.ReadTable(*step);
      }
    }
    if (session.LoadStopped()) {
      calls.push_back("stopped");
      return;
    }
    if (session.TakeKeptArrival()) Take(session.OnArrival());
  }
  void StartUp() { Take(session.StartUp()); }
  void Arrival() { Take(session.OnArrival()); }
  void Removal() { Take(session.OnRemoval()); }

  LinkSession& session;
  std::vector<std::string> calls;
  std::array<ParamRowPlan, kGroupCount> plans;
  std::function<void()> duringLoad;
  uint32_t stateWhenEnded = 99;
};

const std::vector<std::string> kLoadCalls = {"firmware", "status", "page 0", "page 1", "page 2"};

// A printer with one row on the system page (label "L0", texts "v10".."v12") and none on
// the others.
struct SessionTest : StubPrinter, ::testing::Test {
  SessionTest() { Script(); }
  void Script() {
    for (int n = 0; n < 256; ++n) {
      const uint8_t b = static_cast<uint8_t>(n);
      stub.ReplyTo({0x17, 0x01, b}, Ascii("v" + std::to_string(n)));
      stub.ReplyTo({0x17, 0x03, b}, Ascii("L" + std::to_string(n)));
    }
    stub.ReplyTo({0x17, 0x00, 0x01}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // parameter 0: 0..2
    stub.ReplyTo({0x17, 0x00, 0x02}, {1, 0, 0, 0});                          // its value 1
    // The lists: one row (parameter 0, base 10) for every group.
    stub.ReplyTo({0x17, 0x02, 0x00}, {1, 0});
    stub.ReplyTo({0x17, 0x02, 0x01}, {1, 10});
  }
  // The transactions of a whole load, as the stub logs them.
  static Exchanges LoadExchanges() {
    Exchanges page;
    for (uint8_t g = 0; g < 3; ++g) {
      page = page + SelectGroup(g) + GroupList(0) + GroupList(1) + Label(0) + ValueText(12) + ValueText(11) +
              ValueText(10);
    }
    return Get({0x17, 0x00, 0x03}, 960) + Get({0x17, 0x00, 0x01}, 1536) + Get({0x17, 0x00, 0x02}, 960) +
           Get({0x17, 0x00, 0x00}, 512) + Get({0x17, 0x00, 0x04}, 64) + page;
  }

  LinkSession session{port, data, sink};
  RecordingWindows windows{session};
};

}  // namespace

TEST_F(SessionTest, StartUpWithAPrinterLoadsEverythingInOrder) {
  windows.StartUp();
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), Open() + LoadExchanges()));
  EXPECT_EQ(windows.calls, kLoadCalls);
  EXPECT_EQ(session.State(), LINK_PRESENT | DATA_LOADED);
  EXPECT_FALSE(session.Loading());
  ASSERT_EQ(windows.plans[2].rows.size(), 1u);
  EXPECT_EQ(windows.plans[2].rows[0].items, (std::vector<std::u16string>{u"v10", u"v11", u"v12"}));
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(SessionTest, StartUpWithoutAPrinterEndsTheWindowThenClearsTheState) {
  stub.Open(0);
  windows.StartUp();
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), {Open()}));
  EXPECT_EQ(windows.calls, std::vector<std::string>{"end"});
  EXPECT_EQ(windows.stateWhenEnded, 0u);
  EXPECT_EQ(session.State(), 0u);
}

// Each row of the table that a device change reaches, from the state it starts in.
TEST_F(SessionTest, DeviceChangesFollowTheTable) {
  struct Case {
    const char* name;
    uint32_t from;
    bool arrival;  // false: removal
    int open;      // the probe's result
    uint32_t to;
    std::vector<std::string> calls;
    bool loads;
  };
  std::vector<std::string> enableAndLoad = {"enable"};
  enableAndLoad.insert(enableAndLoad.end(), kLoadCalls.begin(), kLoadCalls.end());
  const Case cases[] = {
      {"loaded, arrival present", 3, true, 1, 3, {"enable"}, false},
      {"loaded, arrival absent", 3, true, 0, 0, {}, false},
      {"lost, arrival present", 0, true, 1, 0, {"enable"}, false},
      {"linked, arrival present", 2, true, 1, 3, enableAndLoad, true},
      {"linked, arrival absent", 2, true, 0, 0, {}, false},
      {"loaded, removal", 3, false, 1, 3, {"disable"}, false},
      {"lost, removal", 0, false, 1, 0, {"disable"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stub.Reset();
    Script();
    stub.Open(c.open);
    session.SetStateForTesting(c.from);
    windows.calls.clear();
    if (c.arrival) {
      windows.Arrival();
    } else {
      windows.Removal();
    }
    EXPECT_EQ(session.State(), c.to);
    EXPECT_EQ(windows.calls, c.calls);
    // An arrival probes; a removal reaches nothing.
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), (c.arrival ? Exchanges{Open()} : Exchanges{}) + (c.loads ? LoadExchanges() : Exchanges{})));
  }
}

// An arrival while the load runs (between its transactions, or waiting in a message box)
// is taken once the load has ended: its probe then, the buttons enabled, and the load runs
// once. Several arrivals in one load make one probe.
TEST_F(SessionTest, AnArrivalDuringTheLoadIsTakenAfterIt) {
  windows.duringLoad = [&] {
    EXPECT_TRUE(session.Loading());
    EXPECT_EQ(session.State(), LINK_PRESENT);
    const Exchanges before = Exactly(stub.Exchanges());
    windows.Arrival();
    windows.Arrival();
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), before)) << "nothing is probed while the load runs";
  };
  windows.StartUp();
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), Open() + LoadExchanges() + Open()));
  std::vector<std::string> calls = kLoadCalls;
  calls.push_back("enable");
  EXPECT_EQ(windows.calls, calls);
  EXPECT_EQ(session.State(), LINK_PRESENT | DATA_LOADED);
}

// The load runs only from LinkState LINK_PRESENT exactly, whichever way the program reaches
// it: the start-up probe and an arrival with the printer present.
TEST_F(SessionTest, TheLoadRunsOnlyFromLinkPresentExactly) {
  struct Case {
    uint32_t from;
    bool startUp;
    uint32_t to;
    bool loads;
  } cases[] = {
      {0, true, LINK_PRESENT | DATA_LOADED, true},
      {1, true, 3, false},
      {3, true, 3, false},
      {0, false, 0, false},
      {1, false, 1, false},
      {3, false, 3, false},
      {LINK_PRESENT, false, LINK_PRESENT | DATA_LOADED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.startUp ? " start-up" : " arrival"));
    stub.Reset();
    Script();
    session.SetStateForTesting(c.from);
    windows.calls.clear();
    if (c.startUp) {
      windows.StartUp();
    } else {
      windows.Arrival();
    }
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), Open() + (c.loads ? LoadExchanges() : Exchanges{})));
    const bool loadCalls = std::search(windows.calls.begin(), windows.calls.end(), kLoadCalls.begin(),
                                       kLoadCalls.end()) != windows.calls.end();
    EXPECT_EQ(loadCalls, c.loads);
    EXPECT_EQ(session.State(), c.to);
  }
}

// The observer hears every step in order, and every transaction with the page and row it
// belongs to; a page's rows are known before its labels are read, and a row is done once
// its texts are.
TEST_F(SessionTest, TheObserverHearsEveryStepAndTransaction) {
  struct Recorder : LoadObserver {
    void StepStarted(LoadStep step) override { events.push_back("step " + std::to_string(static_cast<int>(step))); }
    void PageRows(LoadStep step, int rows) override {
      events.push_back("rows " + std::to_string(PageGroup(step)) + ":" + std::to_string(rows));
    }
    void TransactionDone(const LoadPoint& at, const Transaction&) override {
      events.push_back("t " + std::to_string(static_cast<int>(at.step)) + "/" + std::to_string(at.row));
    }
    void RowDone(LoadStep step, int row) override {
      events.push_back("done " + std::to_string(PageGroup(step)) + ":" + std::to_string(row));
    }
    void LoadEnded() override { events.push_back("end"); }
    std::vector<std::string> events;
  } observer;
  session.SetObserver(&observer);
  windows.StartUp();

  // The probe comes before the load and belongs to no step.
  std::vector<std::string> expected;
  for (int step = 0; step < 5; ++step) {
    expected.push_back("step " + std::to_string(step));
    expected.push_back("t " + std::to_string(step) + "/-1");
  }
  for (int g = 0; g < 3; ++g) {
    const std::string s = std::to_string(5 + g);
    for (const char* e : {"step ", "t ", "t ", "t "}) expected.push_back(e + s + (e[0] == 't' ? "/-1" : ""));
    expected.push_back("rows " + std::to_string(g) + ":1");
    expected.push_back("t " + s + "/0");  // the label
    for (int text = 0; text < 3; ++text) expected.push_back("t " + s + "/0");
    expected.push_back("done " + std::to_string(g) + ":0");
  }
  expected.push_back("end");
  EXPECT_EQ(observer.events, expected);

  // Nothing is heard outside a load.
  observer.events.clear();
  windows.Arrival();
  EXPECT_TRUE(observer.events.empty());
}

// The load says which read a transaction is: each value text's read comes with its number
// (the row's base 10 plus the value, the maximum first), every other transaction with -1.
TEST_F(SessionTest, TheObserverIsToldWhichValueTextEachTransactionReads) {
  struct Recorder : LoadObserver {
    void TransactionDone(const LoadPoint& at, const Transaction& record) override {
      const bool valueTextQuery = record.sent.size() == 3 && record.sent[0] == 0x17 && record.sent[1] == 0x01;
      EXPECT_EQ(at.valueText, valueTextQuery ? record.sent[2] : -1);
      if (at.valueText >= 0) texts.push_back(at.valueText);
    }
    std::vector<int> texts;
  } observer;
  session.SetObserver(&observer);
  windows.StartUp();
  EXPECT_EQ(observer.texts, (std::vector<int>{12, 11, 10, 12, 11, 10, 12, 11, 10}));
}

// The user stops the load (the observer asks after a transaction): not one transaction
// more, no later step, no DATA_LOADED, a kept arrival dropped, and the windows end. From
// anywhere in the load: the EDS image, the firmware, a page's group list, a row's texts.
TEST_F(SessionTest, AStoppedLoadEndsAfterTheTransactionUnderWay) {
  struct Stopper : LoadObserver {
    void TransactionDone(const LoadPoint&, const Transaction&) override { ++done; }
    bool StopRequested() override { return done >= stopAfter; }
    void LoadEnded() override { ++ended; }
    int done = 0, stopAfter = 0, ended = 0;
  };
  const struct {
    int stopAfter;  // transactions of the load
    std::vector<std::string> calls;
  } cases[] = {
      {1, {"stopped"}},
      {4, {"firmware", "stopped"}},
      {7, {"firmware", "status", "page 0", "stopped"}},
      {11, {"firmware", "status", "page 0", "stopped"}},
      {19, {"firmware", "status", "page 0", "page 1", "stopped"}},
  };
  const Exchanges whole = LoadExchanges();
  ASSERT_EQ(whole.size(), 2u * 26);
  for (const auto& c : cases) {
    SCOPED_TRACE("stop after " + std::to_string(c.stopAfter));
    stub.Reset();
    Script();
    LinkSession stopped(port, data, sink);
    RecordingWindows recording(stopped);
    Stopper observer;
    observer.stopAfter = c.stopAfter;
    stopped.SetObserver(&observer);
    recording.duringLoad = [&] { recording.Arrival(); };
    recording.StartUp();

    const Exchanges expected(whole.begin(), whole.begin() + 2 * c.stopAfter);
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), Open() + expected));
    EXPECT_EQ(observer.done, c.stopAfter);
    EXPECT_EQ(observer.ended, 1);
    EXPECT_EQ(recording.calls, c.calls);
    EXPECT_TRUE(stopped.LoadStopped());
    EXPECT_FALSE(stopped.Loading());
    EXPECT_EQ(stopped.State(), LINK_PRESENT);
  }
}

TEST_F(SessionTest, TheTestPrintSendsItsBlockOnlyWhileLinked) {
  for (uint32_t state : {0u, 1u, LINK_PRESENT, LINK_PRESENT | DATA_LOADED}) {
    SCOPED_TRACE(state);
    stub.Reset();
    session.SetStateForTesting(state);
    session.PrintTestPage();
    std::vector<uint8_t> block(320, 0);
    const uint8_t command[] = {0x18, 0x02, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    std::copy(std::begin(command), std::end(command), block.begin());
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), (state & LINK_PRESENT) ? Set(block) : Exchanges{}));
  }
}

// What follows Save's and Restore defaults' write, decided once for both: a write that went
// out puts its values into the tables, enables the button, says so and ends the window; one
// that did not says so, then lets the window run on (the button enabled again), and the
// tables keep the printer's values.
TEST_F(SessionTest, WhatFollowsAWriteWhetherItWentOutOrNot) {
  struct Window : WriteWindow {
    explicit Window(const RecordingSink& s) : sink(s) {}
    void EnableWriteButton() override { events.push_back("enable after " + std::to_string(sink.messages.size())); }
    void EndAfterWrite() override { events.push_back("end after " + std::to_string(sink.messages.size())); }
    void RunOnAfterWrite() override { events.push_back("run on after " + std::to_string(sink.messages.size())); }
    const RecordingSink& sink;
    std::vector<std::string> events;
  };
  struct Case {
    const char* name;
    bool restore;
    int open;  // OpenUSBPort's result for the write
    bool sent;
  } cases[] = {
      {"Save, sent", false, 1, true},
      {"Save, port not ready", false, 2, false},
      {"Restore defaults, sent", true, 1, true},
      {"Restore defaults, port not ready", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stub.Reset();
    stub.Open(c.open);
    sink.messages.clear();
    data.pnt_params = {1, 2};
    Window window(sink);
    if (c.restore) {
      session.RestoreDefaults(PlanRestore(data), window);
    } else {
      session.Save(PlanWrite({5, 6}), window);
    }
    const std::vector<int32_t> written = c.restore ? std::vector<int32_t>{-1, -1} : std::vector<int32_t>{5, 6};
    EXPECT_EQ(data.pnt_params, (c.sent ? written : std::vector<int32_t>{1, 2}));
    EXPECT_EQ(sink.messages, (std::vector<std::u16string>{c.sent ? texts::kWriteDone : texts::kWriteFailed}));
    EXPECT_EQ(window.events, (c.sent ? std::vector<std::string>{"enable after 0", "end after 1"}
                                     : std::vector<std::string>{"run on after 1"}));
  }
}

// The session keeps its last probe's record: "no component" and "no printer" end the window
// alike, and stay apart as data.
TEST_F(SessionTest, TheLastProbeTellsNoComponentFromNoPrinter) {
  stub.Open(0);
  windows.StartUp();
  EXPECT_TRUE(session.LastProbe().loaded);
  EXPECT_EQ(session.LastProbe().ProbeResult(), 0);
  EXPECT_TRUE(sink.messages.empty());

  auto missing = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort absent(*missing);
  PrinterData tables;
  LinkSession without(absent, tables, sink);
  RecordingWindows none(without);
  none.StartUp();
  EXPECT_FALSE(without.LastProbe().loaded);
  EXPECT_EQ(without.State(), 0u);
  EXPECT_EQ(sink.messages, std::vector<std::u16string>{texts::kLibraryNotFound});
}
