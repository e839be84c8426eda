// The printer model natively: profiles, every query and control command, the write
// that follows the write command, faults, and the log line format.
#include <dirent.h>

#include <gtest/gtest.h>

#include "printerdata/readers.h"
#include "sim/printer.h"
#include "sim/profile.h"
#include "sim/sim_testing.h"
#include "sim/state.h"

using namespace velmo::sim;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Hex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return out;
}

Bytes Words(std::initializer_list<int32_t> words) {
  Bytes out;
  for (int32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  }
  return out;
}

Profile Parse(const std::string& json) {
  Profile profile;
  std::string error;
  EXPECT_TRUE(ParseProfile(json, profile, error)) << error;
  return profile;
}

// One load of the component over a profile: the printer, its state and the load's memory.
struct TestPrinter {
  Profile profile;
  PrinterState state;
  LoadMemory memory;

  explicit TestPrinter(const std::string& json = DefaultProfileJson()) : profile(Parse(json)), state(FreshState(profile)) {}
  Printer printer() { return Printer(profile, state, memory); }
  Outcome Ask(const Bytes& command, int capacity = 1960) {
    return printer().Query(command.data(), static_cast<int>(command.size()), capacity);
  }
  Outcome Send(const Bytes& command) { return printer().Control(command.data(), static_cast<int>(command.size())); }
  Outcome Write(const Bytes& data) { return printer().Write(data.data(), static_cast<int>(data.size())); }
};

const Bytes kSelectGroup2 = Hex("18 00 02 03 04 05 06 07");
const Bytes kWriteParams = Hex("18 01 00 08 09 0A 0B 0C");
const Bytes kRestoreDefaults = Hex("18 01 01 08 09 0A 0B 0C");

}  // namespace

TEST(SimProfile, DefaultProfileDescribesACompletePrinter) {
  const Profile p = Parse(DefaultProfileJson());
  ASSERT_EQ(p.groups.size(), 3u);
  for (const GroupDef& group : p.groups) {
    EXPECT_GE(group.rows.size(), 8u);
    EXPECT_LE(group.rows.size(), 20u);
    for (const RowDef& row : group.rows) {
      // Every row can be built: its parameter has limits and a value, and a text-valued
      // row has a text for every value.
      ASSERT_LT(row.param, p.parameters.size());
      EXPECT_FALSE(row.label.bytes.empty());
      const ParamDef& param = p.parameters[row.param];
      EXPECT_LE(param.minimum, param.maximum);
      EXPECT_TRUE(param.def >= param.minimum && param.def <= param.maximum);
      EXPECT_TRUE(param.value == -1 || (param.value >= param.minimum && param.value <= param.maximum));
      if (row.base == 255) continue;
      for (int32_t v = param.minimum; v <= param.maximum; ++v) {
        EXPECT_TRUE(p.valueTexts[(row.base + v) & 0xFF]) << "row " << row.label.bytes << " value " << v;
      }
    }
  }
  // Parameter 0 is the print mode 1..3, named as the status page names it.
  EXPECT_EQ(p.parameters[0].minimum, 1);
  EXPECT_EQ(p.parameters[0].maximum, 3);
  const uint8_t base = p.groups[0].rows[0].base;
  EXPECT_EQ(p.valueTexts[base + 1]->bytes, "高密度");
  EXPECT_EQ(p.valueTexts[base + 2]->bytes, "高速度");
  EXPECT_EQ(p.valueTexts[base + 3]->bytes, "超高速");
  ASSERT_GE(p.statusWords.size(), 5u);
  EXPECT_EQ(p.statusWords[3], 24);
  EXPECT_EQ(p.statusWords[4], 35);
  EXPECT_EQ(p.firmware.bytes, "V1.02 2026-03-18");
  EXPECT_EQ(p.faults.openResult, 1);
}

TEST(SimProfile, EveryShippedProfileParsesButTheBrokenOne) {
  DIR* dir = opendir(ProfilesDir().c_str());
  ASSERT_NE(dir, nullptr);
  int seen = 0;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
    ++seen;
    Profile profile;
    std::string error;
    const bool ok = LoadProfile(ProfilesDir() + "/" + name, profile, error);
    EXPECT_EQ(ok, name != "broken.json") << name << ": " << error;
  }
  closedir(dir);
  EXPECT_GT(seen, 1);
}

// Every kind the printer counts has the name its profiles and its state file use: the
// command's, then the open's; nothing else has one.
TEST(SimProfile, TheCountedKindsKeepTheirNames) {
  const char* const names[kTransactionKinds] = {
      "CMD_GET_FIRMWARE_VERSION", "CMD_GET_PARAM_LIMITS", "CMD_GET_PARAM_VALUES",   "CMD_GET_EDS_IMAGE",
      "CMD_GET_STATUS_WORDS",     "CMD_GET_VALUE_TEXT",   "CMD_GET_GROUP_LIST",     "CMD_GET_PARAM_LABEL",
      "CMD_GET_MEMORY_WORD",      "CMD_SELECT_GROUP",     "CMD_WRITE_PARAMS",       "CMD_RESTORE_DEFAULTS",
      "CMD_PRINT_TEST_PAGE",      "CMD_SET_MEMORY_ADDRESS", "OpenUSBPort",
  };
  for (int kind = 0; kind < kTransactionKinds; ++kind) EXPECT_STREQ(TransactionKindName(kind), names[kind]) << kind;
  for (int q = 0; q < kQueryKinds; ++q) EXPECT_STREQ(QueryName(static_cast<QueryKind>(q)), names[q]) << q;
  EXPECT_STREQ(TransactionKindName(-1), "");
  EXPECT_STREQ(TransactionKindName(kTransactionKinds), "");
}

TEST(SimProfile, MistakesAreReportedWithWhereTheyAre) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"firmware": "V1", )", "not valid JSON"},
      {R"({"firmwre": "V1"})", "unknown key \"firmwre\""},
      {R"({"groups": [{"rows": [{"param": 300}]}]})", "groups[0].rows[0].param: 300 is outside 0..255"},
      {R"({"groups": [{"rows": [{"label": "x"}]}]})", "groups[0].rows[0]: missing \"param\""},
      {R"({"groups": [{"count": 256}]})", "groups[0].count"},
      {R"({"parameters": [{"max": 1.5}]})", "parameters[0].max: expected an integer"},
      // A number is a JSON integer or a "0x" string, as for every reader of the format: a
      // decimal string is none.
      {R"({"statusWords": ["010"]})", "statusWords[0]: \"010\" is not a number"},
      {R"({"groups": [{"rows": [{"param": 0, "base": "255"}]}]})", "groups[0].rows[0].base: \"255\" is not a number"},
      // A key given twice is refused where it stands the second time.
      {R"({"firmware": "V1", "firmware": "V2"})", "not valid JSON"},
      {R"({"parameters": [{}], "limitsCount": 2})", "limitsCount: 2 is outside 0..1"},
      {R"({"valueTexts": {"256": "x"}})", "valueTexts.256"},
      {R"({"valueTexts": {"1": {"hex": "B4F"}}})", "valueTexts.1.hex: hex bytes take two digits each"},
      {R"({"valueTexts": {"1": {"hex": "B 4"}}})", "valueTexts.1.hex: hex bytes take two digits each"},
      {R"({"valueTexts": {"1": {"hex": "B4 G1"}}})", "valueTexts.1.hex: 'G' is not a hex digit"},
      {R"({"faults": {"replies": {"CMD_GET_NOTHING": {"length": 0}}}})", "not a query command name"},
      {R"({"faults": {"badEdsCrc": 1}})", "faults.badEdsCrc"},
      {R"({"extends": "largest"})", "only \"default\""},
      {R"([1, 2])", "expected an object"},
  };
  for (const Case& c : cases) {
    Profile profile;
    std::string error;
    EXPECT_FALSE(ParseProfile(c.json, profile, error)) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave: " << error;
  }
}

TEST(SimProfile, NumbersTextsAndExtendingTheDefault) {
  const Profile p = Parse(R"({"extends": "default",
      "statusWords": ["0x308", "0x010", -1],
      "groups": [{"count": "0xA0", "rows": [{"param": 0, "label": {"hex": "B4 F2"}}]}],
      "memory": {"0x20F": "0xFFFFFFFF"}})");
  EXPECT_EQ(p.statusWords, (std::vector<int32_t>{0x308, 0x10, -1}));  // a leading zero is not octal
  ASSERT_EQ(p.groups.size(), 1u);                                     // arrays are replaced whole
  EXPECT_EQ(p.groups[0].countByte, 0xA0);
  EXPECT_EQ(p.groups[0].rows[0].base, 255);  // plain numbers unless a base is given
  EXPECT_TRUE(p.groups[0].rows[0].label.raw);
  EXPECT_EQ(p.groups[0].rows[0].label.bytes, "\xB4\xF2");
  EXPECT_EQ(p.memory.at(0x20F), 0xFFFFFFFFu);
  // What the patch does not give comes from the default profile.
  const Profile def = Parse(DefaultProfileJson());
  EXPECT_EQ(p.firmware.bytes, def.firmware.bytes);
  EXPECT_EQ(p.parameters.size(), def.parameters.size());
  EXPECT_NE(p.identity, def.identity);
}

TEST(SimProfile, TheDumpFormReadableFieldsMustAgree) {
  // A text as a dump keeps it: its bytes are sent, its reading is for a person. A row may
  // repeat its parameter's limits and value, and name the value, for the reader.
  const Profile p = Parse(R"({"firmware": {"text": "anything", "hex": "56 31"},
      "warnings": ["eds data bad!"],
      "parameters": [{"name": "打印模式", "min": 1, "max": 3, "default": 1, "value": 2}, {"value": 5}],
      "limitsCount": 1,
      "groups": [{"count": 2, "rows": [
        {"param": 0, "label": {"text": "打印模式"}, "base": 10, "min": 1, "max": 3, "default": 1, "value": 2, "valueName": "高速度"},
        {"param": 1, "label": {"hex": "C1 E3"}, "value": 5}]}]})");
  EXPECT_EQ(p.firmware.bytes, "V1");
  EXPECT_TRUE(p.firmware.raw);
  EXPECT_FALSE(p.groups[0].rows[0].label.raw);
  EXPECT_EQ(p.groups[0].rows[0].label.bytes, "打印模式");
  EXPECT_EQ(p.parameters[0].value, 2);
  // A change made in one place only, or a misspelt readable key, is reported.
  struct Case {
    const char* row;
    const char* error;
  } cases[] = {
      {R"({"param": 0, "value": 3})", "groups[0].rows[0].value: 3, but parameters[0].value is 2"},
      {R"({"param": 0, "max": 4})", "groups[0].rows[0].max: 4, but parameters[0].max is 3"},
      {R"({"param": 1, "min": 0})", "groups[0].rows[0].min: parameter 1 has no limits record"},
      {R"({"param": 2, "value": -1})", "groups[0].rows[0].value: parameter 2 has no value"},
      {R"({"param": 0, "valueNmae": "x"})", "unknown key \"valueNmae\""},
      {R"({"param": 0, "valueName": 1})", "valueName: expected a string"},
      {R"({"param": 0, "label": {"txet": "x"}})", "unknown key \"txet\""},
  };
  for (const Case& c : cases) {
    const std::string json = std::string(R"({"parameters": [{"min": 1, "max": 3, "value": 2}, {"value": 0}], "limitsCount": 1,
        "groups": [{"rows": [)") + c.row + "]}]}";
    Profile profile;
    std::string error;
    EXPECT_FALSE(ParseProfile(json, profile, error)) << c.row;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.row << " gave: " << error;
  }
  Profile profile;
  std::string error;
  EXPECT_FALSE(ParseProfile(R"({"warnings": "x"})", profile, error));
}

TEST(SimPrinter, AnswersEveryQueryWithItsLayout) {
  TestPrinter t;
  struct Case {
    const char* command;
    Bytes reply;
  } cases[] = {
      {"17 00 00", Bytes{'V', '1', '.', '0', '2', ' ', '2', '0', '2', '6', '-', '0', '3', '-', '1', '8'}},
      {"17 00 04", Words({0, 0, 12840, 24, 35, 24, 102, 0})},
      {"17 01 0B", Hex("B8 DF C3 DC B6 C8")},  // 高密度 in GBK
      {"17 01 0A", Bytes{}},                    // a text number the printer has no text for
      {"17 02 00", Hex("0C 00 01 02 03 04 05 06 07 08 09 0A 0B")},
      {"17 02 01", Hex("0C 0A 14 1E 28 32 3C FF 32 32 FF FF FF")},
      {"17 03 00", Hex("B4 F2 D3 A1 C4 A3 CA BD")},  // 打印模式
      {"17 03 0C", Bytes{}},                          // beyond the group's rows
      {"17 04 00", Words({0})},
  };
  for (const Case& c : cases) {
    const Outcome o = t.Ask(Hex(c.command));
    EXPECT_EQ(o.reply, c.reply) << c.command;
    EXPECT_EQ(o.replyLength, c.reply.size()) << c.command;
    EXPECT_TRUE(o.errors.empty()) << c.command;
  }
  // Limits: 12-byte records (max, min, default); values: the state's values.
  const Outcome limits = t.Ask(Hex("17 00 01"), 1536);
  ASSERT_EQ(limits.reply.size(), 12 * t.profile.parameters.size());
  EXPECT_EQ(Bytes(limits.reply.begin(), limits.reply.begin() + 24), Words({3, 1, 1, 1, 0, 0}));
  t.state.values = {5, -1, 7};
  EXPECT_EQ(t.Ask(Hex("17 00 02"), 960).reply, Words({5, -1, 7}));
  // The EDS image ends in the CRC word of its data, as the program checks it.
  const Outcome eds = t.Ask(Hex("17 00 03"), 960);
  ASSERT_GE(eds.reply.size(), 8u);
  EXPECT_TRUE(velmo::CheckEdsImage(eds.reply).ok);
}

TEST(SimPrinter, SelectedGroupAndMemoryAddressSteerLaterReplies) {
  TestPrinter t;
  EXPECT_TRUE(t.Send(kSelectGroup2).stateChanged);
  EXPECT_EQ(t.state.selectedGroup, 2);
  EXPECT_EQ(t.Ask(Hex("17 02 00")).reply, Hex("08 15 16 17 18 19 1A 1B 1C"));
  EXPECT_EQ(t.Ask(Hex("17 03 03")).reply, Hex("D7 DD CF F2 D0 A3 D5 FD 28 C1 B4 CA BD BD F8 D6 BD 29"));
  // The address goes low byte first; the word comes back little-endian.
  t.Send(Hex("18 03 0F 02 00 00 0B 0C"));
  EXPECT_EQ(t.state.memoryAddress, 0x20Fu);
  EXPECT_EQ(t.Ask(Hex("17 04 00"), 4).reply, Hex("5A A5 00 00"));
  t.Send(Hex("18 03 00 10 00 00 0B 0C"));
  EXPECT_EQ(t.Ask(Hex("17 04 00"), 4).reply, Hex("78 56 34 12"));
  // A group the printer does not have: a count of 0 and no entries, no labels.
  t.Send(Hex("18 00 07 03 04 05 06 07"));
  EXPECT_EQ(t.Ask(Hex("17 02 01")).reply, Hex("00"));
  EXPECT_TRUE(t.Ask(Hex("17 03 00")).reply.empty());
}

TEST(SimPrinter, TheValueArrayIsTakenOnlyRightAfterTheWriteCommand) {
  TestPrinter t;
  const std::vector<int32_t> before = t.state.values;
  // Data with no write command before it is not taken.
  Outcome o = t.Write(Words({1, 2}));
  EXPECT_EQ(t.state.values, before);
  ASSERT_EQ(o.errors.size(), 1u);
  // Another command between the two: not taken either.
  t.Send(kWriteParams);
  t.Ask(Hex("17 00 04"));
  t.Write(Words({1, 2}));
  EXPECT_EQ(t.state.values, before);
  // Command then data: the array replaces the values, whatever their count.
  t.Send(kWriteParams);
  o = t.Write(Words({3, -1, 2}));
  EXPECT_TRUE(o.stateChanged);
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(t.state.values, (std::vector<int32_t>{3, -1, 2}));
  // Once only: a second array is not taken.
  t.Write(Words({9}));
  EXPECT_EQ(t.state.values, (std::vector<int32_t>{3, -1, 2}));
  // A length that is not a whole number of values: the whole values are taken.
  t.Send(kWriteParams);
  o = t.Write(Hex("04 00 00 00 05 00"));
  EXPECT_EQ(t.state.values, (std::vector<int32_t>{4}));
  EXPECT_EQ(o.errors.size(), 1u);
}

TEST(SimPrinter, RestoreDefaultsTestPageAndUnknownCommands) {
  TestPrinter t;
  const std::size_t count = t.state.values.size();
  t.Send(kRestoreDefaults);
  EXPECT_EQ(t.state.values, std::vector<int32_t>(count, -1));

  Bytes block(320, 0x55);
  const Bytes command = Hex("18 02 07 08 09 0A 0B 0C");
  std::copy(command.begin(), command.end(), block.begin());
  t.Send(block);
  t.Send(block);
  EXPECT_EQ(t.state.testPagesPrinted, 2);

  const PrinterState before = t.state;
  const char* unknown[] = {
      "18 09 00 08 09 0A 0B 0C",  // no such class
      "18 00 01 03 04 05 06 08",  // select group with a wrong fixed byte
      "18 01 02 08 09 0A 0B 0C",  // neither write nor restore
      "18 00 01",                 // too short
      "18 01 01 08 09 0A 0B 0C 00",  // restore defaults with a byte too many
  };
  for (const char* bytes : unknown) {
    const Outcome o = t.Send(Hex(bytes));
    EXPECT_EQ(o.errors.size(), 1u) << bytes;
    EXPECT_FALSE(o.stateChanged) << bytes;
  }
  const char* unknownQueries[] = {"17 00 05", "17 02 02", "17 04 01", "17 05 00", "18 00 00", "17 00 00 00"};
  for (const char* bytes : unknownQueries) {
    const Outcome o = t.Ask(Hex(bytes));
    EXPECT_EQ(o.errors.size(), 1u) << bytes;
    EXPECT_TRUE(o.reply.empty()) << bytes;
    EXPECT_EQ(o.replyLength, 0u) << bytes;
  }
  EXPECT_EQ(t.state.values, before.values);
  EXPECT_EQ(t.state.selectedGroup, before.selectedGroup);
}

TEST(SimFaults, OpenResultsRunOutIntoTheSteadyResult) {
  TestPrinter t(R"({"extends": "default", "faults": {"openResults": [2, 0, 257], "openResult": 1}})");
  std::vector<int32_t> results;
  for (int i = 0; i < 5; ++i) results.push_back(t.printer().Open().result);
  EXPECT_EQ(results, (std::vector<int32_t>{2, 0, 257, 1, 1}));
  EXPECT_EQ(t.state.openCalls, 3u);
}

TEST(SimFaults, AWriteDroppedAndAPortNotReadyAfterTheWrite) {
  // The block arrives right after the command and is dropped: the values stay.
  TestPrinter dropping(R"({"extends": "default", "faults": {"dropWrites": true}})");
  const std::vector<int32_t> before = dropping.state.values;
  dropping.Send(kWriteParams);
  Outcome o = dropping.Write(Words({3, 3}));
  EXPECT_TRUE(o.errors.empty());
  EXPECT_EQ(dropping.state.values, before);
  EXPECT_EQ(dropping.state.writes, 1u);
  // Ready until a block has come, then not: the write itself goes through.
  TestPrinter stalling(R"({"extends": "default", "faults": {"openResultAfterWrite": 2}})");
  EXPECT_EQ(stalling.printer().Open().result, 1);
  stalling.Send(kWriteParams);
  stalling.Write(Words({3, 3}));
  EXPECT_EQ(stalling.state.values, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(stalling.printer().Open().result, 2);
  EXPECT_EQ(stalling.printer().Open().result, 2);
  // Restore defaults is a write as well: dropped, and counted.
  TestPrinter notRestoring(R"({"extends": "default", "faults": {"dropWrites": true, "openResultAfterWrite": 2}})");
  const std::vector<int32_t> held = notRestoring.state.values;
  notRestoring.Send(kRestoreDefaults);
  EXPECT_EQ(notRestoring.state.values, held);
  EXPECT_EQ(notRestoring.state.writes, 1u);
  EXPECT_EQ(notRestoring.printer().Open().result, 2);
  // The count survives the state file, as every load reads it afresh.
  PrinterState read;
  ASSERT_TRUE(StateFromJson(StateToJson(stalling.state), read));
  EXPECT_EQ(read.writes, 1u);
}

TEST(SimFaults, NothingIsAnsweredAfterTheOpenSaidNotReady) {
  TestPrinter t(R"({"extends": "default", "faults": {"openResult": 2}})");
  EXPECT_EQ(t.printer().Open().result, 2);
  Outcome o = t.Ask(Hex("17 00 04"));
  EXPECT_TRUE(o.reply.empty());
  EXPECT_EQ(o.errors.size(), 1u);
  o = t.Send(kRestoreDefaults);
  EXPECT_FALSE(o.stateChanged);
  EXPECT_NE(t.state.values, std::vector<int32_t>(t.state.values.size(), -1));
}

TEST(SimFaults, RepliesAreCutReportedAndNeverAboveTheCapacity) {
  struct Case {
    const char* faults;
    const char* command;
    int capacity;
    std::size_t written;
    uint32_t reported;
  } cases[] = {
      {R"({"CMD_GET_PARAM_LIMITS": {"reportedLength": 1537}})", "17 00 01", 1536, 32 * 12, 1537},
      {R"({"CMD_GET_STATUS_WORDS": {"reportedLength": 100}})", "17 00 04", 8, 8, 100},
      {R"({"CMD_GET_STATUS_WORDS": {"length": 10}})", "17 00 04", 64, 10, 10},
      {R"({"CMD_GET_STATUS_WORDS": {"length": 0}})", "17 00 04", 64, 0, 0},
      {R"({"CMD_GET_MEMORY_WORD": {"length": 2}})", "17 04 00", 4, 2, 2},
      {R"({"CMD_GET_PARAM_LABEL": {"length": 3}})", "17 03 00", 1960, 3, 3},
      {R"({})", "17 00 00", 5, 5, 5},   // the firmware text cut at the capacity
      {R"({})", "17 00 04", 0, 0, 0},
      {R"({})", "17 00 04", -4, 0, 0},
  };
  for (const Case& c : cases) {
    TestPrinter t(std::string(R"({"extends": "default", "faults": {"replies": )") + c.faults + "}}");
    const Outcome o = t.Ask(Hex(c.command), c.capacity);
    EXPECT_EQ(o.reply.size(), c.written) << c.faults << " cap " << c.capacity;
    EXPECT_EQ(o.replyLength, c.reported) << c.faults << " cap " << c.capacity;
  }
}

// A printer that changes while a host works with it: each stage from the n-th transaction
// of its kind, counted in the state, its values set as that transaction comes.
TEST(SimStages, AStageTakesEffectFromTheNthTransactionOfItsKind) {
  TestPrinter t(R"({"extends": "default", "stages": [
      {"from": {"CMD_GET_PARAM_VALUES": 2}, "values": {"6": 9, "7": 1, "999": 5},
       "parameters": {"6": {"max": 8}}, "faults": {"replies": {"CMD_GET_PARAM_LIMITS": {"length": 84}}}},
      {"from": {"OpenUSBPort": 4}, "faults": {"openResult": 2}},
      {"from": {"CMD_WRITE_PARAMS": 1}, "firmware": "V2"}]})");
  const Bytes values = Hex("17 00 02"), limits = Hex("17 00 01"), firmware = Hex("17 00 00");
  const Outcome limitsBefore = t.Ask(limits, 1536);
  ASSERT_EQ(limitsBefore.reply.size(), 32u * 12);
  EXPECT_EQ(limitsBefore.reply[6 * 12], 20);  // parameter 6's maximum
  const Outcome first = t.Ask(values, 960);
  EXPECT_EQ(first.reply[6 * 4], 3);
  EXPECT_EQ(t.state.values[6], 3);
  // The second values query: the values change as it comes, and the printer answers from then on
  // as the stage describes; nothing else changed.
  const Outcome second = t.Ask(values, 960);
  EXPECT_TRUE(second.stateChanged);
  EXPECT_EQ(second.reply[6 * 4], 9);
  EXPECT_EQ(second.reply[7 * 4], 1);
  EXPECT_EQ(t.state.values.size(), 32u);  // an index past the 240 values a reply holds is left out
  const Outcome limitsAfter = t.Ask(limits, 1536);
  ASSERT_EQ(limitsAfter.reply.size(), 84u);
  EXPECT_EQ(limitsAfter.reply[6 * 12], 8);
  EXPECT_EQ(t.state.transactions[static_cast<int>(QueryKind::kParamValues)], 2u);
  // Every transaction's OpenUSBPort is counted: the fourth is not ready, and the stage before
  // (listed earlier) stays in effect beneath it.
  std::vector<int32_t> opens;
  for (int i = 0; i < 4; ++i) opens.push_back(t.printer().Open().result);
  EXPECT_EQ(opens, (std::vector<int32_t>{1, 1, 1, 2}));
  t.memory = LoadMemory();
  EXPECT_EQ(t.Ask(firmware, 512).reply, Bytes({'V', '1', '.', '0', '2', ' ', '2', '0', '2', '6', '-', '0', '3', '-', '1', '8'}));
  // A control command counts too; the later stage carries the earlier ones' changes.
  t.Send(kWriteParams);
  EXPECT_EQ(t.Ask(firmware, 512).reply, Bytes({'V', '2'}));
  EXPECT_EQ(t.Ask(limits, 1536).reply.size(), 84u);
  // The counts survive the state file, as every load reads it afresh.
  PrinterState read;
  const std::string json = StateToJson(t.state);
  EXPECT_NE(json.find(R"("transactions": {"CMD_GET_FIRMWARE_VERSION": 2, "CMD_GET_PARAM_LIMITS": 3, "CMD_GET_PARAM_VALUES": 2, "CMD_WRITE_PARAMS": 1, "OpenUSBPort": 4})"),
            std::string::npos) << json;
  ASSERT_TRUE(StateFromJson(json, read));
  EXPECT_EQ(read.transactions, t.state.transactions);
  // A value past the printer's last adds values.
  TestPrinter growing(R"({"extends": "default", "stages": [{"from": {"OpenUSBPort": 1}, "values": {"33": 7}}]})");
  growing.printer().Open();
  EXPECT_EQ(growing.state.values.size(), 34u);
  EXPECT_EQ(growing.state.values[32], -1);
  EXPECT_EQ(growing.state.values[33], 7);
  // A profile without stages counts nothing, and its state file says nothing of it.
  TestPrinter plain;
  plain.Ask(values, 960);
  EXPECT_TRUE(plain.state.transactions.empty());
  EXPECT_EQ(StateToJson(plain.state).find("transactions"), std::string::npos);
  // Each stage's profile belongs to the same printer: its state goes on.
  const Profile p = Parse(R"({"extends": "default", "stages": [{"from": {"OpenUSBPort": 1}, "firmware": "V3"}]})");
  ASSERT_EQ(p.stages.size(), 1u);
  EXPECT_EQ(p.stages[0].profile->identity, p.identity);
}

TEST(SimStages, MistakesAreReportedWithWhereTheyAre) {
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"stages": {}})", "stages: expected an array"},
      {R"({"stages": [{"firmware": "V2"}]})", "stages[0].from: expected"},
      {R"({"stages": [{"from": {"CMD_GET_NOTHING": 1}}]})", "stages[0].from.CMD_GET_NOTHING: not a command name"},
      {R"({"stages": [{"from": {"OpenUSBPort": 0}}]})", "stages[0].from.OpenUSBPort: 0 is outside"},
      {R"({"stages": [{"from": {"OpenUSBPort": 1, "CMD_GET_PARAM_VALUES": 1}}]})", "stages[0].from: expected"},
      {R"({"extends": "default", "stages": [{"from": {"OpenUSBPort": 1}, "parameters": {"32": {"max": 1}}}]})",
       "stages[0].parameters.32: 32 is outside 0..31"},
      {R"({"extends": "default", "stages": [{"from": {"OpenUSBPort": 1}, "values": {"x": 1}}]})", "stages[0].values.x"},
      {R"({"extends": "default", "stages": [{"from": {"OpenUSBPort": 1}}, {"from": {"OpenUSBPort": 2}, "firmwre": "x"}]})",
       "stages[1].firmwre: unknown key \"firmwre\""},
      {R"({"extends": "default", "stages": [{"from": {"OpenUSBPort": 1}, "stages": []}]})", "stages[0].stages: unknown key \"stages\""},
  };
  for (const Case& c : cases) {
    Profile profile;
    std::string error;
    EXPECT_FALSE(ParseProfile(c.json, profile, error)) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave: " << error;
  }
}

TEST(SimFaults, EdsImageAndItsCrcWord) {
  // A given image: its CRC word follows it.
  TestPrinter given(R"({"extends": "default", "eds": {"hex": "01 02 03 04"}})");
  Bytes image = given.Ask(Hex("17 00 03"), 960).reply;
  ASSERT_EQ(image.size(), 8u);
  EXPECT_TRUE(velmo::CheckEdsImage(image).ok);
  // A bad CRC, and a stored word with high bits set: both fail the program's check.
  const char* bad[] = {R"({"extends": "default", "faults": {"badEdsCrc": true}})",
                       R"({"extends": "default", "eds": {"length": 100, "crcWord": "0x10000"}})"};
  for (const char* json : bad) {
    TestPrinter t(json);
    EXPECT_FALSE(velmo::CheckEdsImage(t.Ask(Hex("17 00 03"), 960).reply).ok) << json;
  }
  // The largest image that fits the reply: the CRC word still arrives whole.
  TestPrinter largest("{\"extends\": \"default\", \"eds\": {\"length\": 956}}");
  image = largest.Ask(Hex("17 00 03"), 960).reply;
  EXPECT_EQ(image.size(), 960u);
  EXPECT_TRUE(velmo::CheckEdsImage(image).ok);
}

TEST(SimPrinter, TextsGoInTheProfilesCodePage) {
  struct Case {
    const char* json;
    Bytes firmware;
  } cases[] = {
      {R"({"firmware": "版本1"})", Hex("B0 E6 B1 BE 31")},
      {R"({"firmware": "版本1", "codePage": 65001})", Hex("E7 89 88 E6 9C AC 31")},
      {R"({"firmware": "A\u0e01B"})", Hex("41 3F 42")},  // no Thai in GBK: "?"
      {R"({"firmware": {"hex": "56 FF 00 41"}})", Hex("56 FF 00 41")},
  };
  for (const Case& c : cases) {
    TestPrinter t(c.json);
    EXPECT_EQ(t.Ask(Hex("17 00 00"), 512).reply, c.firmware) << c.json;
  }
}

TEST(SimLog, LinesKeepTheirExactFormat) {
  const Bytes status = Hex("17 00 04");
  EXPECT_EQ(GetCmdLine(status.data(), 3, 64, 8, Words({7, 0})),
            "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 replylen=8 reply=07 00 00 00 00 00 00 00");
  EXPECT_EQ(GetCmdLine(status.data(), 3, 64, 0, {}), "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 replylen=0 reply=");
  const Bytes select = Hex("18 00 00 03 04 05 06 07");
  EXPECT_EQ(SetCmdLine(select.data(), 8), "UsbPrinterSetCmd bytes=18 00 00 03 04 05 06 07 len=8");
  EXPECT_EQ(WriteLine(Words({-1, 3}).data(), 8), "PrinterWriteUsb bytes=FF FF FF FF 03 00 00 00 len=8");
  EXPECT_EQ(OpenLine(1), "OpenUSBPort result=1");

  // The test support reads back what the component writes, and nothing else.
  LogEntry e;
  ASSERT_TRUE(ParseLogLine("UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 replylen=100 reply=07 00", e));
  EXPECT_EQ(e.call, "UsbPrinterGetCmd");
  EXPECT_EQ(e.bytes, status);
  EXPECT_EQ(e.len, 3);
  EXPECT_EQ(e.cap, 64);
  EXPECT_EQ(e.replyLen, 100);
  EXPECT_EQ(e.reply, Hex("07 00"));
  ASSERT_TRUE(ParseLogLine("PrinterWriteUsb bytes= len=0", e));
  EXPECT_TRUE(e.bytes.empty());
  ASSERT_TRUE(ParseLogLine("Error cannot read the profile file x.json; the printer is absent", e));
  EXPECT_EQ(e.text, "cannot read the profile file x.json; the printer is absent");
  const char* malformed[] = {
      "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 replylen=0 reply= ",  // something after the last field
      "UsbPrinterSetCmd bytes=18  00 len=2",                               // a double space
      "UsbPrinterSetCmd bytes=18 0a len=2",                                // lowercase hex
      "UsbPrinterSetCmd bytes=18 00 len=02",
      "OpenUSBPort result=",
      "Unload now",
      "Opened",
  };
  for (const char* line : malformed) EXPECT_FALSE(ParseLogLine(line, e)) << line;
}
