#pragma once
// The four exports of the USB port component VelmoDotPrinterUSBPort.dll, and the one way the
// program calls them.
//
// The component names no calling convention. On x64 there is one. On 32-bit x86 Windows a
// component may be built with stdcall (the export takes its arguments off the stack) or with
// cdecl (the caller does), both exported under the bare names, and the program cannot tell
// which from outside. So the program never calls an export through a typed pointer: it calls
// each through the Call functions below. On 32-bit x86 Windows they go through a small thunk
// (link/port_call.cpp) that keeps the stack pointer in a callee-saved register across the
// call and puts it back afterwards, so the stack is right after either kind; both
// conventions keep EBX, ESI, EDI and EBP and return in EAX. Elsewhere they are plain calls.
//
// VELMO_PORT_CALL is the convention of the components this project builds itself (the
// simulated printer, the benchmark's and the tests' stand-ins): stdcall on 32-bit x86
// Windows, or cdecl when VELMO_PORT_CDECL is defined. The typedefs below describe those
// components; the program itself does not rely on them.

#include <cstdint>

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define VELMO_PORT_X86 1
#if defined(VELMO_PORT_CDECL)
#define VELMO_PORT_CALL __cdecl
#else
#define VELMO_PORT_CALL __stdcall
#endif
#else
#define VELMO_PORT_X86 0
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

#if VELMO_PORT_X86
// Calls `fn` with `count` 4-byte arguments, args[0] first, and returns its EAX. The stack
// pointer is the same afterwards whether `fn` took its arguments off the stack or not. The
// thunk itself is cdecl, whatever the compiler's default.
extern "C" int __cdecl VelmoCallPortExport(const void* fn, const uint32_t* args, uint32_t count)
    __asm__("velmo_call_port_export");
#endif

namespace velmo {
inline constexpr const char* kOpenUSBPort = "OpenUSBPort";
inline constexpr const char* kUsbPrinterGetCmd = "UsbPrinterGetCmd";
inline constexpr const char* kUsbPrinterSetCmd = "UsbPrinterSetCmd";
inline constexpr const char* kPrinterWriteUsb = "PrinterWriteUsb";

// The calls of the four exports, `fn` being the address the component gave for the export.
#if VELMO_PORT_X86
namespace port_call {
inline uint32_t Arg(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }
inline uint32_t Arg(int value) { return static_cast<uint32_t>(value); }
}  // namespace port_call

inline int CallOpenUSBPort(void* fn) { return VelmoCallPortExport(fn, nullptr, 0); }
inline int CallUsbPrinterGetCmd(void* fn, const unsigned char* command, int length, unsigned char* reply,
                                int capacity, unsigned int* replyLength) {
  using port_call::Arg;
  const uint32_t args[] = {Arg(command), Arg(length), Arg(reply), Arg(capacity), Arg(replyLength)};
  return VelmoCallPortExport(fn, args, 5);
}
inline int CallUsbPrinterSetCmd(void* fn, const unsigned char* command, int length) {
  using port_call::Arg;
  const uint32_t args[] = {Arg(command), Arg(length)};
  return VelmoCallPortExport(fn, args, 2);
}
inline int CallPrinterWriteUsb(void* fn, const unsigned char* data, int length) {
  using port_call::Arg;
  const uint32_t args[] = {Arg(data), Arg(length)};
  return VelmoCallPortExport(fn, args, 2);
}
#else
inline int CallOpenUSBPort(void* fn) { return reinterpret_cast<OpenUSBPortFn>(fn)(); }
inline int CallUsbPrinterGetCmd(void* fn, const unsigned char* command, int length, unsigned char* reply,
                                int capacity, unsigned int* replyLength) {
  return reinterpret_cast<UsbPrinterGetCmdFn>(fn)(command, length, reply, capacity, replyLength);
}
inline int CallUsbPrinterSetCmd(void* fn, const unsigned char* command, int length) {
  return reinterpret_cast<UsbPrinterSetCmdFn>(fn)(command, length);
}
inline int CallPrinterWriteUsb(void* fn, const unsigned char* data, int length) {
  return reinterpret_cast<PrinterWriteUsbFn>(fn)(data, length);
}
#endif
}  // namespace velmo
