/*
 * Turns the loaded printer tables into the status page's texts, and runs that page's two direct
 * printer reads. DecideStatusTexts works from PrinterData alone. It builds the print mode from
 * parameter 0, a list of every status word, and the temperature, voltage and four flag texts from
 * the words that StatusWordsShown picks. ReadFirmwareCaption and PeekMemoryWord each talk to the
 * port and fold the outcome into a code or an empty optional. ParseHexAddress turns hexadecimal
 * text into the int32 address that PeekMemoryWord takes; an address of 0 means no read.
 */
#include "core/status_view.h"

#include "core/texts.h"
#include "printerdata/format.h"
#include "printerdata/readers.h"
#include "core/link_session.h"

namespace velmo {

std::u16string PrintModeText(const PrinterData& data) {
  const int32_t* mode = data.Value(0);
  // If parameter 0 is missing, or its mode is anything other than -1, 1, 2 or 3, the text is
  // empty.
  if (!mode) return {};
  switch (*mode) {
    case -1:  // not set: the printer's default mode, high density
    case 1:
      return texts::kPrintModeHighDensity;
    case 2:
      return texts::kPrintModeHighSpeed;
    case 3:
      return texts::kPrintModeSuperSpeed;
    default:
      return {};
  }
}

StatusTexts DecideStatusTexts(const PrinterData& data) {
  StatusTexts shown;
  shown.printMode = PrintModeText(data);
  for (int32_t word : data.StatusWords) {
    shown.statusWordList += texts::kStatusWordBefore + Decimal(word) + texts::kStatusWordAfter;
  }
  const ShownStatusWords words = StatusWordsShown(data);
  // A missing word leaves its text as StatusTexts holds it by default. Each flag bit picks one of
  // two texts.
  if (const int32_t* temperature = words.temperature) shown.temperature = Decimal(*temperature) + texts::kDegreesCelsius;
  if (const int32_t* voltage = words.voltage) shown.voltage = Decimal(*voltage) + texts::kVolts;
  if (const int32_t* flags = words.flags) {
    shown.paperPath = (*flags & STATUS_CHAIN_FEED) ? texts::kChainFeed : texts::kFrontFeed;
    shown.online = (*flags & STATUS_OFFLINE) ? texts::kOffline : texts::kOnline;
    shown.paper = (*flags & STATUS_PAPER_OUT) ? texts::kPaperOut : texts::kPaperPresent;
    shown.multiPart = (*flags & STATUS_MULTI_PART) ? texts::kMultiPartPaper : texts::kSinglePartPaper;
  }
  return shown;
}

// Status words 0, 3 and 4 fill the members in declaration order; DecideStatusTexts reads them as
// temperature, voltage and flags.
ShownStatusWords StatusWordsShown(const PrinterData& data) { return {data.StatusWord(0), data.StatusWord(3), data.StatusWord(4)}; }

std::u16string FirmwareCaption(const std::u16string& version) {
  return std::u16string(texts::kFirmwareCaption) + texts::kFirmwareSeparator + version;
}

FirmwareResult ReadFirmwareCaption(PrinterPort& port) {
  const TextResult text = ReadPrinterText(port, EncodeQuery(CommandId::CMD_GET_FIRMWARE_VERSION));
  const PortStatus status = text.transaction.status;
  // A port that was not ready, or lacks the export, sent nothing either.
  const bool notSent = status == PortStatus::kPortNotReady || status == PortStatus::kExportMissing;
  // The codes are: 1 for a missing library, 2 for nothing sent, 0 when a text came back, and 3 for
  // any other outcome, including a transaction that ran with no text. Only code 0 carries a
  // caption.
  const int code = status == PortStatus::kLibraryMissing ? 1 : notSent ? 2 : text.text ? 0 : 3;
  return {code, code == 0 ? std::optional(FirmwareCaption(*text.text)) : std::nullopt};
}

int32_t ParseHexAddress(const std::u16string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto blank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  while (i < n && blank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  // A 0x prefix counts only when a hexadecimal digit follows; otherwise the 0 alone is read.
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  // With "0xg" the prefix is left unread, so parsing stops at x and gives 0; "0x1F" gives 31.
  if (i + 2 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && digit(text[i + 2]) >= 0) {
    i += 2;
  }
  // The magnitude saturates just past what a 32-bit long can hold.
  constexpr uint64_t kPastRange = uint64_t{1} << 32;
  uint64_t magnitude = 0;
  for (; i < n && digit(text[i]) >= 0; ++i) {
    magnitude = magnitude * 16 + static_cast<uint64_t>(digit(text[i]));
    // Capping at 2^32 keeps long inputs from wrapping uint64 while still marking them as out of
    // range.
    if (magnitude > kPastRange) magnitude = kPastRange;
  }
  if (negative) {
    // "-80000000" is exactly 2^31 and becomes INT32_MIN through the cast below. Larger magnitudes
    // saturate, just as "100000000" becomes INT32_MAX.
    if (magnitude > uint64_t{1} << 31) return INT32_MIN;
    return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  }
  if (magnitude > static_cast<uint64_t>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(magnitude);
}

std::u16string MemoryWordText(uint32_t word) { return Hex(word); }

std::optional<uint32_t> PeekMemoryWord(PrinterPort& port, int32_t address, uint32_t linkState) {
  if (address == 0) return std::nullopt;
  // The printer keeps the address for the read that follows in the next transaction.
  if (linkState & LINK_PRESENT) port.Control(EncodeSetMemoryAddress(static_cast<uint32_t>(address)));
  const Transaction read = port.Query(EncodeQuery(CommandId::CMD_GET_MEMORY_WORD));
  // A read that did not run gives no value; only the reply of a transaction that ran is decoded.
  if (!read.Ran()) return std::nullopt;
  return DecodeMemoryWord(read.reply.bytes);
}

}  // namespace velmo
