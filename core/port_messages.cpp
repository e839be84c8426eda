#include "core/port_messages.h"

#include "core/texts.h"
#include "printerdata/format.h"

namespace velmo {

std::vector<std::u16string> WarningTexts(const ReadWarning& warning) {
  switch (warning.code) {
    case WarningCode::kEdsCheckFailed:
      return {texts::kEdsBad, texts::kEdsCrc + Hex(warning.first) + u" " + Hex(warning.second)};
    case WarningCode::kLimitsTooLong:
      return {texts::kLimitsTooBig + Decimal(static_cast<int32_t>(warning.first))};
  }
  return {};
}

void PortMessages::TransactionDone(const Transaction& record) {
  if (!record.loaded) sink_.ShowMessage(texts::kLibraryNotFound);
  if (next_) next_->TransactionDone(record);
}

void PortMessages::Show(const std::vector<ReadWarning>& warnings) {
  for (const ReadWarning& warning : warnings) {
    for (const std::u16string& text : WarningTexts(warning)) sink_.ShowMessage(text);
  }
}

}  // namespace velmo
