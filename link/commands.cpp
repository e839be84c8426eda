/*
 * Turns a command id into the bytes sent to the printer. Every encoder first looks the id up in
 * the one table, then copies its fixed bytes and lays any argument over them: an argument byte for
 * queries and group selection, a little-endian word for the memory address.
 */
#include "link/commands.h"

#include <cassert>

#include "link/bytes.h"

namespace velmo {

// Rows must stay in CommandId order, since Command indexes the table by the id's numeric value.
const CommandDef kCommandTable[14] = {
    {CommandId::CMD_GET_FIRMWARE_VERSION, "CMD_GET_FIRMWARE_VERSION", 3, {0x17, 0x00, 0x00}, 512},
    {CommandId::CMD_GET_PARAM_LIMITS, "CMD_GET_PARAM_LIMITS", 3, {0x17, 0x00, 0x01}, EDS_LMT_SIZE},
    {CommandId::CMD_GET_PARAM_VALUES, "CMD_GET_PARAM_VALUES", 3, {0x17, 0x00, 0x02}, 960},
    {CommandId::CMD_GET_EDS_IMAGE, "CMD_GET_EDS_IMAGE", 3, {0x17, 0x00, 0x03}, 960},
    {CommandId::CMD_GET_STATUS_WORDS, "CMD_GET_STATUS_WORDS", 3, {0x17, 0x00, 0x04}, 64},
    {CommandId::CMD_GET_VALUE_TEXT, "CMD_GET_VALUE_TEXT", 3, {0x17, 0x01, 0x00}, 512},
    {CommandId::CMD_GET_GROUP_LIST, "CMD_GET_GROUP_LIST", 3, {0x17, 0x02, 0x00}, 1960},
    {CommandId::CMD_GET_PARAM_LABEL, "CMD_GET_PARAM_LABEL", 3, {0x17, 0x03, 0x00}, 1960},
    {CommandId::CMD_GET_MEMORY_WORD, "CMD_GET_MEMORY_WORD", 3, {0x17, 0x04, 0x00}, 4},
    {CommandId::CMD_SELECT_GROUP, "CMD_SELECT_GROUP", 8, {0x18, 0x00, 0x00, 0x03, 0x04, 0x05, 0x06, 0x07}, 0},
    {CommandId::CMD_WRITE_PARAMS, "CMD_WRITE_PARAMS", 8, {0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C}, 0},
    {CommandId::CMD_RESTORE_DEFAULTS, "CMD_RESTORE_DEFAULTS", 8, {0x18, 0x01, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C}, 0},
    {CommandId::CMD_PRINT_TEST_PAGE, "CMD_PRINT_TEST_PAGE", 8, {0x18, 0x02, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C}, 0},
    {CommandId::CMD_SET_MEMORY_ADDRESS, "CMD_SET_MEMORY_ADDRESS", 8, {0x18, 0x03, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x0C}, 0},
};

const CommandDef& Command(CommandId id) {
  const CommandDef& def = kCommandTable[static_cast<std::size_t>(id)];
  // Catches a table row out of enum order, in builds where assert is active.
  assert(def.id == id);
  return def;
}

QueryCommand EncodeQuery(CommandId id, uint8_t arg) {
  const CommandDef& def = Command(id);
  assert(def.length == kQueryLength);
  // The reply capacity travels with the bytes so the caller knows how large a reply to expect.
  QueryCommand q{{def.bytes[0], def.bytes[1], def.bytes[2]}, def.replyCapacity};
  // The commands that take an argument carry it in their last byte.
  if (id == CommandId::CMD_GET_VALUE_TEXT || id == CommandId::CMD_GET_GROUP_LIST ||
      id == CommandId::CMD_GET_PARAM_LABEL) {
    // Other queries ignore arg and keep their fixed third byte, so CMD_GET_STATUS_WORDS always
    // stays 17 00 04.
    q.bytes[2] = arg;
  }
  return q;
}

ControlCommand EncodeControl(CommandId id) {
  const CommandDef& def = Command(id);
  assert(def.length == kControlLength);
  ControlCommand c{};
  for (std::size_t i = 0; i < kControlLength; ++i) c[i] = def.bytes[i];
  return c;
}

ControlCommand EncodeSelectGroup(uint8_t group) {
  ControlCommand c = EncodeControl(CommandId::CMD_SELECT_GROUP);
  c[2] = group;
  return c;
}

ControlCommand EncodeSetMemoryAddress(uint32_t address) {
  ControlCommand c = EncodeControl(CommandId::CMD_SET_MEMORY_ADDRESS);
  // Fills bytes 2 to 5 and keeps 0B 0C: address 0x12345678 becomes 18 03 78 56 34 12 0B 0C.
  WriteLe32(&c[2], address);
  return c;
}

}  // namespace velmo
