#pragma once
// What the calling-convention test's stub component saw, read by the test through the stub's
// ConventionStubSeen export while it holds the stub loaded.

#include <cstdint>

namespace velmo::convention_stub {

struct Seen {
  int opens = 0;
  int gets = 0;
  int sets = 0;
  int writes = 0;
  int badArguments = 0;  // calls whose arguments were not what the program sends
  uint32_t setSum = 0;   // of the bytes of the last UsbPrinterSetCmd
  int setLength = 0;
  uint32_t writeSum = 0;  // of the bytes of the last PrinterWriteUsb
  int writeLength = 0;
};

inline uint32_t Sum(const unsigned char* bytes, int length) {
  uint32_t sum = 0;
  for (int i = 0; i < length; ++i) sum = sum * 31 + bytes[i];
  return sum;
}

// OpenUSBPort's whole result: its low 8 bits say "ready".
inline constexpr int kOpenResult = 0x5A01;

}  // namespace velmo::convention_stub
