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

}  // namespace velmo
