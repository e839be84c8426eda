#pragma once
// The four exports of the USB port component VelmoDotPrinterUSBPort.dll, as the program
// calls them. On 32-bit x86 Windows they use the stdcall convention; this is the one
// place that says so.

#include <cstdint>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define VELMO_PORT_CALL __stdcall
#else
#define VELMO_PORT_CALL
#endif

extern "C" {
// Low 8 bits of the result: 1 = printer present and port ready.
typedef int(VELMO_PORT_CALL* OpenUSBPortFn)(void);
// Sends a 3-byte query; the reply goes into `reply` (at most `capacity` bytes) and its
// byte count into *replyLength, which the caller presets to 0.
typedef int(VELMO_PORT_CALL* UsbPrinterGetCmdFn)(const unsigned char* command, int length,
                                                  unsigned char* reply, int capacity,
                                                  unsigned int* replyLength);
// Sends a control command (8 bytes, or the 320-byte test-page block).
typedef int(VELMO_PORT_CALL* UsbPrinterSetCmdFn)(const unsigned char* command, int length);
// Sends raw data: the value array that follows the write command.
typedef int(VELMO_PORT_CALL* PrinterWriteUsbFn)(const unsigned char* data, int length);
}

namespace velmo {
inline constexpr const char* kOpenUSBPort = "OpenUSBPort";
inline constexpr const char* kUsbPrinterGetCmd = "UsbPrinterGetCmd";
inline constexpr const char* kUsbPrinterSetCmd = "UsbPrinterSetCmd";
inline constexpr const char* kPrinterWriteUsb = "PrinterWriteUsb";
}  // namespace velmo
