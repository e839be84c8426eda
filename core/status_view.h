#pragma once
// What the status page shows, decided from the printer tables, and the memory peek.
// The page's dialog only puts these texts into its boxes.

#include <cstdint>
#include <optional>
#include <string>

#include "link/port.h"
#include "printerdata/readers.h"
#include "printerdata/tables.h"

namespace velmo {

// The texts of one status update. A box whose status word the printer never sent (fewer
// words than the page reads) gets an empty text, as does the print mode when there is no
// parameter value at all.
struct StatusTexts {
  std::u16string printMode;       // box 1020, from element 0 of pnt_params
  std::u16string statusWordList;  // box 1004, one ":%d \r\n" line per status word
  std::u16string temperature;     // box 1019, "%d℃" of word 4
  std::u16string voltage;         // box 1021, "%dV" of word 3
  // Flag bits of word 0, in the order the boxes are filled.
  std::u16string paperPath;  // box 1022, bit 0x8
  std::u16string online;     // box 1006, bit 0x100 (set: offline)
  std::u16string paper;      // box 1023, bit 0x200 (set: paper out)
  std::u16string multiPart;  // box 1024, bit 0x80
};

StatusTexts DecideStatusTexts(const PrinterData& data);

// The status words the page shows, each none when the printer sent fewer: word 0 (flag bits
// STATUS_* set as named), 3 (the head's voltage) and 4 (its temperature); so the first five.
inline constexpr std::size_t STATUS_WORDS_SHOWN = 5;
inline constexpr int32_t STATUS_CHAIN_FEED = 0x8, STATUS_OFFLINE = 0x100, STATUS_PAPER_OUT = 0x200, STATUS_MULTI_PART = 0x80;
struct ShownStatusWords { const int32_t* flags; const int32_t* voltage; const int32_t* temperature; };
ShownStatusWords StatusWordsShown(const PrinterData& data);

// Box 1020 alone: the status update shows it before it peeks and reads the status words
// (LinkSession::PeekMemory, LinkSession::ReadStatus).
std::u16string PrintModeText(const PrinterData& data);

// The firmware version caption of group box 1015: "打印机固件版本:%s".
std::u16string FirmwareCaption(const std::u16string& version);

// ShowFirmwareVersion's exchange and decision. code: 0 the caption is set, 1 the component
// is missing (its message is shown as the transaction ends), 2 the port was not ready (or lacks the export), 3 the
// text could not be converted. The caption is present only for code 0. The code is the status
// page's result of ShowFirmwareVersion, which says why the caption stayed; the load does not
// act on it (no step looks at another's outcome).
struct FirmwareResult {
  int code = 0;
  std::optional<std::u16string> caption;
};
FirmwareResult ReadFirmwareCaption(PrinterPort& port);

// The address typed into box 1016, read as a base-16 number the way the C library's wcstol
// reads it where long is 32 bits: leading blanks, an optional sign, an optional 0x or 0X,
// digits up to the first one that is not hexadecimal; beyond the 32-bit range the result
// is INT32_MAX or INT32_MIN. 0 for an empty or non-numeric text.
int32_t ParseHexAddress(const std::u16string& text);

// The memory word as box 1018 shows it: "0x%x".
std::u16string MemoryWordText(uint32_t word);

// The memory peek of one update: nothing for address 0; otherwise CMD_SET_MEMORY_ADDRESS
// (only while linkState has LINK_PRESENT), then CMD_GET_MEMORY_WORD in a transaction of its
// own. The word, little-endian, or nothing when it was not read (component missing, port
// not ready, a reply shorter than 4 bytes): box 1018 then keeps its text.
std::optional<uint32_t> PeekMemoryWord(PrinterPort& port, int32_t address, uint32_t linkState);

}  // namespace velmo
