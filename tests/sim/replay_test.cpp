// The simulated printer replaying a port trace: the replay's own steps on a small trace, and
// the real component, loaded by path once a transaction as the program loads it, answering
// the program's whole load from the trace of that load.
#include "sim/replay.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/link_session.h"
#include "link/port_api.h"
#include "sim/platform.h"
#include "sim/sim_testing.h"
#include "tests/support/recording_sink.h"

using namespace velmo;
using namespace velmo::sim;
using printerfile::TraceExport;

namespace {

// A trace of two transactions and a third that asks for 4 bytes and was, as the trace says,
// given 6 with a reply length of 1000: a trace may say anything.
const char kTrace[] =
    R"({"record":"header","format":"velmo-port-trace","version":1,"pid":7,"program":"p.exe","recorder":"x64","component":"C:\\c.dll"})" "\n"
    R"({"record":"request","call":0,"time":1,"pid":7,"export":"OpenUSBPort"})" "\n"
    R"({"record":"reply","call":0,"result":1,"micros":30000})" "\n"
    R"({"record":"request","call":1,"time":2,"pid":7,"export":"UsbPrinterGetCmd","sent":"17 00 04","length":3,"capacity":64})" "\n"
    R"({"record":"reply","call":1,"result":1,"micros":5,"replyLength":8,"received":"07 00 00 00 18 00 00 00"})" "\n"
    R"({"record":"request","call":2,"time":3,"pid":7,"export":"UsbPrinterSetCmd","sent":"18 00 01 03 04 05 06 07","length":8})" "\n"
    R"({"record":"reply","call":2,"result":1,"micros":5})" "\n"
    R"({"record":"request","call":3,"time":4,"pid":7,"export":"OpenUSBPort"})" "\n"
    R"({"record":"reply","call":3,"result":1,"micros":5})" "\n"
    R"({"record":"request","call":4,"time":5,"pid":7,"export":"UsbPrinterGetCmd","sent":"17 00 02","length":3,"capacity":4})" "\n"
    R"({"record":"reply","call":4,"result":1,"micros":5,"replyLength":1000,"received":"01 02 03 04 05 06"})" "\n";

Replay Parsed(const std::string& text) {
  Replay replay;
  std::string error;
  EXPECT_TRUE(ReplayFromTrace(text, replay, error)) << error;
  return replay;
}

const std::vector<uint8_t> kStatus = {0x17, 0x00, 0x04};
const std::vector<uint8_t> kSelect = {0x18, 0x00, 0x01, 0x03, 0x04, 0x05, 0x06, 0x07};
const std::vector<uint8_t> kValues = {0x17, 0x00, 0x02};

CallMade Open() { return {TraceExport::kOpenUSBPort}; }
CallMade Get(const std::vector<uint8_t>& bytes, int32_t capacity) {
  return {TraceExport::kUsbPrinterGetCmd, bytes.data(), static_cast<int32_t>(bytes.size()), capacity};
}
CallMade Set(const std::vector<uint8_t>& bytes) {
  return {TraceExport::kUsbPrinterSetCmd, bytes.data(), static_cast<int32_t>(bytes.size())};
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The recorded calls of the trace, in order.
std::vector<CallMade> AsRecorded() { return {Open(), Get(kStatus, 64), Set(kSelect), Open(), Get(kValues, 4)}; }

}  // namespace

TEST(ReplayModel, AnswersEachCallAsRecordedAndNeverBeyondTheCapacity) {
  const Replay replay = Parsed(kTrace);
  ASSERT_EQ(replay.calls.size(), 5u);
  EXPECT_EQ(replay.end, TraceEnd::kWhole);
  ReplayPosition at;
  std::vector<ReplayAnswer> answers;
  for (const CallMade& call : AsRecorded()) answers.push_back(ReplayStep(replay, at, call));
  EXPECT_EQ(at.next, 5u);
  EXPECT_FALSE(at.diverged);
  EXPECT_EQ(answers[0].micros, 30000u);
  EXPECT_EQ(answers[1].reply, (std::vector<uint8_t>{7, 0, 0, 0, 0x18, 0, 0, 0}));
  EXPECT_EQ(answers[1].replyLength, 8u);
  // The trace's six bytes do not fit the four the caller has; its reply length is passed on.
  EXPECT_EQ(answers[4].reply, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(answers[4].replyLength, 1000u);
  for (const ReplayAnswer& answer : answers) {
    EXPECT_EQ(answer.result, 1);
    EXPECT_TRUE(answer.report.empty());
  }
}

TEST(ReplayModel, TheFirstCallThatLeavesTheTraceIsReportedAndThePortIsNotReadyThen) {
  const std::vector<uint8_t> otherGroup = {0x18, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  const std::vector<uint8_t> shorter = {0x18, 0x00, 0x01, 0x03, 0x04, 0x05, 0x06};
  const struct {
    const char* what;
    std::size_t at;  // the call made otherwise
    CallMade made;
    std::string made_text;
  } kCases[] = {
      {"another export", 1, Open(), "OpenUSBPort"},
      {"another capacity", 1, Get(kStatus, 63), "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=63"},
      {"one byte sent otherwise", 2, Set(otherGroup), "UsbPrinterSetCmd bytes=18 00 02 03 04 05 06 07 len=8"},
      {"another length", 2, Set(shorter), "UsbPrinterSetCmd bytes=18 00 01 03 04 05 06 len=7"},
      {"a query where the trace opens the port", 3, Get(kStatus, 64), "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64"},
  };
  const Replay replay = Parsed(kTrace);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ReplayPosition at;
    std::vector<CallMade> calls = AsRecorded();
    for (std::size_t k = 0; k < c.at; ++k) EXPECT_TRUE(ReplayStep(replay, at, calls[k]).report.empty());
    const ReplayAnswer left = ReplayStep(replay, at, c.made);
    EXPECT_TRUE(at.diverged);
    EXPECT_EQ(left.result, c.made.exportName == TraceExport::kOpenUSBPort ? 2 : 0);
    const std::string report = Joined(left.report);
    const std::string n = std::to_string(c.at);
    EXPECT_EQ(left.report.at(0), "replay: call " + n + " differs from the trace; the port is not ready from now on");
    EXPECT_NE(report.find("replay: call " + n + " made: " + c.made_text + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("replay: call " + n + " in the trace: "), std::string::npos) << report;
    // Three calls of context: those before it, as recorded, and those after it in the trace.
    for (std::size_t k = c.at >= 3 ? c.at - 3 : 0; k < c.at; ++k) {
      EXPECT_NE(report.find("replay: call " + std::to_string(k) + " before it: "), std::string::npos) << report;
    }
    for (std::size_t k = c.at + 1; k < 5; ++k) {
      EXPECT_NE(report.find("replay: call " + std::to_string(k) + " after it in the trace: "), std::string::npos);
    }
    // From then on: not ready, said once; the trace is not followed again.
    for (const CallMade& call : calls) {
      const ReplayAnswer after = ReplayStep(replay, at, call);
      EXPECT_TRUE(after.report.empty());
      EXPECT_EQ(after.result, call.exportName == TraceExport::kOpenUSBPort ? 2 : 0);
      EXPECT_TRUE(after.reply.empty());
      EXPECT_EQ(after.replyLength, 0u);
    }
  }
  // The whole report of one of them, the context as the trace recorded it.
  ReplayPosition at;
  ReplayStep(replay, at, Open());
  ReplayStep(replay, at, Get(kStatus, 64));
  EXPECT_EQ(Joined(ReplayStep(replay, at, Set(otherGroup)).report),
            "replay: call 2 differs from the trace; the port is not ready from now on\n"
            "replay: call 2 in the trace: UsbPrinterSetCmd bytes=18 00 01 03 04 05 06 07 len=8\n"
            "replay: call 2 made: UsbPrinterSetCmd bytes=18 00 02 03 04 05 06 07 len=8\n"
            "replay: call 0 before it: OpenUSBPort result=1\n"
            "replay: call 1 before it: UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 result=1 replylen=8 "
            "reply=07 00 00 00 18 00 00 00\n"
            "replay: call 3 after it in the trace: OpenUSBPort result=1\n"
            "replay: call 4 after it in the trace: UsbPrinterGetCmd bytes=17 00 02 len=3 cap=4 result=1 "
            "replylen=1000 reply=01 02 03 04 05 06\n");
}

TEST(ReplayModel, ACallPastTheEndIsReportedWithWhyTheTraceEnds) {
  const std::string trace = kTrace;
  const std::string lastLine = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
  const std::string withoutLast = trace.substr(0, trace.size() - lastLine.size());
  const struct {
    const char* what;
    std::string text;
    std::size_t calls;
    std::string why;
  } kCases[] = {
      {"whole", trace, 5, "the trace ends there"},
      {"stopped at the cap", trace + R"({"record":"stop","call":5,"folderBytes":9,"capBytes":8})" "\n", 5,
       "recording stopped there: the trace folder was full"},
      {"its last call unanswered", withoutLast, 4, "the trace holds the request of that call without its reply"},
      {"its last record cut", withoutLast + lastLine.substr(0, 40), 4, "the trace's last record is cut"},
      {"a damaged line", withoutLast + "{\"record\":\"reply\"}\n" + lastLine, 4,
       "line 11 of the trace is no record in its place"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Replay replay = Parsed(c.text);
    ASSERT_EQ(replay.calls.size(), c.calls);
    ReplayPosition at;
    const std::vector<CallMade> calls = AsRecorded();
    for (std::size_t k = 0; k < c.calls; ++k) EXPECT_TRUE(ReplayStep(replay, at, calls[k]).report.empty());
    const ReplayAnswer past = ReplayStep(replay, at, Open());
    EXPECT_EQ(past.result, 2);
    ASSERT_GE(past.report.size(), 3u);
    const std::string n = std::to_string(c.calls);
    EXPECT_EQ(past.report[0], "replay: call " + n + " comes after the trace's last (" + n + " calls; " + c.why +
                                  "); the port is not ready from now on");
    EXPECT_EQ(past.report[1], "replay: call " + n + " in the trace: none");
    EXPECT_EQ(past.report[2], "replay: call " + n + " made: OpenUSBPort");
  }
}

TEST(ReplayModel, ATraceCutAnywhereIsReplayedUpToTheCut) {
  const std::string trace = kTrace;
  for (std::size_t size = trace.find('\n') + 1; size <= trace.size(); ++size) {
    const std::string cut = trace.substr(0, size);
    Replay replay;
    std::string error;
    ASSERT_TRUE(ReplayFromTrace(cut, replay, error)) << size;
    // The calls whose reply line is whole.
    std::size_t whole = 0;
    for (std::size_t at = 0; (at = cut.find("\"record\":\"reply\"", at)) != std::string::npos; ++at) {
      if (cut.find('\n', at) != std::string::npos) ++whole;
    }
    EXPECT_EQ(replay.calls.size(), whole) << size;
    EXPECT_EQ(replay.end == TraceEnd::kCut, cut.back() != '\n') << size;
  }
}

TEST(ReplayModel, RefusesWhatIsNoTraceItReplays) {
  const struct {
    const char* what;
    std::string text;
  } kCases[] = {
      {"empty", ""},
      {"a newer version", R"({"record":"header","format":"velmo-port-trace","version":2})" "\n"},
      {"a header missing its fields", R"({"record":"header","format":"velmo-port-trace","version":1})" "\n"},
      {"a cut header", R"({"record":"header","format":"velmo-port-tr)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Replay replay;
    std::string error;
    EXPECT_FALSE(ReplayFromTrace(c.text, replay, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ReplayModel, TheCacheGivesBackTheReplayOrNothing) {
  const Replay replay = Parsed(std::string(kTrace) + std::string(kTrace).substr(0, 30));
  const std::string bytes = ReplayCacheBytes(replay);
  Replay back;
  ASSERT_TRUE(ReplayFromCache(bytes, replay.identity, back));
  EXPECT_EQ(ReplayCacheBytes(back), bytes);
  EXPECT_EQ(back.end, TraceEnd::kCut);
  EXPECT_FALSE(ReplayFromCache(bytes, TraceIdentity("another trace"), back));
  // Cut anywhere, or a byte changed anywhere: never taken as another replay, never read past.
  for (std::size_t size = 0; size < bytes.size(); ++size) EXPECT_FALSE(ReplayFromCache(bytes.substr(0, size), replay.identity, back));
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string damaged = bytes;
    damaged[at] = static_cast<char>(damaged[at] ^ 0xFF);
    Replay read;
    if (ReplayFromCache(damaged, replay.identity, read)) {
      EXPECT_EQ(read.calls.size(), replay.calls.size()) << at;
    }
  }
}

namespace {

// One load of the program without windows, against the component at SIM_PORT_PATH: the
// exchange log, what the program would have shown, and the rows of its pages.
using ShownRow = std::tuple<std::u16string, std::vector<std::u16string>, int32_t, bool>;
struct Load {
  std::string log;
  std::vector<std::u16string> messages;
  std::vector<ShownRow> rows;  // label, items, selection, enabled
  uint32_t state = 0;
};

Load RunLoad(const SimFixture& sim) {
  RecordingSink sink;
  auto loader = MakeSystemPortLoader(SIM_PORT_PATH);
  PrinterPort port(*loader);
  PrinterData tables;
  LinkSession session(port, tables, sink);
  const LoadedPrinter pages = StartUpAndLoad(session);
  Load load{sim.LogText(), sink.messages, {}, session.State()};
  for (const ParamRowPlan& page : pages.rows) {
    for (const ParamRow& row : page.rows) load.rows.emplace_back(row.label, row.items, row.selection, row.enabled);
  }
  return load;
}

// The calls of an exchange log, without the loads and unloads.
std::vector<std::string> Calls(const std::string& log) {
  std::vector<std::string> calls;
  for (const LogEntry& entry : ParseLog(log)) {
    if (entry.call != "Load" && entry.call != "Unload" && entry.call != "Error" && entry.call != "Latency") {
      calls.push_back(entry.line);
    }
  }
  return calls;
}

// A call's line as the replay's report names the call made: without its answer.
std::string Made(const std::string& line) {
  for (const char* answer : {" replylen=", " result="}) {
    if (line.find(answer) != std::string::npos) return line.substr(0, line.find(answer));
  }
  return line;
}

// The requests of a trace, as the replay's report names a call.
std::vector<std::string> Requests(const std::string& trace) {
  std::vector<std::string> requests;
  for (const printerfile::TraceRecord& record : printerfile::ReadTrace(trace).records) {
    const auto* request = std::get_if<printerfile::TraceRequest>(&record);
    if (!request) continue;
    std::string text = TraceExportName(request->exportName);
    if (request->exportName != TraceExport::kOpenUSBPort) {
      text += " bytes=" + HexBytes(request->sent.data(), request->sent.size()) + " len=" + std::to_string(request->length);
    }
    if (request->exportName == TraceExport::kUsbPrinterGetCmd) text += " cap=" + std::to_string(request->capacity);
    requests.push_back(text);
  }
  return requests;
}

// A trace's line of the request of call `n`.
std::size_t RequestLine(const std::string& trace, std::size_t n) {
  return trace.find("{\"record\":\"request\",\"call\":" + std::to_string(n) + ",");
}

}  // namespace

TEST(ReplayedLoad, TheTraceOfALoadGivesTheSameExchangesAndTheProgramShowsTheSame) {
  // Printers whose loads hold the faults a trace brings: a port not ready, one ready on the
  // third open, replies short, empty or too long, a value list cut.
  for (const char* profile : {"default.json", "port-not-ready.json", "ready-on-third-open.json", "short-replies.json",
                              "empty-replies.json", "limits-too-long.json", "bad-eds-crc.json", "negative-count.json"}) {
    SCOPED_TRACE(profile);
    auto recorded = SimFixture::FromProfileFile(ProfilesDir() + "/" + profile);
    const Load original = RunLoad(recorded);
    const std::string tracePath = recorded.dir() + "/load.jsonl";
    ASSERT_TRUE(StoreFile(tracePath, TraceOfLog(original.log)));
    auto replayed = SimFixture::FromProfileFile(tracePath);
    const Load again = RunLoad(replayed);
    EXPECT_EQ(again.log, original.log);
    EXPECT_EQ(again.messages, original.messages);
    EXPECT_EQ(again.rows, original.rows);
    EXPECT_EQ(again.state, original.state);
    EXPECT_EQ(replayed.ReadState().replayNext, Calls(original.log).size());
    EXPECT_FALSE(replayed.ReadState().replayDiverged);
  }
}

TEST(ReplayedLoad, OneByteChangedInTheTraceDivergesAtItsCall) {
  auto recorded = SimFixture();
  const Load original = RunLoad(recorded);
  const std::string trace = TraceOfLog(original.log);
  const std::vector<std::string> calls = Calls(original.log);
  // The limits query, and the second group list of group 0 (the system page's).
  const auto callOf = [&calls](const std::string& bytes) {
    return static_cast<std::size_t>(
        std::find_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(bytes, 0) == 0; }) - calls.begin());
  };
  const std::size_t limits = callOf("UsbPrinterGetCmd bytes=17 00 01 ");
  // The count byte of the bases' list, which the page reads its rows by.
  const std::size_t list = callOf("UsbPrinterGetCmd bytes=17 02 01 ");
  ASSERT_LT(list, calls.size());
  std::string request = trace;
  request.replace(request.find("\"sent\":\"17 00 01\"", RequestLine(trace, limits)), 17, "\"sent\":\"17 00 05\"");
  // Eleven rows instead of twelve: the program asks for no label of the twelfth row.
  std::string reply = trace;
  const std::size_t listReply = reply.find("\"received\":\"0C ", RequestLine(trace, list));
  ASSERT_NE(listReply, std::string::npos);
  reply.replace(listReply, 15, "\"received\":\"0B ");
  const struct {
    const char* what;
    std::string trace;
  } kCases[] = {{"in a request", request}, {"in a reply", reply}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string tracePath = recorded.dir() + "/planted.jsonl";
    ASSERT_TRUE(StoreFile(tracePath, c.trace));
    auto replayed = SimFixture::FromProfileFile(tracePath);
    testing::internal::CaptureStderr();
    const Load again = RunLoad(replayed);
    const std::string said = testing::internal::GetCapturedStderr();
    // The first call made otherwise than the trace has it, found from the log and the trace.
    const std::vector<std::string> made = Calls(again.log);
    const std::vector<std::string> planted = Requests(c.trace);
    std::size_t first = 0;
    while (first < made.size() && first < planted.size() && Made(made[first]) == planted[first]) ++first;
    ASSERT_LT(first, made.size());
    const std::string n = std::to_string(first);
    const std::string head = "replay: call " + n + " differs from the trace; the port is not ready from now on";
    EXPECT_NE(again.log.find("Error " + head + "\n"), std::string::npos) << again.log;
    EXPECT_NE(again.log.find("Error replay: call " + n + " made: " + Made(made[first]) + "\n"), std::string::npos)
        << again.log;
    EXPECT_NE(said.find("VelmoDotPrinterUSBPort (simulated) " + head + "\n"), std::string::npos) << said;
    EXPECT_NE(said.find(" before it: "), std::string::npos) << said;
    // Every transaction after it finds the port not ready; the program says so.
    for (std::size_t k = first + 1; k < made.size(); ++k) {
      if (made[k].rfind("OpenUSBPort", 0) == 0) {
        EXPECT_EQ(made[k], "OpenUSBPort result=2");
      }
    }
    EXPECT_TRUE(replayed.ReadState().replayDiverged);
    EXPECT_NE(again.rows, original.rows);
  }
}

TEST(ReplayedLoad, TheRecordedDurationsArePausedOnlyOnRequest) {
  SimFixture holder;
  const std::string tracePath = holder.dir() + "/slow.jsonl";
  ASSERT_TRUE(StoreFile(tracePath, kTrace));
  for (const bool latency : {false, true}) {
    SCOPED_TRACE(latency);
    if (latency) setenv("VELMO_SIM_REPLAY_LATENCY", "1", 1);
    auto replayed = SimFixture::FromProfileFile(tracePath);
    auto loader = MakeSystemPortLoader(SIM_PORT_PATH);
    PrinterPort port(*loader);
    port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS));
    unsetenv("VELMO_SIM_REPLAY_LATENCY");
    // The open took 30 ms when it was recorded; the query 5 us, which is no pause.
    EXPECT_EQ(replayed.LogText(), std::string("Load\nOpenUSBPort result=1\n") + (latency ? "Latency ms=30\n" : "") +
                                      "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 replylen=8 reply=07 00 00 00 18 00 "
                                      "00 00\nUnload\n");
  }
}

TEST(ReplayedLoad, ATraceThatLiesNeverOverrunsTheCallersBuffer) {
  SimFixture holder;
  const std::string tracePath = holder.dir() + "/lies.jsonl";
  ASSERT_TRUE(StoreFile(tracePath, kTrace));
  auto replayed = SimFixture::FromProfileFile(tracePath);
  std::unique_ptr<void, int (*)(void*)> lib(dlopen(SIM_PORT_PATH, RTLD_NOW | RTLD_LOCAL), dlclose);
  ASSERT_TRUE(lib);
  auto open = reinterpret_cast<OpenUSBPortFn>(dlsym(lib.get(), "OpenUSBPort"));
  auto get = reinterpret_cast<UsbPrinterGetCmdFn>(dlsym(lib.get(), "UsbPrinterGetCmd"));
  auto set = reinterpret_cast<UsbPrinterSetCmdFn>(dlsym(lib.get(), "UsbPrinterSetCmd"));
  ASSERT_TRUE(open && get && set);
  std::vector<uint8_t> buffer(64, 0xEE);
  unsigned int length = 0;
  EXPECT_EQ(open(), 1);
  EXPECT_EQ(get(kStatus.data(), 3, buffer.data(), 64, &length), 1);
  EXPECT_EQ(set(kSelect.data(), 8), 1);
  EXPECT_EQ(open(), 1);
  // The trace gives six bytes and a length of 1000 to a caller that has room for four.
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  EXPECT_EQ(get(kValues.data(), 3, buffer.data(), 4, &length), 1);
  EXPECT_EQ(length, 1000u);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5), (std::vector<uint8_t>{1, 2, 3, 4, 0xEE}));
  // Past the end, with no reply buffer at all.
  EXPECT_EQ(get(kValues.data(), 3, nullptr, 4, &length), 0);
  EXPECT_EQ(length, 0u);
}
