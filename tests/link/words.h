#pragma once
// Reply bytes for the tests of the readers and decoders: words as the printer sends them.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/bytes.h"

namespace velmo {

inline std::vector<uint8_t> Le(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t w : words) AppendLe32(out, static_cast<uint32_t>(w));
  return out;
}

}  // namespace velmo
