#pragma once
// What the printer's replies mean, with no port in sight: each decoder takes the bytes one
// query brought back and puts into the tables (or gives) what they stand for. The readers
// (readers.h) run the transactions that feed them. The bytes are the printer's, so every
// decoder takes any length, empty and odd included.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/port.h"
#include "printerdata/tables.h"

namespace velmo {

// How much of what its decoder reads a reply held, as the decoder measured it: for a
// caller that relies on a reply whole. A reply is empty when no byte came; it falls short
// when it holds fewer entries than it announces; its last item is cut off when bytes
// remain after its whole items (they are ignored).
struct ReplyFill {
  std::size_t bytes = 0;                 // the bytes received; 0 also when nothing ran
  std::size_t items = 0;                 // the whole items decoded: words, or a list's entries
  std::optional<std::size_t> announced;  // a list: the entries its count byte announces (unsigned)
  std::size_t cutOff = 0;                // the bytes of an item cut off at the end
};

// The EDS check: the CRC-16/MODBUS of the first L - 4 bytes against the last whole 32-bit
// word of the image (the two overlap when L is not a multiple of 4). An image of fewer
// than 4 bytes holds no word: its check fails, with the CRC of no bytes and a stored 0.
struct EdsCheck {
  bool ok;
  uint32_t computed;
  uint32_t stored;
};
EdsCheck CheckEdsImage(const std::vector<uint8_t>& image);

// What a decoder made of a reply: what it decoded, and how whole the reply came. A decoder
// keeps nothing: whether an empty reply leaves a table as it was is its caller's choice.
template <typename T>
struct Decoded {
  T value{};
  ReplyFill fill;
};

// The EDS image as it came, when it has at least 4 bytes (its check only warns), with its
// check; nothing from a shorter reply.
struct EdsImage {
  std::vector<uint8_t> bytes;
  EdsCheck check;
};
std::optional<EdsImage> DecodeEdsImage(const std::vector<uint8_t>& reply);

// The limits: one 12-byte record (maximum, minimum, default) per parameter, a partial
// record at the end cut off (`fill.cutOff` its bytes). Nothing from a reply that claims
// more than EDS_LMT_SIZE bytes (the caller warns).
std::optional<Decoded<std::vector<ParamLimit>>> DecodeParamLimits(const Reply& reply);

// Values or status words: one 32-bit word per 4 bytes, trailing bytes cut off.
Decoded<std::vector<int32_t>> DecodeWords(const std::vector<uint8_t>& reply);

// A group list (0: parameter indices, 1: value-text bases): byte 0 the group's count
// (signed), then one byte per row; the count announces that many entries, read unsigned.
// Nothing from a reply without its count byte.
struct GroupListReply {
  int32_t count = 0;
  std::vector<uint8_t> entries;
};
Decoded<std::optional<GroupListReply>> DecodeGroupList(const std::vector<uint8_t>& reply);

// The bytes of a printer text itself: the reply cut one byte short when it fills the
// query's capacity (so its terminator fits), ended at the first zero byte.
std::string TextBytes(const std::vector<uint8_t>& reply, uint32_t capacity);

// A printer text: its TextBytes converted from the ANSI code page. Nothing when they cannot
// be converted.
std::optional<std::u16string> DecodeText(const std::vector<uint8_t>& reply, uint32_t capacity);

// The memory word: the first 4 bytes; nothing from a reply shorter than that.
std::optional<uint32_t> DecodeMemoryWord(const std::vector<uint8_t>& reply);

}  // namespace velmo
