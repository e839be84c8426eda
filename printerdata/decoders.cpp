/*
 * Decodes raw printer replies into a checked image, parameter limits, words, a group list, text
 * and a memory word; most decoders also report how the bytes filled their records, and short
 * replies give an empty optional.
 */
#include "printerdata/decoders.h"

#include "link/bytes.h"
#include "printerdata/crc16.h"
#include "printerdata/text.h"

namespace velmo {

EdsCheck CheckEdsImage(const std::vector<uint8_t>& image) {
  const std::size_t length = image.size();
  // Under four bytes there is no stored value, so the check fails with the CRC of no bytes.
  if (length < 4) return {false, Crc16Modbus(nullptr, 0), 0};
  // The CRC covers all but the last four bytes: for a 12-byte image, bytes 0 to 7 are checked
  // against the word in bytes 8 to 11.
  const uint16_t crc = Crc16Modbus(image.data(), static_cast<uint16_t>(length - 4));
  const uint32_t stored = ReadLe32(&image[4 * (length / 4) - 4]);
  return {crc == stored, crc, stored};
}

std::optional<EdsImage> DecodeEdsImage(const std::vector<uint8_t>& reply) {
  if (reply.size() < 4) return std::nullopt;
  return EdsImage{reply, CheckEdsImage(reply)};
}

std::optional<Decoded<std::vector<ParamLimit>>> DecodeParamLimits(const Reply& reply) {
  // Each 12 bytes make one limit of three 32-bit values; a 26-byte reply gives two limits and 2
  // leftover bytes.
  if (reply.reportedLength > EDS_LMT_SIZE) return std::nullopt;
  const std::size_t count = reply.bytes.size() / 12;
  Decoded<std::vector<ParamLimit>> limits{std::vector<ParamLimit>(count),
                                          {reply.bytes.size(), count, std::nullopt, reply.bytes.size() % 12}};
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* record = &reply.bytes[12 * i];
    limits.value[i] = {static_cast<int32_t>(ReadLe32(record)), static_cast<int32_t>(ReadLe32(record + 4)),
                       static_cast<int32_t>(ReadLe32(record + 8))};
  }
  return limits;
}

Decoded<std::vector<int32_t>> DecodeWords(const std::vector<uint8_t>& reply) {
  const std::size_t count = reply.size() / 4;
  Decoded<std::vector<int32_t>> words{std::vector<int32_t>(count), {reply.size(), count, std::nullopt, reply.size() % 4}};
  for (std::size_t i = 0; i < count; ++i) words.value[i] = static_cast<int32_t>(ReadLe32(&reply[4 * i]));
  return words;
}

Decoded<std::optional<GroupListReply>> DecodeGroupList(const std::vector<uint8_t>& reply) {
  if (reply.empty()) return {};
  // The first byte is signed in the list but unsigned in the fill: 0xFF gives -1 and 255.
  GroupListReply list{static_cast<int8_t>(reply[0]), std::vector<uint8_t>(reply.begin() + 1, reply.end())};
  const ReplyFill fill{reply.size(), list.entries.size(), std::size_t{reply[0]}, 0};
  return {std::move(list), fill};
}

std::string TextBytes(const std::vector<uint8_t>& reply, uint32_t capacity) {
  // A reply that fills the whole buffer is cut one byte short, so the terminator fits.
  std::string text(reply.begin(), reply.end());
  // Capacity 0 cuts nothing; with capacity 8, a 10-byte reply keeps 7 bytes, and then everything
  // from the first zero byte on is dropped.
  if (capacity > 0 && text.size() >= capacity) text.resize(capacity - 1);
  const std::size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
  return text;
}

std::optional<std::u16string> DecodeText(const std::vector<uint8_t>& reply, uint32_t capacity) {
  const std::string text = TextBytes(reply, capacity);
  std::u16string converted;
  if (!AnsiToUtf16(text.c_str(), converted)) return std::nullopt;
  return converted;
}

std::optional<uint32_t> DecodeMemoryWord(const std::vector<uint8_t>& reply) {
  if (reply.size() < 4) return std::nullopt;
  return ReadLe32(reply.data());
}

}  // namespace velmo
