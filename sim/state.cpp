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
         ",\n  \"openCalls\": " + std::to_string(state.openCalls) + "\n}\n";
}

bool StateFromJson(const std::string& text, PrinterState& state) {
  const json doc = json::parse(text, nullptr, false);
  if (!doc.is_object()) return false;
  try {
    PrinterState read;
    read.profile = doc.at("profile").get<std::string>();
    read.selectedGroup = doc.at("selectedGroup").get<int32_t>();
    read.memoryAddress = doc.at("memoryAddress").get<uint32_t>();
    read.values = doc.at("values").get<std::vector<int32_t>>();
    read.testPagesPrinted = doc.at("testPagesPrinted").get<int32_t>();
    read.openCalls = doc.value("openCalls", 0u);
    state = std::move(read);
    return true;
  } catch (const json::exception&) {
    return false;
  }
}

}  // namespace velmo::sim
