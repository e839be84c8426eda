#include "printerdata/readers.h"

namespace velmo {

namespace {

// A table of 32-bit words: the parameters' values, or the status words. An empty reply
// keeps the table as it was: the printer said nothing new.
ReadOutcome ReadWords(PrinterPort& port, CommandId id, std::vector<int32_t>& table) {
  ReadOutcome outcome{port.Query(EncodeQuery(id)), {}, {}};
  if (!outcome.transaction.Ran()) return outcome;
  Decoded<std::vector<int32_t>> words = DecodeWords(outcome.transaction.reply.bytes);
  outcome.fill = words.fill;
  if (words.fill.bytes > 0) table = std::move(words.value);
  return outcome;
}

}  // namespace

ReadOutcome ReadEdsImage(PrinterPort& port, PrinterData& data) {
  ReadOutcome outcome{port.Query(EncodeQuery(CommandId::CMD_GET_EDS_IMAGE)), {}, {}};
  if (!outcome.transaction.Ran()) return outcome;
  // The tables keep their own copy; the record keeps the bytes as they came. A reply too
  // short for an image keeps the image as it was.
  std::optional<EdsImage> image = DecodeEdsImage(outcome.transaction.reply.bytes);
  if (!image) return outcome;
  data.EdsImage = std::move(image->bytes);
  if (!image->check.ok) outcome.warnings.push_back({WarningCode::kEdsCheckFailed, image->check.computed, image->check.stored});
  return outcome;
}

ReadOutcome ReadParamLimits(PrinterPort& port, PrinterData& data) {
  ReadOutcome outcome{port.Query(EncodeQuery(CommandId::CMD_GET_PARAM_LIMITS)), {}, {}};
  if (!outcome.transaction.Ran()) return outcome;
  std::optional<Decoded<std::vector<ParamLimit>>> limits = DecodeParamLimits(outcome.transaction.reply);
  if (!limits) {
    outcome.warnings.push_back({WarningCode::kLimitsTooLong, outcome.transaction.reply.reportedLength, 0});
    return outcome;
  }
  // A whole reply and one whose last record is cut off are taken alike; an empty one keeps
  // the table as it was.
  outcome.fill = limits->fill;
  if (limits->fill.bytes > 0) data.ParamLimits = std::move(limits->value);
  return outcome;
}

ReadOutcome ReadParamValues(PrinterPort& port, PrinterData& data) {
  return ReadWords(port, CommandId::CMD_GET_PARAM_VALUES, data.pnt_params);
}

ReadOutcome ReadStatusWords(PrinterPort& port, PrinterData& data) {
  return ReadWords(port, CommandId::CMD_GET_STATUS_WORDS, data.StatusWords);
}

Transaction SelectParamGroup(PrinterPort& port, uint8_t group) { return port.Control(EncodeSelectGroup(group)); }

ReadOutcome ReadGroupList(PrinterPort& port, int k, ParamGroupTable& group) {
  ReadOutcome outcome{port.Query(EncodeQuery(CommandId::CMD_GET_GROUP_LIST, static_cast<uint8_t>(k))), {}, {}};
  if (!outcome.transaction.Ran()) return outcome;
  Decoded<std::optional<GroupListReply>> list = DecodeGroupList(outcome.transaction.reply.bytes);
  outcome.fill = list.fill;
  // A reply without its count byte keeps the group as it was.
  if (!list.value) return outcome;
  group.count = list.value->count;
  (k == 0 ? group.paramIndex : group.textBase) = std::move(list.value->entries);
  return outcome;
}

TextResult ReadPrinterText(PrinterPort& port, const QueryCommand& query) {
  TextResult result;
  result.transaction = port.Query(query);
  if (!result.transaction.Ran()) return result;
  result.text = DecodeText(result.transaction.reply.bytes, query.capacity);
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
