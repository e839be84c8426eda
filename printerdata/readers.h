#pragma once
// The readers that fill the printer tables, one per query command, each one port
// transaction. When the component is missing (message shown by the port) or the port is
// not ready, a reader changes nothing.

#include <cstdint>
#include <optional>
#include <string>

#include "link/port.h"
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

void ReadEdsImage(PrinterPort& port, PrinterData& data);
void ReadParamLimits(PrinterPort& port, PrinterData& data);
void ReadParamValues(PrinterPort& port, PrinterData& data);
void ReadStatusWords(PrinterPort& port, PrinterData& data);
PortStatus SelectParamGroup(PrinterPort& port, uint8_t group);
// k = 0: parameter indices, k = 1: value-text bases, into the group selected last.
void ReadGroupList(PrinterPort& port, int k, ParamGroupTable& group);
TextResult ReadValueText(PrinterPort& port, uint8_t n);
TextResult ReadParamLabel(PrinterPort& port, uint8_t n);

// The text steps shared by the text readers and the firmware version: terminate the
// reply (cut at capacity - 1 bytes when it fills the buffer), end it at the first zero
// byte and convert it from the ANSI code page.
TextResult ReadPrinterText(PrinterPort& port, const QueryCommand& query);

// The EDS check: CRC over the first L - 4 bytes against the last whole 32-bit word.
struct EdsCheck {
  bool ok;
  uint32_t computed;
  uint32_t stored;
};
EdsCheck CheckEdsImage(const std::vector<uint8_t>& image);

// An ASCII text as UTF-16 (the program's fixed English messages).
std::u16string Widen(const std::string& ascii);

}  // namespace velmo
