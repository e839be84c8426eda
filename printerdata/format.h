#pragma once
// The number formats of the program's texts and of the Save log, each written once.

#include <cstdint>
#include <string>

namespace velmo {

// An ASCII text as UTF-16 (the program's fixed English messages and number formats).
std::u16string Widen(const std::string& ascii);

// A number in decimal, with a minus sign when negative: "-5", "12840".
std::u16string Decimal(int64_t value);

// A word in lower-case hexadecimal after "0x", without leading zeros: "0x2ba1", "0x0".
std::u16string Hex(uint32_t value);

}  // namespace velmo
