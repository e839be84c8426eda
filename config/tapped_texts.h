#pragma once
// The printer's texts as the tap saw their bytes: the firmware version, each group's row
// labels and the value texts, gathered from the transactions of a load or of a page build.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/port_tap.h"
#include "printerdata/tables.h"

namespace velmo::config {

// A text reply as the tap saw it.
struct TextReply {
  std::vector<uint8_t> bytes;  // the reply, as sent
  uint32_t capacity = 0;       // the query's reply capacity
};

struct TappedTexts {
  std::optional<TextReply> firmware;
  // By group, then label number (the row): the label the printer sent while the group was selected.
  std::array<std::map<uint8_t, TextReply>, kGroupCount> labels;
  // By text number; the first reply when a text was asked more than once.
  std::map<uint8_t, TextReply> valueTexts;
};

// The texts of the transactions from `from` on, following the group selections among them.
TappedTexts CollectTexts(const std::vector<TappedTransaction>& transactions, std::size_t from);

// The reply read as the monitor reads a printer text (the core's decoder): nothing when it
// cannot be converted.
std::optional<std::u16string> Reading(const TextReply& reply);
// The bytes of the text itself, which Reading converts: cut one byte short when the reply
// fills its capacity, ended at the first zero byte.
std::string TextBytes(const TextReply& reply);

}  // namespace velmo::config
