// A port component for the calling-convention test, built twice: with stdcall exports and,
// with VELMO_PORT_CDECL, with cdecl ones, both under their bare names. Each export checks
// the arguments it gets and answers with something made of them, so that an argument that
// arrives in the wrong place shows in the transaction's record or in what the stub saw.
#include <windows.h>

#include <cstdint>

#include "link/port_api.h"
#include "tests/link/convention_stub.h"

namespace {

using velmo::convention_stub::Seen;
using velmo::convention_stub::Sum;
Seen g_seen;

}  // namespace

extern "C" {

// A whole result, not just "ready" in its low 8 bits, so that the caller must pass all of it on.
__declspec(dllexport) int VELMO_PORT_CALL OpenUSBPort(void) {
  ++g_seen.opens;
  return velmo::convention_stub::kOpenResult;
}

// The reply: the query's three bytes, then bytes counting down from the capacity; the
// reported length is the capacity plus the query's first byte, so it may exceed the buffer.
__declspec(dllexport) int VELMO_PORT_CALL UsbPrinterGetCmd(const unsigned char* command, int length,
                                                           unsigned char* reply, int capacity,
                                                           unsigned int* replyLength) {
  ++g_seen.gets;
  if (!command || length != 3 || !reply || capacity < 3 || capacity > 4096 || !replyLength || *replyLength != 0) {
    ++g_seen.badArguments;
    return 0;
  }
  for (int i = 0; i < 3; ++i) reply[i] = command[i];
  for (int i = 3; i < capacity; ++i) reply[i] = static_cast<unsigned char>(capacity - i);
  *replyLength = static_cast<unsigned int>(capacity) + command[0];
  return 1;
}

__declspec(dllexport) int VELMO_PORT_CALL UsbPrinterSetCmd(const unsigned char* command, int length) {
  ++g_seen.sets;
  if (!command || length <= 0 || length > 4096) {
    ++g_seen.badArguments;
    return 0;
  }
  g_seen.setSum = Sum(command, length);
  g_seen.setLength = length;
  return 1;
}

__declspec(dllexport) int VELMO_PORT_CALL PrinterWriteUsb(const unsigned char* data, int length) {
  ++g_seen.writes;
  if (!data || length <= 0 || length > 65536) {
    ++g_seen.badArguments;
    return 0;
  }
  g_seen.writeSum = Sum(data, length);
  g_seen.writeLength = length;
  return 1;
}

// For the test only, in the same convention in both builds.
__declspec(dllexport) const void* __cdecl ConventionStubSeen(void) { return &g_seen; }

}  // extern "C"
