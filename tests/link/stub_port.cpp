// A scripted stand-in for the port component, for the native tests of the port
// transaction and the readers. The test keeps the library loaded (its own dlopen), so the
// script and the log survive every transaction's load and unload. The log holds one line
// per export call, as the simulated printer writes them (sim/exchange_log.h); loads and
// unloads are not seen here and not logged.

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "link/port_api.h"
#include "sim/exchange_log.h"

namespace {
int g_open = 1;
std::vector<uint8_t> g_reply;
uint32_t g_reportedLength = 0;
bool g_reportOverride = false;
std::string g_log;
// Replies scripted for one query's exact 3 bytes, answered in order; the last one scripted
// keeps answering. Queries with no script of their own get g_reply.
std::map<std::string, std::deque<std::vector<uint8_t>>> g_replies;
// Results for the next OpenUSBPort calls, one each; then g_open again.
std::deque<int> g_opens;

void Log(const std::string& line) { g_log += line + "\n"; }
}  // namespace

extern "C" {

// The script.
void StubReset() {
  g_open = 1;
  g_reply.clear();
  g_reportOverride = false;
  g_log.clear();
  g_replies.clear();
  g_opens.clear();
}
void StubSetOpen(int value) { g_open = value; }
void StubSetReply(const unsigned char* bytes, int length) { g_reply.assign(bytes, bytes + length); }
// Report a length other than the bytes written (an over-long claim).
void StubSetReportedLength(uint32_t length) {
  g_reportOverride = true;
  g_reportedLength = length;
}
const char* StubLog() { return g_log.c_str(); }
void StubQueueReply(const unsigned char* command, const unsigned char* bytes, int length) {
  g_replies[std::string(command, command + 3)].emplace_back(bytes, bytes + length);
}
void StubQueueOpen(int value) { g_opens.push_back(value); }

// The component's exports.
int OpenUSBPort(void) {
  int value = g_open;
  if (!g_opens.empty()) {
    value = g_opens.front();
    g_opens.pop_front();
  }
  Log(velmo::sim::OpenLine(value));
  return value;
}

int UsbPrinterGetCmd(const unsigned char* command, int length, unsigned char* reply, int capacity,
                     unsigned int* replyLength) {
  std::vector<uint8_t> script = g_reply;
  auto queued = length == 3 ? g_replies.find(std::string(command, command + 3)) : g_replies.end();
  if (queued != g_replies.end()) {
    script = queued->second.front();
    if (queued->second.size() > 1) queued->second.pop_front();
  }
  const std::size_t n = script.size() < static_cast<std::size_t>(capacity) ? script.size() : capacity;
  if (n > 0) std::memcpy(reply, script.data(), n);
  *replyLength = g_reportOverride ? g_reportedLength : static_cast<unsigned int>(n);
  Log(velmo::sim::GetCmdLine(command, length, capacity, *replyLength, std::vector<uint8_t>(reply, reply + n)));
  return 1;
}

int UsbPrinterSetCmd(const unsigned char* command, int length) {
  Log(velmo::sim::SetCmdLine(command, length));
  return 1;
}

#ifndef STUB_WITHOUT_WRITE
int PrinterWriteUsb(const unsigned char* data, int length) {
  Log(velmo::sim::WriteLine(data, length));
  return 1;
}
#endif
}
