#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"

using namespace velmo;

namespace {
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
    EXPECT_EQ(Bytes(q), row.bytes) << Command(row.id).name;
    EXPECT_EQ(q.capacity, row.capacity) << Command(row.id).name;
  }
  // Commands without an argument ignore one.
  EXPECT_EQ(Bytes(EncodeQuery(CommandId::CMD_GET_MEMORY_WORD, 9)), (std::vector<uint8_t>{0x17, 0x04, 0x00}));
}

TEST(Commands, ControlsHaveTheirBytes) {
  EXPECT_EQ(Bytes(EncodeSelectGroup(2)), (std::vector<uint8_t>{0x18, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}));
  EXPECT_EQ(Bytes(EncodeControl(CommandId::CMD_WRITE_PARAMS)),
            (std::vector<uint8_t>{0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(Bytes(EncodeControl(CommandId::CMD_RESTORE_DEFAULTS)),
            (std::vector<uint8_t>{0x18, 0x01, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(Bytes(EncodeControl(CommandId::CMD_PRINT_TEST_PAGE)),
            (std::vector<uint8_t>{0x18, 0x02, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  // The address goes low byte first.
  EXPECT_EQ(Bytes(EncodeSetMemoryAddress(0x20F)), (std::vector<uint8_t>{0x18, 0x03, 0x0F, 0x02, 0x00, 0x00, 0x0B, 0x0C}));
  EXPECT_EQ(Bytes(EncodeSetMemoryAddress(0x12345678)),
            (std::vector<uint8_t>{0x18, 0x03, 0x78, 0x56, 0x34, 0x12, 0x0B, 0x0C}));
}

TEST(Commands, TableIsIndexedById) {
  for (const CommandDef& def : kCommandTable) {
    EXPECT_EQ(&Command(def.id), &def);
    EXPECT_EQ(def.length, def.bytes[0] == 0x17 ? 3 : 8) << def.name;
  }
}
