#pragma once
// The printer behind the port: it answers the queries and acts on the control commands,
// from its profile and its state. Portable, with no file or system access, so the same
// code runs inside the component and in the native tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/exchange_log.h"
#include "sim/profile.h"
#include "sim/state.h"

namespace velmo::sim {

// What one load of the component remembers between its calls (and forgets on unload).
struct LoadMemory {
  bool opened = false;      // OpenUSBPort was called in this load
  bool ready = false;       // ... and its low 8 bits were 1
  bool writeArmed = false;  // the last call was CMD_WRITE_PARAMS: the value array comes next
};

struct Outcome {
  int32_t result = 1;                  // the export's result
  std::vector<uint8_t> reply;          // query replies: the bytes to write, never above the capacity
  uint32_t replyLength = 0;            // what the reply length gets
  bool stateChanged = false;           // the state must be saved
  std::vector<std::string> errors;     // one "Error" log line each
};

class Printer {
 public:
  Printer(const Profile& profile, PrinterState& state, LoadMemory& memory)
      : base_(profile), state_([&state]() -> PrinterState& { return state; }), memory_(memory) {}
  // The state is fetched only by the calls that need it (the component reads state.json
  // then, not for every text the host asks for; a profile with stages needs it for every
  // call, to count the transactions).
  Printer(const Profile& profile, std::function<PrinterState&()> state, LoadMemory& memory)
      : base_(profile), state_(std::move(state)), memory_(memory) {}

  // OpenUSBPort: the next result of "openResults", then "openResult".
  Outcome Open();
  // UsbPrinterGetCmd: a 3-byte query and the caller's reply capacity.
  Outcome Query(const uint8_t* command, int length, int capacity);
  // UsbPrinterSetCmd: a control command (8 bytes, or the 320-byte test-page block).
  Outcome Control(const uint8_t* command, int length);
  // PrinterWriteUsb: the value array, taken only right after CMD_WRITE_PARAMS.
  Outcome Write(const uint8_t* data, int length);

  // The full reply to a query before faults and capacity; false for an unknown query.
  bool Answer(const uint8_t* command, int length, std::vector<uint8_t>& reply, QueryKind& kind) const;

 private:
  bool PortRefuses(const char* call, Outcome& outcome) const;
  std::string Encode(const Text& text) const;
  // A transaction of `kind` reaches the printer: counted when the profile has stages, a stage
  // that begins with it sets its values, and the printer answers as the stage now in effect
  // describes. Whether the state changed.
  bool Enter(int kind);
  // The profile in effect: the last stage whose transaction has come, or the profile itself.
  void SelectStage();

  const Profile& base_;
  const Profile* profile_ = &base_;
  std::function<PrinterState&()> state_;
  LoadMemory& memory_;
};

}  // namespace velmo::sim
