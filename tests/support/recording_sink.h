#pragma once
// A message sink for tests: it keeps every message the program would have shown.

#include <string>
#include <vector>

#include "core/message_sink.h"
#include "core/port_messages.h"

class RecordingSink : public velmo::MessageSink {
 public:
  void ShowMessage(const velmo::Message& message) override { messages.push_back(velmo::MessageText(message)); }
  std::vector<std::u16string> messages;
};
