// The real simulator library, loaded by path through the program's own port and readers,
// as the program loads the component: once per transaction.
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "link/port.h"
#include "link/port_api.h"
#include "printerdata/readers.h"
#include "sim/sim_testing.h"
#include "tests/support/exchanges.h"
#include "core/port_messages.h"
#include "tests/support/recording_sink.h"

using namespace velmo;
using velmo::sim::LogEntry;
using namespace velmo::expect;
using velmo::sim::ProfilesDir;
using velmo::sim::SimFixture;

namespace {

// The program's port over a component file, its outcomes told as the program tells them.
struct Port {
  // Defaults to the simulator library at SIM_PORT_PATH; a test passes another path to load a copy.
  explicit Port(const std::string& path = SIM_PORT_PATH)
      : loader(MakeSystemPortLoader(path)), port(*loader), messages(sink) {
    // The port tells its outcomes to messages, which puts what the program would show into
    // sink.messages.
    port.SetListener(&messages);
  }
  // Members are initialized in this order, which the constructor needs. port is built on *loader
  // and messages on sink, so the declarations must keep loader before port and sink before
  // messages.
  std::unique_ptr<PortLoader> loader;
  RecordingSink sink;
  PrinterPort port;
  PortMessages messages;
};

// Four little-endian bytes per value, in order; -5, as uint32_t 0xFFFFFFFB, becomes FB FF FF FF.
std::vector<uint8_t> ValueBlock(const std::vector<int32_t>& values) {
  std::vector<uint8_t> block;
  for (int32_t v : values) {
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  return block;
}

}  // namespace

// Each port call is one whole transaction, so the log shows two separate Load to Unload runs, each
// opening the port before its single call.
TEST(SimComponent, OneTransactionIsLoadOpenCallUnload) {
  SimFixture sim;
  Port p;
  ASSERT_EQ(p.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS)).status, PortStatus::kSent);
  ASSERT_EQ(p.port.Control(EncodeSelectGroup(1)).status, PortStatus::kSent);
  EXPECT_EQ(sim.LogText(),
            "Load\n"
            "OpenUSBPort result=1\n"
            "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 replylen=32 reply=00 00 00 00 00 00 00 00 28 32 00 00 "
            "18 00 00 00 23 00 00 00 18 00 00 00 66 00 00 00 00 00 00 00\n"
            "Unload\n"
            "Load\n"
            "OpenUSBPort result=1\n"
            "UsbPrinterSetCmd bytes=18 00 01 03 04 05 06 07 len=8\n"
            "Unload\n");
  // The group chosen in the second transaction is still in the simulator's state after its Unload.
  EXPECT_EQ(sim.ReadState().selectedGroup, 1);
  sim.ClearLog();
  EXPECT_TRUE(sim.Log().empty());
}

TEST(SimComponent, AskedForItTheComponentWritesTheSpanOfEachLoadAndNothingElseChanges) {
  SimFixture sim;
  Port p;
  const std::string times = sim.dir() + "/times.txt";
  // Each run clears the log and removes the saved state.json, so both runs start alike and their
  // logs can be compared word for word.
  auto twoTransactions = [&] {
    sim.ClearLog();
    std::remove((sim.dir() + "/state.json").c_str());
    EXPECT_EQ(p.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS)).status, PortStatus::kSent);
    EXPECT_EQ(p.port.Control(EncodeSelectGroup(1)).status, PortStatus::kSent);
    return sim.LogText();
  };
  const std::string unasked = twoTransactions();
  EXPECT_FALSE(std::filesystem::exists(times));

  // Set only around the second run and unset before any check, so the third run below goes without
  // it.
  setenv("VELMO_SIM_TIMES", times.c_str(), 1);
  const std::string asked = twoTransactions();
  unsetenv("VELMO_SIM_TIMES");
  // Asking for times must leave the exchanges logged unchanged.
  EXPECT_EQ(asked, unasked);
  // One line a load: its start and its end, in order, each load after the one before.
  std::ifstream in(times);
  std::vector<std::pair<long long, long long>> spans;
  // Reads whitespace-separated start and end pairs until a number fails to parse. Two transactions
  // mean two loads, so there are two pairs.
  long long loaded = 0, unloaded = 0;
  while (in >> loaded >> unloaded) spans.push_back({loaded, unloaded});
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_LE(spans[0].first, spans[0].second);
  // The first load ends no later than the second begins, so the loads do not overlap.
  EXPECT_LE(spans[0].second, spans[1].first);
  EXPECT_LE(spans[1].first, spans[1].second);

  // Unset again: nothing more is written.
  twoTransactions();
  std::ifstream again(times);
  // A third run, with the variable unset, leaves the file at its two lines.
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>(), '\n'), 2);
}

TEST(SimComponent, RoundTripThroughTheProgramsReaders) {
  SimFixture sim;
  Port p;
  PrinterData data;
  p.messages.Show(ReadEdsImage(p.port, data).warnings);
  p.messages.Show(ReadParamLimits(p.port, data).warnings);
  ReadParamValues(p.port, data);
  EXPECT_TRUE(p.sink.messages.empty());
  // The built-in profile has 32 parameters, and both the limits and the values hold one entry
  // each.
  ASSERT_EQ(data.ParamLimits.size(), 32u);
  ASSERT_EQ(data.pnt_params.size(), 32u);
  EXPECT_EQ(data.pnt_params[0], 1);
  EXPECT_EQ(data.ParamLimits[9].minimum, -10);

  // The selection made in one transaction holds for the reads of the next ones.
  SelectParamGroup(p.port, 1);
  ReadGroupList(p.port, 0, data.ParamGroup[1]);
  ReadGroupList(p.port, 1, data.ParamGroup[1]);
  EXPECT_EQ(data.ParamGroup[1].count, 9);
  EXPECT_EQ(data.ParamGroup[1].paramIndex.front(), 12);
  // Labels and value texts come back as UTF-16, including non-ASCII text.
  EXPECT_EQ(ReadParamLabel(p.port, 0).text, u"仿真");
  EXPECT_EQ(ReadValueText(p.port, 11).text, u"高密度");

  // Write: the whole value array after the write command, in one transaction.
  std::vector<int32_t> values = data.pnt_params;
  // With 32 values the block is 128 bytes; one value becomes 0 and one becomes negative.
  values[5] = 0;
  values[21] = -5;
  const std::vector<uint8_t> block = ValueBlock(values);
  sim.ClearLog();
  // The command and the whole value block go to a single port call.
  ASSERT_EQ(p.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), block.data(),
                         static_cast<uint32_t>(block.size())).status,
            PortStatus::kSent);
  const ControlCommand write = EncodeControl(CommandId::CMD_WRITE_PARAMS);
  // The block follows the command in the same transaction, between its Open and Unload, with no
  // other exchange.
  EXPECT_TRUE(SameExchanges(sim.Log(), {Line("Load"), Open(), Control({write.begin(), write.end()}), Data(block),
                                        Line("Unload")}));
  ReadParamValues(p.port, data);
  EXPECT_EQ(data.pnt_params, values);
  // Both the program's next read and the simulator's saved state hold the written values.
  EXPECT_EQ(sim.ReadState().values, values);

  // Restore defaults: every value not set.
  ASSERT_EQ(p.port.Control(EncodeControl(CommandId::CMD_RESTORE_DEFAULTS)).status, PortStatus::kSent);
  ReadParamValues(p.port, data);
  // After the restore, all 32 values read back as -1.
  EXPECT_EQ(data.pnt_params, std::vector<int32_t>(32, -1));
  EXPECT_TRUE(sim.Errors().empty());
}

TEST(SimComponent, FaultProfilesReachTheProgram) {
  struct Case {
    const char* profile;
    std::vector<int> probes;     // Probe() results, in order
    PortStatus query;            // a status-words query after the probes
  } cases[] = {
      {"default.json", {1}, PortStatus::kSent},
      {"absent-printer.json", {0}, PortStatus::kPortNotReady},
      {"port-not-ready.json", {2, 2}, PortStatus::kPortNotReady},
      {"ready-on-third-open.json", {2, 2, 1}, PortStatus::kSent},
      {"broken.json", {0}, PortStatus::kPortNotReady},
      {"no-such-profile.json", {0}, PortStatus::kPortNotReady},
  };
  // Each case makes its own fixture from a profile file and a new Port, so no state carries from
  // one case to the next.
  for (const Case& c : cases) {
    auto sim = SimFixture::FromProfileFile(ProfilesDir() + "/" + c.profile);
    Port p;
    std::vector<int> probes;
    // One Probe per expected result, taken in order, so the profile that is ready on its third
    // open gives 2, 2, 1.
    for (std::size_t i = 0; i < c.probes.size(); ++i) probes.push_back(p.port.Probe().ProbeResult());
    EXPECT_EQ(probes, c.probes) << c.profile;
    EXPECT_EQ(p.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS)).status, c.query) << c.profile;
    // A query that is not sent makes no exchange, so the count is one or zero.
    EXPECT_EQ(sim.Exchanges().size(), c.query == PortStatus::kSent ? 1u : 0u) << c.profile;
    // A profile that cannot be read is reported in the log, not by a crash.
    const bool unreadable = std::string(c.profile) == "broken.json" || std::string(c.profile) == "no-such-profile.json";
    const std::vector<LogEntry> errors = sim.Errors();
    EXPECT_EQ(!errors.empty(), unreadable) << c.profile;
    if (unreadable && !errors.empty()) {
      // Checked only when an error exists, since errors[0] would otherwise be out of range; the
      // first error must name the profile file.
      EXPECT_NE(errors[0].text.find(c.profile), std::string::npos) << errors[0].text;
    }
  }
}

TEST(SimComponent, ReaderMessagesForOverlongLimitsAndABadEdsCrc) {
  {
    // The program's warning for overlong limits must match word for word, and no limits may be
    // kept.
    auto sim = SimFixture::FromProfileFile(ProfilesDir() + "/limits-too-long.json");
    Port p;
    PrinterData data;
    p.messages.Show(ReadParamLimits(p.port, data).warnings);
    EXPECT_EQ(p.sink.messages, (std::vector<std::u16string>{u"Error too big! EDS_LMT_SIZE:1537"}));
    EXPECT_TRUE(data.ParamLimits.empty());
  }
  {
    auto sim = SimFixture::FromProfileFile(ProfilesDir() + "/bad-eds-crc.json");
    Port p;
    PrinterData data;
    p.messages.Show(ReadEdsImage(p.port, data).warnings);
    ASSERT_EQ(p.sink.messages.size(), 2u);
    EXPECT_EQ(p.sink.messages[0], u"eds data bad!");
    // rfind from position 0 tests whether the second message starts with cr:0x; the rest of it is
    // not fixed here.
    EXPECT_EQ(p.sink.messages[1].rfind(u"cr:0x", 0), 0u);
  }
}

TEST(SimComponent, AReportedLengthAboveTheCapacityNeverOverrunsTheBuffer) {
  // The fault makes the component report a reply length of 999 for the status-words query.
  SimFixture sim(R"({"extends": "default", "faults": {"replies": {"CMD_GET_STATUS_WORDS": {"reportedLength": 999}}}})");
  // Closed on every path, so a failure here leaves no loaded copy to the next tests.
  std::unique_ptr<void, int (*)(void*)> lib(dlopen(SIM_PORT_PATH, RTLD_NOW | RTLD_LOCAL), dlclose);
  // The library is loaded directly rather than through Port, so a capacity of 10 can be passed
  // inside a 64-byte buffer filled with 0xEE.
  ASSERT_NE(lib, nullptr);
  auto get = reinterpret_cast<UsbPrinterGetCmdFn>(dlsym(lib.get(), "UsbPrinterGetCmd"));
  ASSERT_NE(get, nullptr);
  const unsigned char command[3] = {0x17, 0x00, 0x04};
  std::vector<unsigned char> buffer(64, 0xEE);
  // get receives the command, its 3 bytes, the buffer, a capacity of 10 and this length, which it
  // sets to the reported length.
  unsigned int length = 0;
  get(command, 3, buffer.data(), 10, &length);
  EXPECT_EQ(length, 999u);
  // Bytes past the capacity keep 0xEE only if nothing beyond byte 10 was written. ASSERT stops at
  // the first changed byte and names it.
  for (std::size_t i = 10; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
  // The library is closed before the exchange log is read.
  lib.reset();
  const std::vector<LogEntry> exchanges = sim.Exchanges();
  ASSERT_EQ(exchanges.size(), 1u);
  // The log keeps the reported 999 but only the 10 bytes the capacity allowed.
  EXPECT_EQ(exchanges[0].replyLen, 999);
  EXPECT_EQ(exchanges[0].reply.size(), 10u);
}

TEST(SimComponent, AChangedProfileStartsAfresh) {
  // Two parameters with max 9 and values 1 and 2, given inline.
  SimFixture sim(R"({"parameters": [{"max": 9, "value": 1}, {"max": 9, "value": 2}]})");
  Port p;
  const std::vector<uint8_t> block = ValueBlock({7, 8});
  // 8 bytes, that is, two values: 7 and 8.
  p.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), block.data(), 8);
  EXPECT_EQ(sim.ReadState().values, (std::vector<int32_t>{7, 8}));
  // The same profile keeps the state; another one starts from its own values.
  PrinterData data;
  ReadParamValues(p.port, data);
  EXPECT_EQ(data.pnt_params, (std::vector<int32_t>{7, 8}));
  // Overwrites the profile file the fixture points to. The next read sees one parameter of value
  // 3, and the written 7 and 8 are gone.
  std::ofstream(sim.profilePath()) << R"({"parameters": [{"max": 9, "value": 3}]})";
  ReadParamValues(p.port, data);
  EXPECT_EQ(data.pnt_params, (std::vector<int32_t>{3}));
}

TEST(SimComponent, TheVariantWithoutPrinterWriteUsbUnderTheRealName) {
  SimFixture sim;
  // As a test would install it: copied under the component's own name into a folder.
  const std::string folder = sim.dir() + "/component";
  std::filesystem::create_directory(folder);
  const std::string path = folder + "/libVelmoDotPrinterUSBPort.so";
  // Copied under the component's own name into a folder of its own, so the port loads it by that
  // name.
  std::filesystem::copy_file(SIM_PORT_NO_WRITE_PATH, path);
  Port p(path);
  const std::vector<uint8_t> block = ValueBlock({1});
  // This variant lacks PrinterWriteUsb, so Write reports kExportMissing, while Control still
  // reaches the simulator.
  EXPECT_EQ(p.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), block.data(), 4).status,
            PortStatus::kExportMissing);
  EXPECT_EQ(p.port.Control(EncodeSelectGroup(2)).status, PortStatus::kSent);
  EXPECT_EQ(sim.ReadState().selectedGroup, 2);
  const ControlCommand select = EncodeSelectGroup(2);
  // The failed write left no exchange; only the select is logged.
  EXPECT_TRUE(SameExchanges(sim.Exchanges(), {Control({select.begin(), select.end()})}));
}

TEST(SimComponent, WithoutVelmoSimDirTheFolderIsUnderTheTempFolder) {
  SimFixture sim;
  const std::string oldTmp = velmo::sim::GetEnvironment("TMPDIR");
  // hadTmp records whether TMPDIR was set at all, so the restore below either puts oldTmp back or
  // removes the variable.
  const bool hadTmp = std::getenv("TMPDIR") != nullptr;
  const std::string simDir = sim.dir();
  unsetenv("VELMO_SIM_DIR");
  // With VELMO_SIM_DIR unset, the simulator's folder is velmo-sim under TMPDIR, here inside the
  // fixture's folder.
  setenv("TMPDIR", simDir.c_str(), 1);
  Port p;
  EXPECT_EQ(p.port.Control(EncodeSelectGroup(1)).status, PortStatus::kSent);
  // The environment is restored before the checks, so none of them can leave it changed.
  setenv("VELMO_SIM_DIR", simDir.c_str(), 1);
  if (hadTmp) {
    setenv("TMPDIR", oldTmp.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  std::ifstream log(simDir + "/velmo-sim/exchanges.log");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  // The log holds exactly this one transaction, showing that the folder under TMPDIR was used.
  EXPECT_EQ(text, "Load\nOpenUSBPort result=1\nUsbPrinterSetCmd bytes=18 00 01 03 04 05 06 07 len=8\nUnload\n");
  EXPECT_TRUE(std::filesystem::exists(simDir + "/velmo-sim/state.json"));
}

TEST(SimComponent, TheFixtureRestoresTheEnvironment) {
  setenv("VELMO_SIM_PROFILE", "outer.json", 1);
  {
    SimFixture sim;
    // A fixture points VELMO_SIM_DIR at its own folder and, for the built-in profile, unsets
    // VELMO_SIM_PROFILE. An inline profile sets it to the fixture's profile file.
    EXPECT_EQ(velmo::sim::GetEnvironment("VELMO_SIM_DIR"), sim.dir());
    EXPECT_EQ(std::getenv("VELMO_SIM_PROFILE"), nullptr);  // the built-in profile
    {
      SimFixture inner(R"({"firmware": "x"})");
      EXPECT_EQ(velmo::sim::GetEnvironment("VELMO_SIM_PROFILE"), inner.profilePath());
    }
    // Leaving the inner scope puts back the outer fixture's values, not the ones from before any
    // fixture.
    EXPECT_EQ(velmo::sim::GetEnvironment("VELMO_SIM_DIR"), sim.dir());
    EXPECT_EQ(std::getenv("VELMO_SIM_PROFILE"), nullptr);
    EXPECT_TRUE(std::filesystem::exists(sim.dir()));
  }
  // After the last fixture, the value set before it is back.
  EXPECT_EQ(velmo::sim::GetEnvironment("VELMO_SIM_PROFILE"), "outer.json");
  // Unset by hand, because it was set outside any fixture.
  unsetenv("VELMO_SIM_PROFILE");
}
