#include "sim/state.h"

#include "printerfile/document.h"

namespace velmo::sim {

using printerfile::Value;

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
    counted += printerfile::Quoted(TransactionKindName(static_cast<int>(kind))) + ": " + std::to_string(state.transactions[kind]);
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
  return "{\n  \"profile\": " + printerfile::Quoted(state.profile) +
         ",\n  \"selectedGroup\": " + std::to_string(state.selectedGroup) +
         ",\n  \"memoryAddress\": " + std::to_string(state.memoryAddress) +
         ",\n  \"values\": [" + values + "]" +
         ",\n  \"testPagesPrinted\": " + std::to_string(state.testPagesPrinted) +
         ",\n  \"openCalls\": " + std::to_string(state.openCalls) +
         ",\n  \"writes\": " + std::to_string(state.writes) + Transactions(state) + "\n}\n";
}

namespace {

// A number (or a boolean, as 0 or 1) cast to the field's type; false for anything else, or a
// number that is no integer of 64 bits. The DLL reads the state at every call: nothing here
// throws (an exception thrown in a load costs the process a thread-local slot that is never
// given back).
template <typename T>
bool NumberOf(const Value& value, T& out) {
  if (value.kind == Value::Kind::kBool) {
    out = static_cast<T>(value.boolean ? 1 : 0);
    return true;
  }
  const std::optional<int64_t> n = value.AsInt();
  if (!n) return false;
  out = static_cast<T>(*n);
  return true;
}

template <typename T>
bool NumberField(const Value& doc, const char* key, T& out) {
  const Value* field = doc.Find(key);
  return field && NumberOf(*field, out);
}

}  // namespace

bool StateFromJson(const std::string& text, PrinterState& state) {
  printerfile::Fault fault;
  const std::optional<Value> doc = printerfile::Read(text, fault);
  if (!doc || !doc->IsObject()) return false;
  PrinterState read;
  const Value* profile = doc->Find("profile");
  if (!profile || !profile->IsString()) return false;
  read.profile = profile->text;
  if (!NumberField(*doc, "selectedGroup", read.selectedGroup)) return false;
  if (!NumberField(*doc, "memoryAddress", read.memoryAddress)) return false;
  const Value* values = doc->Find("values");
  if (!values || !values->IsArray()) return false;
  read.values.resize(values->items.size());
  for (std::size_t i = 0; i < values->items.size(); ++i) {
    if (!NumberOf(values->items[i], read.values[i])) return false;
  }
  if (!NumberField(*doc, "testPagesPrinted", read.testPagesPrinted)) return false;
  if (doc->Find("openCalls") && !NumberField(*doc, "openCalls", read.openCalls)) return false;
  if (doc->Find("writes") && !NumberField(*doc, "writes", read.writes)) return false;
  if (const Value* counted = doc->Find("transactions")) {
    if (!counted->IsObject()) return false;
    read.transactions.assign(kTransactionKinds, 0);
    for (int kind = 0; kind < kTransactionKinds; ++kind) {
      if (counted->Find(TransactionKindName(kind)) && !NumberField(*counted, TransactionKindName(kind), read.transactions[kind])) {
        return false;
      }
    }
  }
  state = std::move(read);
  return true;
}

}  // namespace velmo::sim
