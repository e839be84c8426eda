#include "printerdata/readers.h"

#include "core/texts.h"

namespace velmo {

namespace {

// A table of 32-bit words: the parameters' values, or the status words.
void ReadWords(PrinterPort& port, CommandId id, std::vector<int32_t>& table) {
  Reply reply;
  if (port.Query(EncodeQuery(id), reply) != PortStatus::kSent) return;
  DecodeWords(reply.bytes, table);
}

}  // namespace

void ReadEdsImage(PrinterPort& port, PrinterData& data) {
  Reply reply;
  if (port.Query(EncodeQuery(CommandId::CMD_GET_EDS_IMAGE), reply) != PortStatus::kSent) return;
  const std::optional<EdsCheck> check = DecodeEdsImage(std::move(reply.bytes), data);
  if (!check || check->ok) return;
  // The check only warns: the image stays and the load goes on.
  port.sink().ShowMessage(texts::kEdsBad);
  port.sink().ShowMessage(texts::kEdsCrc + Hex(check->computed) + u" " + Hex(check->stored));
}

void ReadParamLimits(PrinterPort& port, PrinterData& data) {
  Reply reply;
  if (port.Query(EncodeQuery(CommandId::CMD_GET_PARAM_LIMITS), reply) != PortStatus::kSent) return;
  if (!DecodeParamLimits(reply, data)) {
    // The length as the printer claimed it, read as the signed number it is sent as.
    port.sink().ShowMessage(texts::kLimitsTooBig + Decimal(static_cast<int32_t>(reply.reportedLength)));
  }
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
  DecodeGroupList(reply.bytes, k, group);
}

TextResult ReadPrinterText(PrinterPort& port, const QueryCommand& query) {
  TextResult result;
  Reply reply;
  result.port = port.Query(query, reply);
  if (result.port != PortStatus::kSent) return result;
  result.text = DecodeText(reply.bytes, query.capacity);
  if (!result.text) result.status = kTextNotConvertible;
  return result;
}

TextResult ReadValueText(PrinterPort& port, uint8_t n) {
  return ReadPrinterText(port, EncodeQuery(CommandId::CMD_GET_VALUE_TEXT, n));
}

TextResult ReadParamLabel(PrinterPort& port, uint8_t n) {
  return ReadPrinterText(port, EncodeQuery(CommandId::CMD_GET_PARAM_LABEL, n));
}

}  // namespace velmo
