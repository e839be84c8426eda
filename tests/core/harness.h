#pragma once
// A port on the scripted stub component, and the stub's log lines for the exchanges.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "printerdata/tables.h"
#include "stub.h"

struct StubPrinter {
  StubPrinter() : loader(velmo::MakeSystemPortLoader(STUB_PORT_PATH)), port(*loader, sink) {}
  Stub stub;
  RecordingSink sink;
  std::unique_ptr<velmo::PortLoader> loader;
  velmo::PrinterPort port;
  velmo::PrinterData data;
};

inline std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char hex[4];
  for (uint8_t b : bytes) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    out += hex;
  }
  return out;
}

// One transaction each, as the stub logs it.
inline std::string Get(const std::vector<uint8_t>& command, uint32_t capacity) {
  return "open;get" + Hex(command) + " len=3 cap=" + std::to_string(capacity) + ";";
}
inline std::string Set(const std::vector<uint8_t>& command) {
  return "open;set" + Hex(command) + " len=" + std::to_string(command.size()) + ";";
}
inline std::string SelectGroup(uint8_t g) { return Set({0x18, 0x00, g, 0x03, 0x04, 0x05, 0x06, 0x07}); }
inline std::string GroupList(uint8_t k) { return Get({0x17, 0x02, k}, 1960); }
inline std::string Label(uint8_t n) { return Get({0x17, 0x03, n}, 1960); }
inline std::string ValueText(uint8_t n) { return Get({0x17, 0x01, n}, 512); }

inline std::vector<uint8_t> Ascii(const std::string& text) { return {text.begin(), text.end()}; }
