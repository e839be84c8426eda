#pragma once
// What a test expects of the exchanges with the printer, and the one comparison of them
// with a log: the scripted stub component's natively, the simulated printer's under wine
// (both write the lines of sim/exchange_log.h). A mismatch shows the first difference with
// the exchanges around it, on both sides.
//
//   EXPECT_TRUE(SameExchanges(sim.Exchanges(), {Control(kWrite), Data(block)}));
//   EXPECT_TRUE(IncludesInOrder(stub.Exchanges(), {Query({0x17, 0x02, 0x00}, 1960)}));

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/exchange_log.h"

namespace velmo::expect {

// One export call as a test expects it. A number left at -1 is not compared; `line`, when
// given, is the whole log line and is compared alone.
struct Exchange {
  std::string call;            // "OpenUSBPort", "UsbPrinterGetCmd", "UsbPrinterSetCmd", "PrinterWriteUsb", ...
  std::vector<uint8_t> bytes;  // the command or data bytes
  int len = -1;                // the length argument
  int cap = -1;                // UsbPrinterGetCmd: the reply capacity
  std::string line;            // the exact line (Load, Unload, a reply, an error): see Exactly
};
using Exchanges = std::vector<Exchange>;

inline Exchange Open() { return {"OpenUSBPort", {}, -1, -1, {}}; }
// A query (UsbPrinterGetCmd) with its length; its capacity too when given.
inline Exchange Query(std::vector<uint8_t> command, int capacity = -1) {
  const int len = static_cast<int>(command.size());
  return {"UsbPrinterGetCmd", std::move(command), len, capacity, {}};
}
// A control command (UsbPrinterSetCmd) with its length.
inline Exchange Control(std::vector<uint8_t> command) {
  const int len = static_cast<int>(command.size());
  return {"UsbPrinterSetCmd", std::move(command), len, -1, {}};
}
// A data block (PrinterWriteUsb) with its length.
inline Exchange Data(std::vector<uint8_t> block) {
  const int len = static_cast<int>(block.size());
  return {"PrinterWriteUsb", std::move(block), len, -1, {}};
}
// One log line exactly as it stands ("Load", "OpenUSBPort result=1", ...).
inline Exchange Line(const std::string& line) { return {line.substr(0, line.find(' ')), {}, -1, -1, line}; }
// Every line of another log exactly as it stands: replies, loads and unloads included.
inline Exchanges Exactly(const std::vector<sim::LogEntry>& log) {
  Exchanges out;
  out.reserve(log.size());
  for (const sim::LogEntry& e : log) out.push_back({e.call, e.bytes, -1, -1, e.line});
  return out;
}

// The same calls as another log makes: each export with its bytes, length and capacity
// (replies and loads are not compared).
inline Exchanges SameCallsAs(const std::vector<sim::LogEntry>& log) {
  Exchanges out;
  out.reserve(log.size());
  for (const sim::LogEntry& e : log) {
    out.push_back({e.call, e.bytes, e.len, e.call == "UsbPrinterGetCmd" ? e.cap : -1, {}});
  }
  return out;
}

inline Exchanges operator+(Exchanges a, const Exchanges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Exchanges operator+(Exchanges a, const Exchange& b) {
  a.push_back(b);
  return a;
}
inline Exchanges operator+(const Exchange& a, const Exchanges& b) { return Exchanges{a} + b; }
inline Exchanges& operator+=(Exchanges& a, const Exchanges& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// One line for a person: "get 17 00 04 len=3 cap=64", "set 18 00 02 len=3", "write ...",
// "open"; an exact line as it stands.
inline std::string Describe(const std::string& call, const std::vector<uint8_t>& bytes, int len, int cap) {
  std::string name = call;
  if (call == "OpenUSBPort") return "open";
  if (call == "UsbPrinterGetCmd") name = "get";
  if (call == "UsbPrinterSetCmd") name = "set";
  if (call == "PrinterWriteUsb") name = "write";
  std::string out = name;
  if (!bytes.empty()) out += " " + HexBytes(bytes.data(), bytes.size());
  if (len >= 0) out += " len=" + std::to_string(len);
  if (cap >= 0) out += " cap=" + std::to_string(cap);
  return out;
}
inline std::string Describe(const Exchange& e) { return e.line.empty() ? Describe(e.call, e.bytes, e.len, e.cap) : e.line; }
// A logged call, told as precisely as `as` asks (its exact line when `as` has one).
inline std::string Describe(const sim::LogEntry& e, const Exchange* as = nullptr) {
  if (as && !as->line.empty()) return e.line;
  if (e.call == "OpenUSBPort" || e.call == "UsbPrinterGetCmd" || e.call == "UsbPrinterSetCmd" ||
      e.call == "PrinterWriteUsb") {
    return Describe(e.call, e.bytes, e.len, e.call == "UsbPrinterGetCmd" ? e.cap : -1);
  }
  return e.line;
}

inline bool Matches(const sim::LogEntry& e, const Exchange& x) {
  if (!x.line.empty()) return e.line == x.line;
  return e.call == x.call && e.bytes == x.bytes && (x.len < 0 || e.len == x.len) && (x.cap < 0 || e.cap == x.cap);
}

namespace detail {
inline constexpr std::size_t kContext = 3;

// Both sides around index `at`: "  n: logged | expected", the differing one marked.
inline std::string Around(const std::vector<sim::LogEntry>& log, const Exchanges& expected, std::size_t at) {
  std::string out;
  const std::size_t from = at > kContext ? at - kContext : 0;
  const std::size_t to = std::min(std::max(log.size(), expected.size()), at + kContext + 1);
  for (std::size_t i = from; i < to; ++i) {
    const Exchange* x = i < expected.size() ? &expected[i] : nullptr;
    out += i == at ? "\n> " : "\n  ";
    out += std::to_string(i) + ": logged   " + (i < log.size() ? Describe(log[i], x) : "(none)");
    out += i == at ? "\n> " : "\n  ";
    out += std::to_string(i) + ": expected " + (x ? Describe(*x) : "(none)");
  }
  return out;
}
}  // namespace detail

// The log is exactly the expected exchanges, in order.
inline ::testing::AssertionResult SameExchanges(const std::vector<sim::LogEntry>& log, const Exchanges& expected) {
  const std::size_t common = std::min(log.size(), expected.size());
  std::size_t at = 0;
  while (at < common && Matches(log[at], expected[at])) ++at;
  if (at == log.size() && at == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the exchanges differ first at " << at << " (" << log.size()
                                       << " logged, " << expected.size() << " expected):"
                                       << detail::Around(log, expected, at);
}

// The expected exchanges all occur in the log, in their order, with others between them.
inline ::testing::AssertionResult IncludesInOrder(const std::vector<sim::LogEntry>& log, const Exchanges& expected) {
  std::size_t next = 0;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const std::size_t from = next;
    while (next < log.size() && !Matches(log[next], expected[k])) ++next;
    if (next == log.size()) {
      ::testing::AssertionResult failure = ::testing::AssertionFailure();
      failure << "expected exchange " << k << " (" << Describe(expected[k]) << ") does not occur";
      if (k > 0) failure << " after " << Describe(expected[k - 1]) << " at " << (from - 1);
      failure << "; the log from there:";
      for (std::size_t i = from; i < log.size() && i < from + 2 * detail::kContext + 1; ++i) {
        failure << "\n  " << i << ": " << Describe(log[i]);
      }
      if (from >= log.size()) failure << "\n  (nothing)";
      return failure;
    }
    ++next;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace velmo::expect
