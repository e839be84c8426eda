#pragma once
// Where the program's messages to the user go: a message box with an OK button in the
// monitor, the error output in the companion tool, a recorder in tests. A message comes as
// data, its code with its numbers; the core's texts turn it into what the user reads
// (MessageText, port_messages.h), so a sink that needs to tell one message from another
// looks at its code.

#include <cstdint>

namespace velmo {

enum class MessageCode : uint8_t {
  kLibraryNotFound,  // the port component could not be loaded for a transaction
  kEdsBad,           // the EDS image failed its check; kEdsCrc follows
  kEdsCrc,           // its CRCs: first the CRC computed, second the word stored
  kLimitsTooBig,     // the limits reply claims more than its buffer: first the length claimed
  kWriteDone,        // Save's or Restore defaults' write went out; the program ends
  kWriteFailed,      // the write did not go out; the program runs on
};

struct Message {
  MessageCode code = MessageCode::kLibraryNotFound;
  uint32_t first = 0;
  uint32_t second = 0;
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // One message: in the monitor an information box with an OK button, captioned with the
  // program's name.
  virtual void ShowMessage(const Message& message) = 0;
};

}  // namespace velmo
