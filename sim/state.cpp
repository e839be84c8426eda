/*
 * Makes a printer's starting state from its profile and turns a PrinterState into state.json text
 * and back. StateToJson writes the transactions and replay blocks only when they are in use.
 * StateFromJson reads through the printerfile state reader, gives 0 to optional fields that are
 * absent, and changes the caller's state only when the whole text reads.
 */
#include "sim/state.h"

#include <algorithm>

#include "printerfile/document.h"
#include "printerfile/printer.h"

namespace velmo::sim {

PrinterState FreshState(const Profile& profile) {
  PrinterState state;
  state.profile = profile.identity;
  // valuesCount, when the profile sets it, decides how many values there are; otherwise there is
  // one for each parameter, starting from that parameter's value.
  const std::size_t count = profile.valuesCount.value_or(static_cast<uint32_t>(profile.parameters.size()));
  for (std::size_t i = 0; i < count; ++i) state.values.push_back(profile.parameters[i].value);
  return state;
}

namespace {

// ",\n  \"transactions\": {\"OpenUSBPort\": 3, ...}" for a profile with stages; nothing otherwise.
std::string Transactions(const PrinterState& state) {
  std::string counted;
  for (std::size_t kind = 0; kind < state.transactions.size(); ++kind) {
    // Kinds with a zero count are left out; an empty vector writes no block at all, while a vector
    // of all zeros writes "transactions": {}.
    if (state.transactions[kind] == 0) continue;
    counted += counted.empty() ? "" : ", ";
    counted += printerfile::Quoted(TransactionKindName(static_cast<int>(kind))) + ": " + std::to_string(state.transactions[kind]);
  }
  return state.transactions.empty() ? std::string() : ",\n  \"transactions\": {" + counted + "}";
}

// ",\n  \"replayNext\": 12,\n  \"replayDiverged\": 0" once a replay has begun; nothing otherwise.
std::string ReplayFields(const PrinterState& state) {
  // A state that has not begun a replay writes neither field; StateFromJson reads a missing field
  // as 0 or false, so the round trip is the same.
  if (state.replayNext == 0 && !state.replayDiverged) return std::string();
  return ",\n  \"replayNext\": " + std::to_string(state.replayNext) +
         ",\n  \"replayDiverged\": " + (state.replayDiverged ? "1" : "0");
}

}  // namespace

std::string StateToJson(const PrinterState& state) {
  // One field a line and the values on one line, so that a person can read and edit it.
  std::string values;
  for (std::size_t i = 0; i < state.values.size(); ++i) {
    if (i) values += ", ";
    values += std::to_string(state.values[i]);
  }
  return "{\n  \"profile\": " + printerfile::Quoted(state.profile) +
         ",\n  \"selectedGroup\": " + std::to_string(state.selectedGroup) +
         ",\n  \"memoryAddress\": " + std::to_string(state.memoryAddress) +
         ",\n  \"values\": [" + values + "]" +
         ",\n  \"testPagesPrinted\": " + std::to_string(state.testPagesPrinted) +
         ",\n  \"openCalls\": " + std::to_string(state.openCalls) +
         ",\n  \"writes\": " + std::to_string(state.writes) + Transactions(state) + ReplayFields(state) + "\n}\n";
}

bool StateFromJson(const std::string& text, PrinterState& state) {
  printerfile::SimulatorState read;
  // The result is built in `kept` and moved into `state` only at the end, so a text that fails to
  // read leaves the caller's state as it was.
  if (!printerfile::ReadSimulatorState(text, read)) return false;
  PrinterState kept;
  kept.profile = read.profile;
  kept.selectedGroup = static_cast<int32_t>(read.selectedGroup);
  kept.memoryAddress = static_cast<uint32_t>(read.memoryAddress);
  kept.testPagesPrinted = static_cast<int32_t>(read.testPagesPrinted);
  for (int64_t value : read.values) kept.values.push_back(static_cast<int32_t>(value));
  kept.openCalls = static_cast<uint32_t>(read.openCalls.value_or(0));
  kept.writes = static_cast<uint32_t>(read.writes.value_or(0));
  // A negative replayNext in the file reads as 0.
  kept.replayNext = static_cast<uint64_t>(std::max<int64_t>(read.replayNext.value_or(0), 0));
  kept.replayDiverged = read.replayDiverged.value_or(0) != 0;
  // A transactions block, even an empty one, gives kTransactionKinds counters filled by name;
  // without the block the vector stays empty, as for a profile without stages.
  if (read.transactions) {
    kept.transactions.assign(kTransactionKinds, 0);
    for (int kind = 0; kind < kTransactionKinds; ++kind) {
      const auto counted = read.transactions->find(TransactionKindName(kind));
      // Names in the file that match no kind are ignored.
      if (counted != read.transactions->end()) kept.transactions[kind] = static_cast<uint32_t>(counted->second);
    }
  }
  state = std::move(kept);
  return true;
}

}  // namespace velmo::sim
