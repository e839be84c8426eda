#include "printerdata/readers.h"

namespace velmo {

namespace {

// A table of 32-bit words: the parameters' values, or the status words.
ReadOutcome ReadWords(PrinterPort& port, CommandId id, std::vector<int32_t>& table) {
  ReadOutcome outcome{port.Query(EncodeQuery(id)), {}, {}};
  if (outcome.transaction.Ran()) outcome.fill = DecodeWords(outcome.transaction.reply.bytes, table);
  return outcome;
}

}  // namespace

ReadOutcome ReadEdsImage(PrinterPort& port, PrinterData& data) {
  ReadOutcome outcome{port.Query(EncodeQuery(CommandId::CMD_GET_EDS_IMAGE)), {}, {}};
  if (!outcome.transaction.Ran()) return outcome;
  // The tables keep their own copy; the record keeps the bytes as they came.
  const std::optional<EdsCheck> check = DecodeEdsImage(outcome.transaction.reply.bytes, data);
  if (check && !check->ok) outcome.warnings.push_back({WarningCode::kEdsCheckFailed, check->computed, check->stored});
  return outcome;
}

ReadOutcome ReadParamLimits(PrinterPort& port, PrinterData& data) {
  ReadOutcome outcome{port.Query(EncodeQuery(CommandId::CMD_GET_PARAM_LIMITS)), {}, {}};
  if (!outcome.transaction.Ran()) return outcome;
  if (!DecodeParamLimits(outcome.transaction.reply, data)) {
    outcome.warnings.push_back({WarningCode::kLimitsTooLong, outcome.transaction.reply.reportedLength, 0});
  }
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
  if (outcome.transaction.Ran()) outcome.fill = DecodeGroupList(outcome.transaction.reply.bytes, k, group);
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
