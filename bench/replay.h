#pragma once
// The floor of a load: the very transactions a load made (read back from the simulated
// printer's log), replayed in a bare loop: load the component, open the port, make the
// same calls with the same bytes, lengths and capacities, release it. No program logic.

#include <cstdint>
#include <string>
#include <vector>

#include "link/port_api.h"
#include "sim/sim_testing.h"

namespace velmo::bench {

struct Call {
  char kind;  // 'G' UsbPrinterGetCmd, 'S' UsbPrinterSetCmd, 'W' PrinterWriteUsb
  std::vector<uint8_t> bytes;
  int capacity = 0;
};
using Transaction = std::vector<Call>;

// One transaction per Load line of the log, holding the calls made after OpenUSBPort.
inline std::vector<Transaction> TransactionsFromLog(const std::vector<sim::LogEntry>& log) {
  std::vector<Transaction> out;
  for (const sim::LogEntry& e : log) {
    if (e.call == "Load") {
      out.emplace_back();
    } else if (!out.empty()) {
      if (e.call == "UsbPrinterGetCmd") out.back().push_back({'G', e.bytes, e.cap});
      if (e.call == "UsbPrinterSetCmd") out.back().push_back({'S', e.bytes, 0});
      if (e.call == "PrinterWriteUsb") out.back().push_back({'W', e.bytes, 0});
    }
  }
  return out;
}

// Replays one transaction with the platform's own load, look-up and release functions.
template <typename Load, typename Find, typename Release>
void ReplayOne(const Transaction& t, Load load, Find find, Release release) {
  static unsigned char reply[2048];
  auto lib = load();
  auto open = reinterpret_cast<OpenUSBPortFn>(find(lib, kOpenUSBPort));
  if ((open() & 0xFF) == 1) {
    for (const Call& call : t) {
      const int length = static_cast<int>(call.bytes.size());
      if (call.kind == 'G') {
        unsigned int replyLength = 0;
        reinterpret_cast<UsbPrinterGetCmdFn>(find(lib, kUsbPrinterGetCmd))(call.bytes.data(), length, reply,
                                                                          call.capacity, &replyLength);
      } else if (call.kind == 'S') {
        reinterpret_cast<UsbPrinterSetCmdFn>(find(lib, kUsbPrinterSetCmd))(call.bytes.data(), length);
      } else {
        reinterpret_cast<PrinterWriteUsbFn>(find(lib, kPrinterWriteUsb))(call.bytes.data(), length);
      }
    }
  }
  release(lib);
}

// Replays the transactions, one after another.
template <typename Load, typename Find, typename Release>
void Replay(const std::vector<Transaction>& transactions, Load load, Find find, Release release) {
  for (const Transaction& t : transactions) ReplayOne(t, load, find, release);
}

// A text form, so that a separate floor process can replay what a program did:
// one line per transaction, calls separated by ';', each "G<capacity>:<hex>", "S:<hex>" or "W:<hex>".
inline std::string ToText(const std::vector<Transaction>& transactions) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const Transaction& t : transactions) {
    for (const Call& c : t) {
      text += c.kind;
      if (c.kind == 'G') text += std::to_string(c.capacity);
      text += ':';
      for (uint8_t b : c.bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
      }
      text += ';';
    }
    text += '\n';
  }
  return text;
}

inline std::vector<Transaction> FromText(const std::string& text) {
  std::vector<Transaction> out;
  std::size_t pos = 0;
  auto hex = [](char c) { return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10); };
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    Transaction t;
    std::size_t p = 0;
    while (p < line.size()) {
      Call c;
      c.kind = line[p++];
      const std::size_t colon = line.find(':', p);
      if (c.kind == 'G') c.capacity = std::stoi(line.substr(p, colon - p));
      p = colon + 1;
      while (p + 1 < line.size() && line[p] != ';') {
        c.bytes.push_back(static_cast<uint8_t>(hex(line[p]) << 4 | hex(line[p + 1])));
        p += 2;
      }
      ++p;  // ';'
      t.push_back(std::move(c));
    }
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace velmo::bench
