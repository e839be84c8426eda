/*
 * Turns message codes into the texts users read, and splits each reader warning into its messages.
 * PortMessages reports a failed component load on every transaction, then forwards the record, and
 * sends warnings straight to the sink.
 */
#include "core/port_messages.h"

#include "core/texts.h"
#include "printerdata/format.h"

namespace velmo {

std::u16string MessageText(const Message& message) {
  switch (message.code) {
    case MessageCode::kLibraryNotFound:
      return texts::kLibraryNotFound;
    case MessageCode::kEdsBad:
      return texts::kEdsBad;
    case MessageCode::kEdsCrc:
      return texts::kEdsCrc + Hex(message.first) + u" " + Hex(message.second);
    case MessageCode::kLimitsTooBig:
      // The claimed length is sent as a signed number, so a word of 0xFFFFFFFF shows as -1.
      return texts::kLimitsTooBig + Decimal(static_cast<int32_t>(message.first));
    case MessageCode::kWriteDone:
      return texts::kWriteDone;
    case MessageCode::kWriteFailed:
      return texts::kWriteFailed;
  }
  // This is reached only for a value outside the enum, and gives empty text.
  return {};
}

std::vector<Message> WarningMessages(const ReadWarning& warning) {
  switch (warning.code) {
    case WarningCode::kEdsCheckFailed:
      // A failed EDS check becomes two messages, the plain failure first and then both CRCs.
      return {{MessageCode::kEdsBad, 0, 0}, {MessageCode::kEdsCrc, warning.first, warning.second}};
    case WarningCode::kLimitsTooLong:
      return {{MessageCode::kLimitsTooBig, warning.first, 0}};
  }
  return {};
}

std::vector<std::u16string> WarningTexts(const ReadWarning& warning) {
  std::vector<std::u16string> shown;
  for (const Message& message : WarningMessages(warning)) shown.push_back(MessageText(message));
  return shown;
}

void PortMessages::TransactionDone(const Transaction& record) {
  // The message comes before forwarding, so the next listener sees the record, loaded or not,
  // after the user was told.
  if (!record.loaded) Show(MessageCode::kLibraryNotFound);
  if (next_) next_->TransactionDone(record);
}

void PortMessages::Show(const std::vector<ReadWarning>& warnings) {
  for (const ReadWarning& warning : warnings) {
    for (const Message& message : WarningMessages(warning)) sink_.ShowMessage(message);
  }
}

}  // namespace velmo
