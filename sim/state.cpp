#include "sim/state.h"

#include <nlohmann/json.hpp>

namespace velmo::sim {

using nlohmann::json;

PrinterState FreshState(const Profile& profile) {
  PrinterState state;
  state.profile = profile.identity;
  const std::size_t count = profile.valuesCount.value_or(static_cast<uint32_t>(profile.parameters.size()));
  for (std::size_t i = 0; i < count; ++i) state.values.push_back(profile.parameters[i].value);
  return state;
}

namespace {

// ",\n  \"transactions\": {\"OpenUSBPort\": 3, ...}" for a profile with stages; nothing otherwise.
std::string Transactions(const PrinterState& state) {
  std::string counted;
  for (std::size_t kind = 0; kind < state.transactions.size(); ++kind) {
    if (state.transactions[kind] == 0) continue;
    counted += counted.empty() ? "" : ", ";
    counted += json(TransactionKindName(static_cast<int>(kind))).dump() + ": " + std::to_string(state.transactions[kind]);
  }
  return state.transactions.empty() ? std::string() : ",\n  \"transactions\": {" + counted + "}";
}

}  // namespace

std::string StateToJson(const PrinterState& state) {
  // One field a line and the values on one line, so that a person can read and edit it.
  std::string values;
  for (std::size_t i = 0; i < state.values.size(); ++i) {
    if (i) values += ", ";
    values += std::to_string(state.values[i]);
  }
  return "{\n  \"profile\": " + json(state.profile).dump() +
         ",\n  \"selectedGroup\": " + std::to_string(state.selectedGroup) +
         ",\n  \"memoryAddress\": " + std::to_string(state.memoryAddress) +
         ",\n  \"values\": [" + values + "]" +
         ",\n  \"testPagesPrinted\": " + std::to_string(state.testPagesPrinted) +
         ",\n  \"openCalls\": " + std::to_string(state.openCalls) +
         ",\n  \"writes\": " + std::to_string(state.writes) + Transactions(state) + "\n}\n";
}

namespace {

// A field read as nlohmann's get<T>() reads it (any number, or a boolean), but with a
// false for a missing field or one of another type instead of an exception: the DLL reads
// the state at every call, and an exception thrown in a load costs the process a
// thread-local slot that is never given back.
template <typename T>
bool NumberField(const json& doc, const char* key, T& out) {
  const auto it = doc.find(key);
  if (it == doc.end() || !(it->is_number() || it->is_boolean())) return false;
  out = it->get<T>();
  return true;
}

}  // namespace

bool StateFromJson(const std::string& text, PrinterState& state) {
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) return false;
  PrinterState read;
  const auto profile = doc.find("profile");
  if (profile == doc.end() || !profile->is_string()) return false;
  read.profile = profile->get<std::string>();
  if (!NumberField(doc, "selectedGroup", read.selectedGroup)) return false;
  if (!NumberField(doc, "memoryAddress", read.memoryAddress)) return false;
  const auto values = doc.find("values");
  if (values == doc.end() || !values->is_array()) return false;
  for (const json& value : *values) {
    if (!(value.is_number() || value.is_boolean())) return false;
    read.values.push_back(value.get<int32_t>());
  }
  if (!NumberField(doc, "testPagesPrinted", read.testPagesPrinted)) return false;
  if (doc.contains("openCalls") && !NumberField(doc, "openCalls", read.openCalls)) return false;
  if (doc.contains("writes") && !NumberField(doc, "writes", read.writes)) return false;
  if (const auto counted = doc.find("transactions"); counted != doc.end()) {
    if (!counted->is_object()) return false;
    read.transactions.assign(kTransactionKinds, 0);
    for (int kind = 0; kind < kTransactionKinds; ++kind) {
      if (counted->contains(TransactionKindName(kind)) && !NumberField(*counted, TransactionKindName(kind), read.transactions[kind])) {
        return false;
      }
    }
  }
  state = std::move(read);
  return true;
}

}  // namespace velmo::sim
