#pragma once
// The printer's command set: every command's bytes, length and reply capacity, in one table.

#include <array>
#include <cstddef>
#include <cstdint>

namespace velmo {

enum class CommandId : uint8_t {
  // Queries: 3 bytes (0x17, class, argument), sent with UsbPrinterGetCmd.
  CMD_GET_FIRMWARE_VERSION,
  CMD_GET_PARAM_LIMITS,
  CMD_GET_PARAM_VALUES,
  CMD_GET_EDS_IMAGE,
  CMD_GET_STATUS_WORDS,
  CMD_GET_VALUE_TEXT,
  CMD_GET_GROUP_LIST,
  CMD_GET_PARAM_LABEL,
  CMD_GET_MEMORY_WORD,
  // Controls: 8 bytes (0x18, class, six bytes), sent with UsbPrinterSetCmd, no reply.
  CMD_SELECT_GROUP,
  CMD_WRITE_PARAMS,
  CMD_RESTORE_DEFAULTS,
  CMD_PRINT_TEST_PAGE,
  CMD_SET_MEMORY_ADDRESS,
};

struct CommandDef {
  CommandId id;
  const char* name;
  uint8_t length;           // 3 for queries, 8 for controls
  uint8_t bytes[8];         // fixed bytes; argument bytes are filled in by the encoders
  uint32_t replyCapacity;   // queries only; 0 for controls
};

inline constexpr std::size_t kQueryLength = 3;
inline constexpr std::size_t kControlLength = 8;
inline constexpr std::size_t kTestPageBlockLength = 320;
inline constexpr uint32_t EDS_LMT_SIZE = 1536;

// The whole command set, indexed by CommandId.
extern const CommandDef kCommandTable[14];
const CommandDef& Command(CommandId id);

struct QueryCommand {
  std::array<uint8_t, kQueryLength> bytes;
  uint32_t capacity;
};
using ControlCommand = std::array<uint8_t, kControlLength>;

// Queries; `arg` is the argument byte (n of the value text or label, k of the group list).
QueryCommand EncodeQuery(CommandId id, uint8_t arg = 0);
// Controls without argument (write params, restore defaults, print test page).
ControlCommand EncodeControl(CommandId id);
ControlCommand EncodeSelectGroup(uint8_t group);
ControlCommand EncodeSetMemoryAddress(uint32_t address);

}  // namespace velmo
