/*
 * Decodes and encodes one UTF-8 sequence at a time: decoding checks the lead byte, each
 * continuation byte and the resulting code point.
 */
#include "printerdata/utf8.h"

namespace velmo {

std::size_t DecodeUtf8(const std::string& text, std::size_t pos, uint32_t& codePoint) {
  const std::size_t n = text.size();
  // A byte past the end reads as 0, which fails the continuation test, so a cut-off sequence
  // returns 0 without indexing outside the text.
  const auto at = [&](std::size_t i) -> uint32_t { return pos + i < n ? static_cast<unsigned char>(text[pos + i]) : 0u; };
  const auto cont = [&](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
  if (pos >= n) return 0;
  const uint32_t b0 = at(0);
  if (b0 < 0x80) {
    codePoint = b0;
    return 1;
  }
  std::size_t length = 0;
  uint32_t cp = 0;
  // C0 and C1 are left out because they could only start overlong two-byte forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (!cont(i)) return 0;
    cp = (cp << 6) | (at(i) & 0x3F);
  }
  // The shortest form only, no surrogates, nothing past U+10FFFF.
  const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  // E0 80 80 decodes to 0, below 0x800, so it is refused as overlong; F4 90 80 80 decodes to
  // 0x110000, past the limit.
  if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
  codePoint = cp;
  return length;
}

void AppendUtf8(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // For code points up to U+10FFFF, shifting by 18 leaves at most 4, so the lead byte stays
    // within F0..F4.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace velmo
