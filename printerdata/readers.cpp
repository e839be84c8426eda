#include "printerdata/readers.h"

#include <cstdio>

#include "printerdata/crc16.h"
#include "printerdata/text.h"

namespace velmo {

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

static int32_t ReadInt32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

EdsCheck CheckEdsImage(const std::vector<uint8_t>& image) {
  const std::size_t length = image.size();
  const uint16_t crc = Crc16Modbus(image.data(), static_cast<uint16_t>(length - 4));
  const uint32_t stored = static_cast<uint32_t>(ReadInt32(&image[4 * (length / 4) - 4]));
  return {crc == stored, crc, stored};
}

void ReadEdsImage(PrinterPort& port, PrinterData& data) {
  Reply reply;
  if (port.Query(EncodeQuery(CommandId::CMD_GET_EDS_IMAGE), reply) != PortStatus::kSent) return;
  if (reply.bytes.size() < 4) return;
  data.EdsImage = std::move(reply.bytes);
  const EdsCheck check = CheckEdsImage(data.EdsImage);
  if (check.ok) return;
  // The check only warns: the image stays and the load goes on.
  port.sink().ShowMessage(u"eds data bad!");
  char text[64];
  std::snprintf(text, sizeof text, "cr:0x%x 0x%x", check.computed, check.stored);
  port.sink().ShowMessage(Widen(text));
}

void ReadParamLimits(PrinterPort& port, PrinterData& data) {
  Reply reply;
  if (port.Query(EncodeQuery(CommandId::CMD_GET_PARAM_LIMITS), reply) != PortStatus::kSent) return;
  if (reply.reportedLength > EDS_LMT_SIZE) {
    char text[64];
    std::snprintf(text, sizeof text, "Error too big! EDS_LMT_SIZE:%d", static_cast<int>(reply.reportedLength));
    port.sink().ShowMessage(Widen(text));
    return;
  }
  if (reply.bytes.empty()) return;  // nothing received: the table keeps what it had
  const std::size_t count = reply.bytes.size() / 12;
  std::vector<ParamLimit> limits(count);
  for (std::size_t i = 0; i < count; ++i) {
    const uint8_t* record = &reply.bytes[12 * i];
    limits[i] = {ReadInt32(record), ReadInt32(record + 4), ReadInt32(record + 8)};
  }
  data.ParamLimits = std::move(limits);
}

static void ReadWords(PrinterPort& port, CommandId id, std::vector<int32_t>& table) {
  Reply reply;
  if (port.Query(EncodeQuery(id), reply) != PortStatus::kSent) return;
  if (reply.bytes.empty()) return;  // nothing received: the table keeps what it had
  const std::size_t count = reply.bytes.size() / 4;
  std::vector<int32_t> words(count);
  for (std::size_t i = 0; i < count; ++i) words[i] = ReadInt32(&reply.bytes[4 * i]);
  table = std::move(words);
}

void ReadParamValues(PrinterPort& port, PrinterData& data) {
  ReadWords(port, CommandId::CMD_GET_PARAM_VALUES, data.pnt_params);
}

void ReadStatusWords(PrinterPort& port, PrinterData& data) {
  ReadWords(port, CommandId::CMD_GET_STATUS_WORDS, data.StatusWords);
}

PortStatus SelectParamGroup(PrinterPort& port, uint8_t group) {
  return port.Control(EncodeSelectGroup(group));
}

void ReadGroupList(PrinterPort& port, int k, ParamGroupTable& group) {
  Reply reply;
  if (port.Query(EncodeQuery(CommandId::CMD_GET_GROUP_LIST, static_cast<uint8_t>(k)), reply) !=
      PortStatus::kSent) {
    return;
  }
  // An empty reply carries no count byte: the group stays as it was.
  if (reply.bytes.empty()) return;
  group.count = static_cast<int8_t>(reply.bytes[0]);
  std::vector<uint8_t> entries(reply.bytes.begin() + 1, reply.bytes.end());
  (k == 0 ? group.paramIndex : group.textBase) = std::move(entries);
}

TextResult ReadPrinterText(PrinterPort& port, const QueryCommand& query) {
  TextResult result;
  Reply reply;
  result.port = port.Query(query, reply);
  if (result.port != PortStatus::kSent) return result;
  // A reply that fills the whole buffer is cut one byte short, so the terminator fits.
  std::string text(reply.bytes.begin(), reply.bytes.end());
  if (query.capacity > 0 && text.size() >= query.capacity) text.resize(query.capacity - 1);
  std::u16string converted;
  if (!AnsiToUtf16(text.c_str(), converted)) {
    result.status = kTextNotConvertible;
    return result;
  }
  result.text = std::move(converted);
  return result;
}

TextResult ReadValueText(PrinterPort& port, uint8_t n) {
  return ReadPrinterText(port, EncodeQuery(CommandId::CMD_GET_VALUE_TEXT, n));
}

TextResult ReadParamLabel(PrinterPort& port, uint8_t n) {
  return ReadPrinterText(port, EncodeQuery(CommandId::CMD_GET_PARAM_LABEL, n));
}

}  // namespace velmo
