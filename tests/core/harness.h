#pragma once
// A port on the scripted stub component, whose outcomes are told into a recording sink as
// the program tells them, and the exchanges of its transactions.

#include <memory>
#include <string>
#include <vector>

#include "core/port_messages.h"
#include "printerdata/tables.h"
#include "stub.h"

struct StubPrinter {
  StubPrinter() : loader(velmo::MakeSystemPortLoader(STUB_PORT_PATH)), port(*loader), messages(sink) {
    port.SetListener(&messages);
  }
  Stub stub;
  RecordingSink sink;
  std::unique_ptr<velmo::PortLoader> loader;
  velmo::PrinterPort port;
  velmo::PortMessages messages;
  velmo::PrinterData data;
};

using namespace velmo::expect;

// One transaction each, as the stub logs it: the port opened, then the call.
inline Exchanges Get(const std::vector<uint8_t>& command, int capacity) { return {Open(), Query(command, capacity)}; }
inline Exchanges Set(const std::vector<uint8_t>& command) { return {Open(), Control(command)}; }
inline Exchanges SelectGroup(uint8_t g) { return Set({0x18, 0x00, g, 0x03, 0x04, 0x05, 0x06, 0x07}); }
inline Exchanges GroupList(uint8_t k) { return Get({0x17, 0x02, k}, 1960); }
inline Exchanges Label(uint8_t n) { return Get({0x17, 0x03, n}, 1960); }
inline Exchanges ValueText(uint8_t n) { return Get({0x17, 0x01, n}, 512); }

inline std::vector<uint8_t> Ascii(const std::string& text) { return {text.begin(), text.end()}; }
