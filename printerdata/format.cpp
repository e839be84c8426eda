/*
 * Formats numbers with snprintf into a small char buffer, then widens the ASCII result to UTF-16
 * byte by byte.
 */
#include "printerdata/format.h"

#include <cstdio>

namespace velmo {

std::u16string Widen(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string Decimal(int64_t value) {
  // 24 chars fit the longest 64-bit decimal, 20 characters with its minus sign, plus the
  // terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return Widen(text);
}

std::u16string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return Widen(text);
}

}  // namespace velmo
