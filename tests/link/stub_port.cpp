// A scripted stand-in for the port component, for the native tests of the port
// transaction and the readers. The test keeps the library loaded (its own dlopen), so the
// script and the log survive every transaction's load and unload.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/port_api.h"

namespace {
int g_open = 1;
std::vector<uint8_t> g_reply;
uint32_t g_reportedLength = 0;
bool g_reportOverride = false;
std::string g_log;

void LogBytes(const char* what, const unsigned char* bytes, int length) {
  g_log += what;
  char hex[4];
  for (int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
    g_log += hex;
  }
  g_log += " len=" + std::to_string(length);
}
}  // namespace

extern "C" {

// The script.
void StubReset() {
  g_open = 1;
  g_reply.clear();
  g_reportOverride = false;
  g_log.clear();
}
void StubSetOpen(int value) { g_open = value; }
void StubSetReply(const unsigned char* bytes, int length) { g_reply.assign(bytes, bytes + length); }
// Report a length other than the bytes written (an over-long claim).
void StubSetReportedLength(uint32_t length) {
  g_reportOverride = true;
  g_reportedLength = length;
}
const char* StubLog() { return g_log.c_str(); }

// The component's exports.
int OpenUSBPort(void) {
  g_log += "open;";
  return g_open;
}

int UsbPrinterGetCmd(const unsigned char* command, int length, unsigned char* reply, int capacity,
                     unsigned int* replyLength) {
  LogBytes("get", command, length);
  g_log += " cap=" + std::to_string(capacity) + ";";
  const std::size_t n = g_reply.size() < static_cast<std::size_t>(capacity) ? g_reply.size() : capacity;
  std::memcpy(reply, g_reply.data(), n);
  *replyLength = g_reportOverride ? g_reportedLength : static_cast<unsigned int>(n);
  return 1;
}

int UsbPrinterSetCmd(const unsigned char* command, int length) {
  LogBytes("set", command, length);
  g_log += ";";
  return 1;
}

#ifndef STUB_WITHOUT_WRITE
int PrinterWriteUsb(const unsigned char* data, int length) {
  LogBytes("write", data, length);
  g_log += ";";
  return 1;
}
#endif
}
