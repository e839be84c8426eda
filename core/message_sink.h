#pragma once
// Where the program's messages to the user go: a message box with an OK button in the
// monitor, the error output in the companion tool, a recorder in tests.

#include <string>

namespace velmo {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // An information box with an OK button, captioned with the program's name.
  virtual void ShowMessage(const std::u16string& text) = 0;
};

}  // namespace velmo
