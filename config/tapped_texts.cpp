/*
 * Rebuilds the texts a printer sent from the recorded transactions, starting at index `from`.
 * Select-group set commands track the current group. Each get command of query length is matched
 * against the encoded firmware, value-text and label queries built from its third byte, and its
 * reply is filed under that number.
 */
#include "config/tapped_texts.h"

#include <algorithm>

#include "link/commands.h"
#include "printerdata/decoders.h"

namespace velmo::config {

TappedTexts CollectTexts(const std::vector<TappedTransaction>& transactions, std::size_t from) {
  TappedTexts texts;
  // The value stays -1 until a select command is seen, and the selection carries across
  // transactions.
  int selected = -1;
  for (std::size_t t = from; t < transactions.size(); ++t) {
    for (const TappedCall& call : transactions[t].calls) {
      const std::vector<uint8_t>& b = call.bytes;
      if (call.call == TappedCall::Export::kSetCmd) {
        const ControlCommand select = EncodeSelectGroup(b.size() > 2 ? b[2] : 0);
        // Only a command equal byte for byte to the select command re-encoded from its third byte
        // counts.
        if (b.size() == select.size() && std::equal(b.begin(), b.end(), select.begin())) selected = b[2];
        continue;
      }
      if (call.call != TappedCall::Export::kGetCmd || b.size() != kQueryLength) continue;
      const TextReply reply{call.reply, call.capacity};
      const uint8_t n = b[2];
      const auto is = [&](CommandId id) {
        const QueryCommand query = EncodeQuery(id, n);
        return std::equal(b.begin(), b.end(), query.bytes.begin());
      };
      if (is(CommandId::CMD_GET_FIRMWARE_VERSION)) {
        // Only the first firmware reply is kept.
        if (!texts.firmware) texts.firmware = reply;
      } else if (is(CommandId::CMD_GET_VALUE_TEXT)) {
        texts.valueTexts.emplace(n, reply);
      } else if (is(CommandId::CMD_GET_PARAM_LABEL) && selected >= 0 && selected < kGroupCount) {
        texts.labels[selected].emplace(n, reply);
      }
    }
  }
  return texts;
}

std::optional<std::u16string> Reading(const TextReply& reply) { return DecodeText(reply.bytes, reply.capacity); }

std::string TextBytes(const TextReply& reply) { return velmo::TextBytes(reply.bytes, reply.capacity); }

}  // namespace velmo::config
