#include "printerdata/decoders.h"

#include "link/bytes.h"
#include "printerdata/crc16.h"
#include "printerdata/text.h"

namespace velmo {

EdsCheck CheckEdsImage(const std::vector<uint8_t>& image) {
  const std::size_t length = image.size();
  if (length < 4) return {false, Crc16Modbus(nullptr, 0), 0};
  const uint16_t crc = Crc16Modbus(image.data(), static_cast<uint16_t>(length - 4));
  const uint32_t stored = ReadLe32(&image[4 * (length / 4) - 4]);
  return {crc == stored, crc, stored};
}

std::optional<EdsCheck> DecodeEdsImage(std::vector<uint8_t> reply, PrinterData& data) {
  if (reply.size() < 4) return std::nullopt;
  data.EdsImage = std::move(reply);
  return CheckEdsImage(data.EdsImage);
}

bool DecodeParamLimits(const Reply& reply, PrinterData& data) {
  if (reply.reportedLength > EDS_LMT_SIZE) return false;
  if (reply.bytes.empty()) return true;  // nothing received: the table keeps what it had
  const std::size_t count = reply.bytes.size() / 12;
  std::vector<ParamLimit> limits(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* record = &reply.bytes[12 * i];
    limits[i] = {static_cast<int32_t>(ReadLe32(record)), static_cast<int32_t>(ReadLe32(record + 4)),
                 static_cast<int32_t>(ReadLe32(record + 8))};
  }
  data.ParamLimits = std::move(limits);
  return true;
}

ReplyFill DecodeWords(const std::vector<uint8_t>& reply, std::vector<int32_t>& table) {
  const std::size_t count = reply.size() / 4;
  const ReplyFill fill{reply.size(), count, std::nullopt, reply.size() % 4};
  if (reply.empty()) return fill;  // nothing received: the table keeps what it had
  std::vector<int32_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = static_cast<int32_t>(ReadLe32(&reply[4 * i]));
  table = std::move(words);
  return fill;
}

ReplyFill DecodeGroupList(const std::vector<uint8_t>& reply, int k, ParamGroupTable& group) {
  // An empty reply carries no count byte: the group stays as it was.
  if (reply.empty()) return {};
  group.count = static_cast<int8_t>(reply[0]);
  std::vector<uint8_t> entries(reply.begin() + 1, reply.end());
  const ReplyFill fill{reply.size(), entries.size(), std::size_t{reply[0]}, 0};
  (k == 0 ? group.paramIndex : group.textBase) = std::move(entries);
  return fill;
}

std::string TextBytes(const std::vector<uint8_t>& reply, uint32_t capacity) {
  // A reply that fills the whole buffer is cut one byte short, so the terminator fits.
  std::string text(reply.begin(), reply.end());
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
