#pragma once
// What the printer keeps between transactions. The program loads and frees the port
// component for every operation, so this lives in state.json in the simulator's folder.

#include <cstdint>
#include <string>
#include <vector>

#include "sim/profile.h"

namespace velmo::sim {

struct PrinterState {
  std::string profile;           // the identity of the profile this state belongs to
  int32_t selectedGroup = 0;     // the group byte of the last CMD_SELECT_GROUP
  uint32_t memoryAddress = 0;    // the address of the last CMD_SET_MEMORY_ADDRESS
  std::vector<int32_t> values;   // the parameter values; -1 = not set
  int32_t testPagesPrinted = 0;
  uint32_t openCalls = 0;        // OpenUSBPort calls that took a result from "openResults"
  uint32_t writes = 0;           // value arrays that came right after the write command, and restores
  // The transactions of each kind so far (TransactionKind), kept only for a profile with
  // stages, which take effect by them; empty otherwise.
  std::vector<uint32_t> transactions;
  // A printer that replays a trace (sim/replay.h): where the replay stands. Written only
  // once it has begun.
  uint64_t replayNext = 0;
  bool replayDiverged = false;
};

// The state a printer described by the profile starts in.
PrinterState FreshState(const Profile& profile);

std::string StateToJson(const PrinterState& state);
// False when the text is not a state file.
bool StateFromJson(const std::string& text, PrinterState& state);

}  // namespace velmo::sim
