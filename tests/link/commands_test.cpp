/*
 * Checks the command encoders against fixed bytes. EncodeQuery gives a three-byte command with the
 * reply capacity that goes with it, and the control encoders give eight-byte blocks. The command
 * table is checked to be indexed by id, and ParseHexBytes is run over text cases and a round trip
 * through HexBytes. The two Bytes helpers copy either kind of encoded command into a vector, so
 * each expectation can be written as a brace list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "link/bytes.h"
#include "link/commands.h"

using namespace velmo;

namespace {
// A QueryCommand keeps its bytes in a member, while a ControlCommand is iterated directly.
std::vector<uint8_t> Bytes(const QueryCommand& q) { return {q.bytes.begin(), q.bytes.end()}; }
std::vector<uint8_t> Bytes(const ControlCommand& c) { return {c.begin(), c.end()}; }
}  // namespace

TEST(Commands, QueriesHaveTheirBytesAndCapacities) {
  struct Row {
    CommandId id;
    uint8_t arg;
    std::vector<uint8_t> bytes;
    uint32_t capacity;
  };
  // A non-zero argument shows up as the third byte, for example 29 for the label query. Queries
  // that take no argument carry a fixed third byte instead.
  const Row rows[] = {
      {CommandId::CMD_GET_FIRMWARE_VERSION, 0, {0x17, 0x00, 0x00}, 512},
      {CommandId::CMD_GET_PARAM_LIMITS, 0, {0x17, 0x00, 0x01}, 1536},
      {CommandId::CMD_GET_PARAM_VALUES, 0, {0x17, 0x00, 0x02}, 960},
      {CommandId::CMD_GET_EDS_IMAGE, 0, {0x17, 0x00, 0x03}, 960},
      {CommandId::CMD_GET_STATUS_WORDS, 0, {0x17, 0x00, 0x04}, 64},
      {CommandId::CMD_GET_VALUE_TEXT, 4, {0x17, 0x01, 0x04}, 512},
      {CommandId::CMD_GET_GROUP_LIST, 1, {0x17, 0x02, 0x01}, 1960},
      {CommandId::CMD_GET_PARAM_LABEL, 29, {0x17, 0x03, 29}, 1960},
      {CommandId::CMD_GET_MEMORY_WORD, 0, {0x17, 0x04, 0x00}, 4},
  };
  for (const Row& row : rows) {
    const QueryCommand q = EncodeQuery(row.id, row.arg);
    // The command's name labels a failing row, since a failure inside the loop would not otherwise
    // say which command it was.
    EXPECT_EQ(Bytes(q), row.bytes) << Command(row.id).name;
    EXPECT_EQ(q.capacity, row.capacity) << Command(row.id).name;
  }
  // Commands without an argument ignore one.
  EXPECT_EQ(Bytes(EncodeQuery(CommandId::CMD_GET_MEMORY_WORD, 9)), (std::vector<uint8_t>{0x17, 0x04, 0x00}));
}

TEST(Commands, ControlsHaveTheirBytes) {
  // The group number 2 lands in the third byte, and bytes 03 to 07 fill the rest of the block.
  EXPECT_EQ(Bytes(EncodeSelectGroup(2)), (std::vector<uint8_t>{0x18, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
  EXPECT_EQ(Bytes(EncodeControl(CommandId::CMD_WRITE_PARAMS)),
            (std::vector<uint8_t>{0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(Bytes(EncodeControl(CommandId::CMD_RESTORE_DEFAULTS)),
            (std::vector<uint8_t>{0x18, 0x01, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(Bytes(EncodeControl(CommandId::CMD_PRINT_TEST_PAGE)),
            (std::vector<uint8_t>{0x18, 0x02, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  // The address goes low byte first.
  EXPECT_EQ(Bytes(EncodeSetMemoryAddress(0x20F)), (std::vector<uint8_t>{0x18, 0x03, 0x0F, 0x02, 0x00, 0x00, 0x0B, 0x0C}));
  // 0x12345678 fills bytes 2 to 5 as 78 56 34 12, and the block still ends with 0B 0C.
  EXPECT_EQ(Bytes(EncodeSetMemoryAddress(0x12345678)),
            (std::vector<uint8_t>{0x18, 0x03, 0x78, 0x56, 0x34, 0x12, 0x0B, 0x0C}));
}

TEST(Commands, TableIsIndexedById) {
  // Comparing addresses proves Command returns the table's own entry for each id. Lengths follow
  // the first byte: 3 for 0x17 queries and 8 otherwise.
  for (const CommandDef& def : kCommandTable) {
    EXPECT_EQ(&Command(def.id), &def);
    EXPECT_EQ(def.length, def.bytes[0] == 0x17 ? 3 : 8) << def.name;
  }
}

// Bytes written as hex, as profiles, dumps and the exchange log give them: two digits a
// byte in either case, separators only between bytes; the hex writer's form reads back.
TEST(HexBytes, ParseTakesWholeBytesAndNamesTheFault) {
  using Fault = HexParse::Fault;
  // The offending character in at is compared only for kNotHexDigit faults.
  struct Case {
    const char* text;
    Fault fault;
    char at;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"", Fault::kNone, 0, {}},
      {"17 00 04", Fault::kNone, 0, {0x17, 0x00, 0x04}},
      {"b4f2,D3a1\n\t0f", Fault::kNone, 0, {0xB4, 0xF2, 0xD3, 0xA1, 0x0F}},
      {"  B4  ", Fault::kNone, 0, {0xB4}},
      {"B4F", Fault::kSplitByte, 0, {}},
      {"B 4", Fault::kSplitByte, 0, {}},
      {"B4 G1", Fault::kNotHexDigit, 'G', {}},
      {"B4;F2", Fault::kNotHexDigit, ';', {}},
      {"0x17", Fault::kNotHexDigit, 'x', {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The stale 0xEE means a successful parse must replace what out held: the empty text has to
    // leave out empty.
    std::vector<uint8_t> out{0xEE};
    const HexParse read = ParseHexBytes(c.text, out);
    EXPECT_EQ(read.fault, c.fault);
    EXPECT_EQ(static_cast<bool>(read), c.fault == Fault::kNone);
    if (c.fault == Fault::kNotHexDigit) {
      EXPECT_EQ(read.at, c.at);
    }
    if (read) {
      EXPECT_EQ(out, c.bytes);
    }
  }
  // These values cover both nibble ends and both sides of 0x80.
  const std::vector<uint8_t> all = {0x00, 0x0F, 0x10, 0x7F, 0x80, 0xAB, 0xFF};
  std::vector<uint8_t> back;
  ASSERT_TRUE(ParseHexBytes(HexBytes(all.data(), all.size()), back));
  EXPECT_EQ(back, all);
}
