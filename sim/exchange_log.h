#pragma once
// The format of exchanges.log: one line per export call of a port component, one per load
// and unload. The simulated printer writes it, the scripted stub component of the native
// tests writes the same lines, and the tests read both with the one parser here.
//
//   Load
//   OpenUSBPort result=1
//   UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 replylen=8 reply=07 00 00 00 18 00 00 00
//   UsbPrinterSetCmd bytes=18 00 00 03 04 05 06 07 len=8
//   PrinterWriteUsb bytes=FF FF FF FF 03 00 00 00 len=8
//   Unload
//   Error unknown command 18 09 00 08 09 0A 0B 0C: ignored
//   Latency ms=200

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/bytes.h"

namespace velmo::sim {

using velmo::HexBytes;
// A command's bytes in its log line: none when there are none.
std::string BytesField(const uint8_t* bytes, int length);

// The lines, one per export call (no line end).
std::string OpenLine(int32_t result);
std::string GetCmdLine(const uint8_t* command, int length, int capacity, uint32_t replyLength,
                       const std::vector<uint8_t>& reply);
std::string SetCmdLine(const uint8_t* command, int length);
std::string WriteLine(const uint8_t* data, int length);
std::string ErrorLine(const std::string& text);
// A replay's pause before the answer of the call logged right before: "Latency ms=200".
std::string LatencyLine(uint32_t ms);

struct LogEntry {
  // "Load", "Unload", "OpenUSBPort", "UsbPrinterGetCmd", "UsbPrinterSetCmd",
  // "PrinterWriteUsb", "Error", "Latency"
  std::string call;
  std::vector<uint8_t> bytes;  // the command or data bytes
  int len = 0;                 // the length argument
  int cap = 0;                 // UsbPrinterGetCmd: the reply capacity
  int replyLen = 0;            // UsbPrinterGetCmd: the reply length reported
  std::vector<uint8_t> reply;  // UsbPrinterGetCmd: the bytes written into the reply buffer
  int result = 0;              // OpenUSBPort: its result
  std::string text;            // Error: the message
  int ms = 0;                  // Latency: the pause
  std::string line;            // the line as logged
};

// Parses one line; false when it is not in the log's format (a line is in the format only
// when writing the parsed call again gives it back byte for byte).
bool ParseLogLine(const std::string& line, LogEntry& entry);

// Every line of a log's text; a line not in the format comes back with call "Unparsed".
std::vector<LogEntry> ParseLog(const std::string& text);

}  // namespace velmo::sim
