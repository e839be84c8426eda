#pragma once
// The readers that fill the printer tables, one per query command: each runs one port
// transaction and hands the reply to its decoder (decoders.h). When the component is
// missing (message shown by the port) or the port is not ready, a reader changes nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "link/port.h"
#include "printerdata/decoders.h"
#include "printerdata/format.h"
#include "printerdata/tables.h"

namespace velmo {

// Status of the text readers: 0, or 3 when the text cannot be converted.
inline constexpr int kTextOk = 0;
inline constexpr int kTextNotConvertible = 3;

struct TextResult {
  int status = kTextOk;
  std::optional<std::u16string> text;  // present when the transaction ran and converted
  PortStatus port = PortStatus::kSent;
};

// The EDS image; a failed check warns ("eds data bad!", then both CRCs) and the image stays.
void ReadEdsImage(PrinterPort& port, PrinterData& data);
// The limits; a reply that claims more than its buffer warns and changes nothing.
void ReadParamLimits(PrinterPort& port, PrinterData& data);
void ReadParamValues(PrinterPort& port, PrinterData& data);
void ReadStatusWords(PrinterPort& port, PrinterData& data);
PortStatus SelectParamGroup(PrinterPort& port, uint8_t group);
// k = 0: parameter indices, k = 1: value-text bases, into the group selected last.
void ReadGroupList(PrinterPort& port, int k, ParamGroupTable& group);
TextResult ReadValueText(PrinterPort& port, uint8_t n);
TextResult ReadParamLabel(PrinterPort& port, uint8_t n);

// The transaction of every printer text (the text readers and the firmware version).
TextResult ReadPrinterText(PrinterPort& port, const QueryCommand& query);

}  // namespace velmo
