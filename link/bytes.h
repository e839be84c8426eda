#pragma once
// Numbers on the wire: the printer exchanges 32-bit words, little-endian, in its replies,
// in the memory address command and in the value block written after the write command.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

// The word at p (4 bytes, lowest first).
inline uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Puts the word at p (4 bytes, lowest first).
inline void WriteLe32(uint8_t* p, uint32_t word) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(word >> (8 * i));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t word) {
  uint8_t bytes[4];
  WriteLe32(bytes, word);
  out.insert(out.end(), bytes, bytes + 4);
}

// Bytes as two-digit upper-case hex separated by single spaces: "17 00 04". The exchange
// log and the companion tool's dumps write bytes so.
inline std::string HexBytes(const uint8_t* bytes, std::size_t count) {
  std::string out;
  out.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += "0123456789ABCDEF"[bytes[i] >> 4];
    out += "0123456789ABCDEF"[bytes[i] & 0xF];
  }
  return out;
}

// Reading bytes written as hex: two digits each (either case), with spaces, commas, tabs or
// line ends between bytes, never inside one.
struct HexParse {
  enum class Fault { kNone, kNotHexDigit, kSplitByte };
  Fault fault = Fault::kNone;
  char at = 0;  // the character that is not a hex digit (kNotHexDigit)
  explicit operator bool() const { return fault == Fault::kNone; }
};

inline HexParse ParseHexBytes(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  HexParse result;
  int pending = -1;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c == ' ' || c == ',' || c == '\n' || c == '\t') {
      if (pending >= 0) {
        result.fault = HexParse::Fault::kSplitByte;
        return result;
      }
      continue;
    } else {
      result.fault = HexParse::Fault::kNotHexDigit;
      result.at = c;
      return result;
    }
    if (pending < 0) {
      pending = digit;
    } else {
      out.push_back(static_cast<uint8_t>(pending * 16 + digit));
      pending = -1;
    }
  }
  if (pending >= 0) result.fault = HexParse::Fault::kSplitByte;
  return result;
}

}  // namespace velmo
