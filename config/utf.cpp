#include "config/utf.h"

#include <cstdint>

#include "printerdata/utf8.h"

namespace velmo::config {

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, out);
  }
  return out;
}

std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const std::size_t length = DecodeUtf8(text, i, cp);
    if (length == 0) cp = 0xFFFD;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += length == 0 ? 1 : length;
  }
  return out;
}

namespace {

bool Hidden(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

bool IsUtf8(const std::string& bytes) {
  uint32_t cp = 0;
  for (std::size_t i = 0, length = 0; i < bytes.size(); i += length) {
    length = DecodeUtf8(bytes, i, cp);
    if (length == 0) return false;
  }
  return true;
}

// Every byte ASCII or a GBK pair: a lead byte 0x81..0xFE and a trail byte 0x40..0xFE but 0x7F.
bool IsGbk(const std::string& bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) continue;
    if (b == 0x80 || b == 0xFF || i + 1 >= n) return false;
    const unsigned t = static_cast<unsigned char>(bytes[i + 1]);
    if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
    ++i;
  }
  return true;
}

// Each character `hidden` picks written as an escape: a control character below U+0100 (C0,
// DEL, C1) as \xXX, the way a terminal user writes the escape character (\x1b); the
// separators and the bidirectional controls as \uXXXX.
std::u16string Escaped(const std::u16string& text, bool (*hidden)(char16_t)) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    const bool byte = c < 0x100;
    if (!hidden(c)) {
      out += c;
      continue;
    }
    out += byte ? u"\\x" : u"\\u";
    for (int shift = byte ? 4 : 12; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 0xF];
  }
  return out;
}

}  // namespace

std::u16string ShownText(const std::u16string& text) { return Escaped(text, Hidden); }

std::u16string TerminalText(const std::u16string& text) {
  return Escaped(text, [](char16_t c) { return (c < 0x20 && c != u'\r' && c != u'\n') || (c >= 0x7F && c <= 0x9F); });
}

std::u16string ShownText(const std::string& utf8) { return ShownText(FromUtf8(utf8)); }

bool Utf16FileAsUtf8(const std::string& bytes, std::string& utf8) {
  const bool little = bytes.compare(0, 2, "\xFF\xFE") == 0;
  if (!little && bytes.compare(0, 2, "\xFE\xFF") != 0) return false;
  // The mark itself is no character; an odd last byte is a unit cut short (U+FFFD).
  std::u16string text;
  text.reserve((bytes.size() - 2) / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const unsigned a = static_cast<unsigned char>(bytes[i]);
    const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
  }
  if (bytes.size() % 2 != 0) text += u'\uFFFD';
  utf8 = ToUtf8(text);
  return true;
}

bool LooksLikeGbk(const std::string& bytes) { return !IsUtf8(bytes) && IsGbk(bytes); }

}  // namespace velmo::config
