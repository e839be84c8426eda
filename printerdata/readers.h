#pragma once
// The readers that fill the printer tables, one per query command: each runs one port
// transaction, hands the reply to its decoder (decoders.h) and returns its outcome: the
// transaction's record (whose reply holds the printer's raw bytes), and what it found
// wrong, as data. When the component is missing or the port is not ready, a reader changes
// nothing. Nothing here shows anything: the program above decides what the user sees.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/port.h"
#include "printerdata/decoders.h"
#include "printerdata/tables.h"

namespace velmo {

// What a reader found wrong with a reply that it still took.
enum class WarningCode : uint8_t {
  kEdsCheckFailed,  // the EDS image's CRC differs from its stored word: first the CRC
                    // computed, second the word stored; the image stays
  kLimitsTooLong,   // the limits reply claims more than its buffer holds: first the length
                    // claimed; the table stays as it was
};

struct ReadWarning {
  WarningCode code = WarningCode::kEdsCheckFailed;
  uint32_t first = 0;
  uint32_t second = 0;
};

// The outcome of a table reader; the decoded table is in the printer tables.
struct ReadOutcome {
  Transaction transaction;
  std::vector<ReadWarning> warnings;  // in the order they were found
  ReplyFill fill;  // the values, the status words, the limits and the group lists: how whole the reply came
};

// Status of the text readers: 0, or 3 when the text cannot be converted.
inline constexpr int kTextOk = 0;
inline constexpr int kTextNotConvertible = 3;

// The outcome of a text reader: the transaction (its reply holds the text's raw bytes, and
// TextBytes gives the text's own), the status and the decoded text.
struct TextResult {
  Transaction transaction;
  int status = kTextOk;
  std::optional<std::u16string> text;  // present when the transaction ran and converted
};

// The EDS image; a failed check is a warning, and the image stays.
ReadOutcome ReadEdsImage(PrinterPort& port, PrinterData& data);
// The limits; a reply that claims more than its buffer is a warning and changes nothing.
ReadOutcome ReadParamLimits(PrinterPort& port, PrinterData& data);
ReadOutcome ReadParamValues(PrinterPort& port, PrinterData& data);
ReadOutcome ReadStatusWords(PrinterPort& port, PrinterData& data);
Transaction SelectParamGroup(PrinterPort& port, uint8_t group);
// k = 0: parameter indices, k = 1: value-text bases, into the group selected last.
ReadOutcome ReadGroupList(PrinterPort& port, int k, ParamGroupTable& group);
TextResult ReadValueText(PrinterPort& port, uint8_t n);
TextResult ReadParamLabel(PrinterPort& port, uint8_t n);

// The transaction of every printer text (the text readers and the firmware version).
TextResult ReadPrinterText(PrinterPort& port, const QueryCommand& query);

}  // namespace velmo
