#pragma once
// A message sink for tests: it keeps every message the program would have shown.

#include <string>
#include <vector>

#include "core/message_sink.h"

class RecordingSink : public velmo::MessageSink {
 public:
  void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
  std::vector<std::u16string> messages;
};
