/*
 * Turns printer data into the status page's texts and runs the page's two port exchanges: the
 * firmware query, which gives the frame caption and a result code, and the memory peek, whose
 * address is parsed from hex text and whose word is shown as hex. The text functions only read
 * PrinterData; the port functions signal failure through a code or an empty optional.
 */
#include "pages/status_view.h"

#include <cstdio>

#include "printerdata/readers.h"
#include "printerdata/session.h"

namespace velmo {

namespace {

std::u16string Decimal(int32_t value) {
  // Sixteen chars hold the longest 32-bit decimal, -2147483648, plus the terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return Widen(text);
}

const char16_t* Flag(int32_t word, int32_t mask, const char16_t* set, const char16_t* clear) {
  return (word & mask) ? set : clear;
}

}  // namespace

std::u16string PrintModeText(const PrinterData& data) {
  const int32_t* mode = data.Value(0);
  // A missing value 0 gives empty text, as does any mode not listed below.
  if (!mode) return {};
  switch (*mode) {
    case -1:  // not set: the printer's default mode, high density
    case 1:
      return u"高密度";
    case 2:
      return u"高速度";
    case 3:
      return u"超高速";
    default:
      return {};
  }
}

std::u16string StatusWordListText(const PrinterData& data) {
  std::u16string list;
  // Each word becomes its own line: words 5 and -2 give ":5 \r\n:-2 \r\n", and no words give empty
  // text.
  for (int32_t word : data.StatusWords) list += u":" + Decimal(word) + u" \r\n";
  return list;
}

StatusTexts DecideStatusTexts(const PrinterData& data) {
  StatusTexts texts;
  texts.printMode = PrintModeText(data);
  texts.statusWordList = StatusWordListText(data);
  // A missing status word leaves its text as StatusTexts starts it; word 0 is a bit field, so
  // flags 0x108 pick the first text for paper path and online state and the second for paper and
  // multi-part.
  if (const int32_t* temperature = data.StatusWord(4)) texts.temperature = Decimal(*temperature) + u"℃";
  if (const int32_t* voltage = data.StatusWord(3)) texts.voltage = Decimal(*voltage) + u"V";
  if (const int32_t* flags = data.StatusWord(0)) {
    texts.paperPath = Flag(*flags, 0x8, u"链式进纸", u"前侧平推进纸");
    texts.online = Flag(*flags, 0x100, u"脱机", u"联机");
    texts.paper = Flag(*flags, 0x200, u"缺纸", u"有纸");
    texts.multiPart = Flag(*flags, 0x80, u"多层", u"单层");
  }
  return texts;
}

std::u16string FirmwareCaption(const std::u16string& version) {
  return std::u16string(kFirmwareCaptionDefault) + u":" + version;
}

FirmwareResult ReadFirmwareCaption(PrinterPort& port) {
  FirmwareResult result;
  const TextResult text = ReadPrinterText(port, EncodeQuery(CommandId::CMD_GET_FIRMWARE_VERSION));
  // Codes 1 and 2 return before any text is looked at, so the caption is set only when a text came
  // back and converted.
  switch (text.port) {
    case PortStatus::kSent:
      break;
    case PortStatus::kLibraryMissing:
      result.code = 1;
      return result;
    case PortStatus::kPortNotReady:
    case PortStatus::kExportMissing:  // nothing was sent either
      result.code = 2;
      return result;
  }
  if (!text.text) {
    result.code = 3;
    return result;
  }
  result.caption = FirmwareCaption(*text.text);
  return result;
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
  // The check i + 2 < n makes sure a character follows the x: "0x1A" reads 26, while "0xg" reads
  // only the 0.
  if (i + 2 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && digit(text[i + 2]) >= 0) {
    i += 2;
  }
  // The magnitude saturates just past what a 32-bit long can hold.
  constexpr uint64_t kPastRange = uint64_t{1} << 32;
  uint64_t magnitude = 0;
  for (; i < n && digit(text[i]) >= 0; ++i) {
    magnitude = magnitude * 16 + static_cast<uint64_t>(digit(text[i]));
    // The cap stops a long digit string from overflowing 64 bits and still lands above both limits
    // tested below.
    if (magnitude > kPastRange) magnitude = kPastRange;
  }
  if (negative) {
    // "-80000000" is exactly 2^31 and gives INT32_MIN; "FFFFFFFF" is 4294967295 and saturates to
    // INT32_MAX.
    if (magnitude > uint64_t{1} << 31) return INT32_MIN;
    return static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  }
  if (magnitude > static_cast<uint64_t>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(magnitude);
}

std::u16string MemoryWordText(uint32_t word) {
  char text[16];
  // Lower-case hex with a 0x prefix: 255 gives 0xff.
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(word));
  return Widen(text);
}

std::optional<uint32_t> PeekMemoryWord(PrinterPort& port, int32_t address, uint32_t linkState) {
  // Address 0 makes no exchange; without LINK_PRESENT no address is set, but the query is still
  // sent.
  if (address == 0) return std::nullopt;
  // The printer keeps the address for the read that follows in the next transaction.
  if (linkState & LINK_PRESENT) port.Control(EncodeSetMemoryAddress(static_cast<uint32_t>(address)));
  Reply reply;
  if (port.Query(EncodeQuery(CommandId::CMD_GET_MEMORY_WORD), reply) != PortStatus::kSent) return std::nullopt;
  if (reply.bytes.size() < 4) return std::nullopt;
  const std::vector<uint8_t>& b = reply.bytes;
  // The first four reply bytes, least significant first: 78 56 34 12 gives 0x12345678, and further
  // bytes are ignored.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace velmo
