#pragma once
#include <cstdint>

namespace velmo {
// CRC-16/MODBUS: register starts at 0xFFFF, reflected polynomial 0xA001, no final XOR.
// Computed a byte at a time with the two published 256-entry tables.
uint16_t Crc16Modbus(const uint8_t* data, uint16_t length);
}  // namespace velmo
