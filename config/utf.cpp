#include "config/utf.h"

#include <cstdint>


namespace velmo::config {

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
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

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
  const std::size_t n = text.size();
  const auto at = [&](std::size_t i) -> uint32_t { return i < n ? static_cast<unsigned char>(text[i]) : 0u; };
  const auto cont = [&](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < n;) {
    const uint32_t b0 = at(i);
    uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF && cont(i + 1)) {
      cp = ((b0 & 0x1F) << 6) | (at(i + 1) & 0x3F);
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
      cp = ((b0 & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
      len = 3;
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if (b0 >= 0xF0 && b0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      cp = ((b0 & 0x07) << 18) | ((at(i + 1) & 0x3F) << 12) | ((at(i + 2) & 0x3F) << 6) | (at(i + 3) & 0x3F);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

namespace {

bool Hidden(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

bool IsUtf8(const std::string& bytes) {
  const std::size_t n = bytes.size();
  const auto at = [&](std::size_t i) -> unsigned { return i < n ? static_cast<unsigned char>(bytes[i]) : 0u; };
  const auto cont = [&](std::size_t i) { return (at(i) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < n;) {
    const unsigned b0 = at(i);
    std::size_t len = 0;
    if (b0 < 0x80) len = 1;
    else if (b0 >= 0xC2 && b0 <= 0xDF) len = cont(i + 1) ? 2 : 0;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
      const unsigned b1 = at(i + 1);
      const bool bad = (b0 == 0xE0 && b1 < 0xA0) || (b0 == 0xED && b1 > 0x9F);
      len = !bad && cont(i + 1) && cont(i + 2) ? 3 : 0;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      const unsigned b1 = at(i + 1);
      const bool bad = (b0 == 0xF0 && b1 < 0x90) || (b0 == 0xF4 && b1 > 0x8F);
      len = !bad && cont(i + 1) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    if (len == 0) return false;
    i += len;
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

// A control character below U+0100 (C0, DEL, C1) as \xXX, the way a terminal user writes
// the escape character (\x1b); the separators and the bidirectional controls as \uXXXX.
void AppendEscape(char16_t c, std::u16string& out) {
  static const char16_t kDigits[] = u"0123456789abcdef";
  const bool byte = c < 0x100;
  out += byte ? u"\\x" : u"\\u";
  for (int shift = byte ? 4 : 12; shift >= 0; shift -= 4) out += kDigits[(c >> shift) & 0xF];
}

}  // namespace

std::u16string ShownText(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (Hidden(c)) {
      AppendEscape(c, out);
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string TerminalText(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if ((c < 0x20 && c != u'\r' && c != u'\n') || (c >= 0x7F && c <= 0x9F)) {
      AppendEscape(c, out);
    } else {
      out += c;
    }
  }
  return out;
}

std::string ShownText(const std::string& utf8) { return ToUtf8(ShownText(FromUtf8(utf8))); }

bool Utf16FileAsUtf8(const std::string& bytes, std::string& utf8) {
  const bool little = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                      static_cast<unsigned char>(bytes[1]) == 0xFE;
  const bool big = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                   static_cast<unsigned char>(bytes[1]) == 0xFF;
  if (!little && !big) return false;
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
