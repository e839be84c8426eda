/*
 * Simulates the printer behind the port calls. Open, Query, Control and Write answer OpenUSBPort,
 * UsbPrinterGetCmd, UsbPrinterSetCmd and PrinterWriteUsb, and each returns an Outcome with its
 * result or reply, its errors and whether the state changed. The state reached through state_()
 * holds the transaction counts, parameter values, selected group, memory address and write and
 * open counts. memory_ holds the opened, ready and write-armed flags. When the profile has stages,
 * Enter counts each recognised transaction, applies the values of any stage reached and makes
 * SelectStage choose profile_, the profile that answers the call. A data write is taken only right
 * after the write-parameters command.
 */
#include "sim/printer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "link/bytes.h"
#include "link/commands.h"
#include "link/port_api.h"
#include "printerdata/crc16.h"
#include "sim/platform.h"

namespace velmo::sim {

// The kinds of transaction the printer counts are its commands, in the command set's order,
// then OpenUSBPort: each command's name is the command set's.
static_assert(static_cast<int>(QueryKind::kFirmwareVersion) == static_cast<int>(CommandId::CMD_GET_FIRMWARE_VERSION) &&
                  static_cast<int>(QueryKind::kMemoryWord) == static_cast<int>(CommandId::CMD_GET_MEMORY_WORD) &&
                  static_cast<int>(TransactionKind::kSelectGroup) == static_cast<int>(CommandId::CMD_SELECT_GROUP) &&
                  static_cast<int>(TransactionKind::kSetMemoryAddress) ==
                      static_cast<int>(CommandId::CMD_SET_MEMORY_ADDRESS) &&
                  static_cast<int>(TransactionKind::kOpen) == sizeof kCommandTable / sizeof kCommandTable[0],
              "the printer's kinds follow the command set");

// The cast is valid because the static_assert keeps each QueryKind equal to its command's id.
const char* QueryName(QueryKind q) { return Command(static_cast<CommandId>(q)).name; }

const char* TransactionKindName(int kind) {
  // Out-of-range kinds give an empty name. kOpen lies one past the last command, so it has no
  // entry in the command set.
  if (kind < 0 || kind >= kTransactionKinds) return "";
  if (kind == static_cast<int>(TransactionKind::kOpen)) return kOpenUSBPort;
  return Command(static_cast<CommandId>(kind)).name;
}

namespace {

void PutWord(std::vector<uint8_t>& out, uint32_t word) { AppendLe32(out, word); }

int32_t GetWord(const uint8_t* p) { return static_cast<int32_t>(ReadLe32(p)); }

bool Matches(const uint8_t* command, const uint8_t (&pattern)[8], bool ignoreArgument) {
  for (int i = 0; i < 8; ++i) {
    // Byte 2 is skipped when the argument does not count: for select group it is the group number.
    if (ignoreArgument && i == 2) continue;
    if (command[i] != pattern[i]) return false;
  }
  return true;
}

// Select group is matched without its byte 2, which Control stores as the selected group. The
// other three patterns must match all eight bytes.
const uint8_t kSelectGroup[8] = {0x18, 0x00, 0x00, 0x03, 0x04, 0x05, 0x06, 0x07};
const uint8_t kWriteParams[8] = {0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
const uint8_t kRestoreDefaults[8] = {0x18, 0x01, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
const uint8_t kPrintTestPage[8] = {0x18, 0x02, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};

}  // namespace

void Printer::SelectStage() {
  profile_ = &base_;
  if (base_.stages.empty()) return;
  const std::vector<uint32_t>& counted = state_().transactions;
  // The stages are scanned in list order and the last one whose count has been reached wins, not
  // the one with the highest count. A count never entered leaves the base profile.
  for (const Stage& stage : base_.stages) {
    const std::size_t kind = static_cast<std::size_t>(stage.kind);
    if (kind < counted.size() && counted[kind] >= stage.from) profile_ = stage.profile.get();
  }
}

bool Printer::Enter(int kind) {
  // Without stages nothing is counted, and Outcome.stateChanged keeps false for this step.
  if (base_.stages.empty()) return false;
  PrinterState& state = state_();
  // Grows the counts to hold every kind once; later calls leave the size as it is.
  state.transactions.resize(kTransactionKinds, 0);
  const uint32_t n = ++state.transactions[static_cast<std::size_t>(kind)];
  for (const Stage& stage : base_.stages) {
    // A stage's values are applied once, on the call whose count equals `from`, not on later
    // calls.
    if (stage.kind != kind || stage.from != n) continue;
    // A value past the printer's last one adds values (-1 between), up to the 240 a values
    // reply can hold.
    for (const auto& [param, value] : stage.values) {
      if (param >= 240) continue;
      // Padding takes missing values to -1, e.g. 3 values with param 5 give [v0, v1, v2, -1, -1,
      // value].
      if (param >= state.values.size()) state.values.resize(param + 1, -1);
      state.values[param] = value;
    }
  }
  SelectStage();
  return true;
}

namespace {

// The kind of a query by its bytes, as Answer tells them; -1 for none.
int QueryKindOf(const uint8_t* command, int length) {
  // Recognises the same query bytes as Answer, so a query is counted before its answer is built.
  // For command 0x00 the kind number is the argument itself.
  if (!command || length != 3 || command[0] != 0x17) return -1;
  const uint8_t arg = command[2];
  switch (command[1]) {
    case 0x00:
      return arg <= 4 ? arg : -1;  // firmware, limits, values, EDS image, status words
    case 0x01:
      return static_cast<int>(QueryKind::kValueText);
    case 0x02:
      return arg <= 1 ? static_cast<int>(QueryKind::kGroupList) : -1;
    case 0x03:
      return static_cast<int>(QueryKind::kParamLabel);
    case 0x04:
      return arg == 0 ? static_cast<int>(QueryKind::kMemoryWord) : -1;
    default:
      return -1;
  }
}

bool IsSetMemoryAddress(const uint8_t* command, int length) {
  // Only bytes 0, 1, 6 and 7 are fixed; bytes 2–5 carry the address word that Control reads.
  return command && length == 8 && command[0] == 0x18 && command[1] == 0x03 && command[6] == 0x0B && command[7] == 0x0C;
}

}  // namespace

std::string Printer::Encode(const Text& text) const {
  // Raw texts are sent as stored; the others are converted with the active profile's code page.
  return text.raw ? text.bytes : Utf8ToCodePage(text.bytes, profile_->codePage);
}

Outcome Printer::Open() {
  Outcome outcome;
  // Counting comes first, so the stage reached by this open decides the faults used below.
  outcome.stateChanged = Enter(static_cast<int>(TransactionKind::kOpen));
  const Faults& faults = profile_->faults;
  // Order of precedence: a result after any write, then the list of results (one per call while it
  // lasts), then the fixed result. With openResults {0, 1}, the first open gives 0, the second 1
  // and the third openResult.
  if (faults.openResultAfterWrite && state_().writes > 0) {
    outcome.result = *faults.openResultAfterWrite;
  } else if (!faults.openResults.empty() && state_().openCalls < faults.openResults.size()) {
    PrinterState& state = state_();
    outcome.result = faults.openResults[state.openCalls];
    ++state.openCalls;
    outcome.stateChanged = true;
  } else {
    outcome.result = faults.openResult;
  }
  memory_.opened = true;
  // Only the low byte counts: 0x101 is ready, 2 is not.
  memory_.ready = (outcome.result & 0xFF) == 1;
  memory_.writeArmed = false;
  return outcome;
}

// A host that goes on after OpenUSBPort said "not ready" gets nothing from the printer.
bool Printer::PortRefuses(const char* call, Outcome& outcome) const {
  // Before any Open the calls go through; only an open that reported not ready blocks them.
  if (!memory_.opened || memory_.ready) return false;
  outcome.errors.push_back(std::string(call) + " after OpenUSBPort reported the port not ready: ignored");
  return true;
}

// Fills `reply`, sets `kind` and returns false for unknown bytes. It changes no state, so the EDS
// case can call it again for the limits.
bool Printer::Answer(const uint8_t* command, int length, std::vector<uint8_t>& reply, QueryKind& kind) const {
  reply.clear();
  if (!command || length != 3 || command[0] != 0x17) return false;
  const uint8_t arg = command[2];
  // The group selected last, or null when the printer has no such group.
  const auto selected = [this]() -> const GroupDef* {
    const int32_t g = state_().selectedGroup;
    return g >= 0 && static_cast<std::size_t>(g) < profile_->groups.size() ? &profile_->groups[g] : nullptr;
  };
  switch (command[1]) {
    case 0x00:
      switch (arg) {
        case 0x00: {
          kind = QueryKind::kFirmwareVersion;
          const std::string text = Encode(profile_->firmware);
          reply.assign(text.begin(), text.end());
          return true;
        }
        case 0x01: {
          kind = QueryKind::kParamLimits;
          const std::size_t count = profile_->limitsCount.value_or(static_cast<uint32_t>(profile_->parameters.size()));
          // Each parameter gives three little-endian words (maximum, minimum, default), 12 bytes,
          // so two parameters give 24 bytes.
          for (std::size_t i = 0; i < count; ++i) {
            const ParamDef& p = profile_->parameters[i];
            PutWord(reply, static_cast<uint32_t>(p.maximum));
            PutWord(reply, static_cast<uint32_t>(p.minimum));
            PutWord(reply, static_cast<uint32_t>(p.def));
          }
          return true;
        }
        case 0x02:
          kind = QueryKind::kParamValues;
          // One word per value, including -1 padding from stages.
          for (int32_t v : state_().values) PutWord(reply, static_cast<uint32_t>(v));
          return true;
        case 0x03: {
          kind = QueryKind::kEdsImage;
          if (profile_->edsData) {
            reply = *profile_->edsData;
          } else {
            // Without an image of its own, the printer's EDS holds its limits records.
            std::vector<uint8_t> limits;
            QueryKind ignored;
            const uint8_t limitsQuery[3] = {0x17, 0x00, 0x01};
            Answer(limitsQuery, 3, limits, ignored);
            // At most 956 bytes of the limits records are taken.
            reply.assign(limits.begin(), limits.begin() + std::min<std::size_t>(limits.size(), 956));
          }
          // The CRC covers the reply before its own word is added. An override replaces it, and
          // badEdsCrc flips the low 16 bits after that. The word is appended as 4 little-endian
          // bytes.
          uint32_t word = Crc16Modbus(reply.data(), static_cast<uint16_t>(reply.size()));
          if (profile_->edsCrcWord) word = *profile_->edsCrcWord;
          if (profile_->faults.badEdsCrc) word ^= 0xFFFF;
          PutWord(reply, word);
          return true;
        }
        case 0x04:
          kind = QueryKind::kStatusWords;
          for (int32_t w : profile_->statusWords) PutWord(reply, static_cast<uint32_t>(w));
          return true;
        default:
          return false;
      }
    case 0x01: {
      kind = QueryKind::kValueText;
      // A value without a text gives an empty reply, still as an answer.
      if (profile_->valueTexts[arg]) {
        const std::string text = Encode(*profile_->valueTexts[arg]);
        reply.assign(text.begin(), text.end());
      }
      return true;
    }
    case 0x02: {
      kind = QueryKind::kGroupList;
      if (arg > 1) return false;
      const GroupDef* group = selected();
      if (!group) {
        reply.push_back(0);  // a group the printer does not have: no entries
        return true;
      }
      // The count byte comes from the per-list override, then countByte, then the row count.
      // Entries are capped by listEntries and the rows: 3 rows with listCount[0] = 5 give [5, p0,
      // p1, p2].
      const uint8_t count = group->countByte.value_or(static_cast<uint8_t>(group->rows.size()));
      reply.push_back(group->listCount[arg].value_or(count));
      const std::size_t entries = std::min<std::size_t>(group->listEntries[arg].value_or(UINT32_MAX), group->rows.size());
      for (std::size_t r = 0; r < entries; ++r) reply.push_back(arg == 0 ? group->rows[r].param : group->rows[r].base);
      return true;
    }
    case 0x03: {
      kind = QueryKind::kParamLabel;
      const GroupDef* group = selected();
      if (group && arg < group->rows.size()) {
        const std::string text = Encode(group->rows[arg].label);
        reply.assign(text.begin(), text.end());
      }
      return true;
    }
    case 0x04: {
      kind = QueryKind::kMemoryWord;
      if (arg != 0) return false;
      // The word at the address last set by Control; an address not in the profile reads 0.
      const auto it = profile_->memory.find(state_().memoryAddress);
      PutWord(reply, it == profile_->memory.end() ? 0u : it->second);
      return true;
    }
    default:
      return false;
  }
}

Outcome Printer::Query(const uint8_t* command, int length, int capacity) {
  Outcome outcome;
  // Any call between the write-parameters command and the data disarms the write.
  memory_.writeArmed = false;
  // A refused query is not counted.
  if (PortRefuses("UsbPrinterGetCmd", outcome)) return outcome;
  if (const int counted = QueryKindOf(command, length); counted >= 0) outcome.stateChanged = Enter(counted);
  std::vector<uint8_t> reply;
  QueryKind kind = QueryKind::kFirmwareVersion;
  if (!Answer(command, length, reply, kind)) {
    outcome.errors.push_back("unknown query " + BytesField(command, length) + ": ignored");
    return outcome;
  }
  const ReplyFault& fault = profile_->faults.replies[static_cast<int>(kind)];
  // The length fault truncates first, then the capacity does. For example, 24 bytes with capacity
  // 16 gives 16 bytes. The reported length defaults to what was kept, but a fault can report
  // another.
  if (fault.length && reply.size() > *fault.length) reply.resize(*fault.length);
  // Whatever the printer has to say, the buffer is never overrun.
  const std::size_t room = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
  if (reply.size() > room) reply.resize(room);
  outcome.replyLength = fault.reportedLength.value_or(static_cast<uint32_t>(reply.size()));
  outcome.reply = std::move(reply);
  return outcome;
}

Outcome Printer::Control(const uint8_t* command, int length) {
  Outcome outcome;
  memory_.writeArmed = false;
  if (PortRefuses("UsbPrinterSetCmd", outcome)) return outcome;
  const bool eight = command && length == 8;
  // Classification for counting runs first, so the stage reached by this command's count handles
  // it. Test pages match with any length of 8 or more.
  int counted = -1;
  if (eight && Matches(command, kSelectGroup, true)) counted = static_cast<int>(TransactionKind::kSelectGroup);
  if (eight && Matches(command, kWriteParams, false)) counted = static_cast<int>(TransactionKind::kWriteParams);
  if (eight && Matches(command, kRestoreDefaults, false)) counted = static_cast<int>(TransactionKind::kRestoreDefaults);
  if (command && length >= 8 && Matches(command, kPrintTestPage, false)) counted = static_cast<int>(TransactionKind::kPrintTestPage);
  if (IsSetMemoryAddress(command, length)) counted = static_cast<int>(TransactionKind::kSetMemoryAddress);
  if (counted >= 0) outcome.stateChanged = Enter(counted);
  if (eight && Matches(command, kSelectGroup, true)) {
    // A group number outside the profile's groups is stored all the same; Answer then treats it as
    // an empty group.
    state_().selectedGroup = command[2];
    outcome.stateChanged = true;
  } else if (eight && Matches(command, kWriteParams, false)) {
    // Only arms the next Write; the write itself is counted there.
    memory_.writeArmed = true;
  } else if (eight && Matches(command, kRestoreDefaults, false)) {
    // A write too: counted, and dropped by a printer that drops writes.
    PrinterState& state = state_();
    // Counted even when writes are dropped, so openResultAfterWrite sees it. A reset keeps the
    // number of values and sets each to -1.
    ++state.writes;
    if (!profile_->faults.dropWrites) std::fill(state.values.begin(), state.values.end(), -1);
    outcome.stateChanged = true;
  } else if (command && length >= 8 && Matches(command, kPrintTestPage, false)) {
    // The test page comes as one block (320 bytes); what follows the command is not read.
    ++state_().testPagesPrinted;
    outcome.stateChanged = true;
  } else if (IsSetMemoryAddress(command, length)) {
    // The address is the little-endian word in bytes 2–5.
    state_().memoryAddress = static_cast<uint32_t>(GetWord(command + 2));
    outcome.stateChanged = true;
  } else {
    outcome.errors.push_back("unknown command " + BytesField(command, length) + ": ignored");
  }
  return outcome;
}

Outcome Printer::Write(const uint8_t* data, int length) {
  Outcome outcome;
  // Read before clearing, so only the call right before decides.
  const bool armed = memory_.writeArmed;
  memory_.writeArmed = false;
  if (PortRefuses("PrinterWriteUsb", outcome)) return outcome;
  // Not counted itself: it uses the stage chosen by the counts so far.
  SelectStage();  // the block belongs to the write command's transaction, counted there
  if (!armed) {
    outcome.errors.push_back("PrinterWriteUsb without CMD_WRITE_PARAMS just before it: data ignored");
    return outcome;
  }
  PrinterState& state = state_();
  // Counted before dropWrites is checked, as in the restore case.
  ++state.writes;
  outcome.stateChanged = true;
  // A printer that drops the block: the command and the data arrived, the values stay.
  if (profile_->faults.dropWrites) return outcome;
  const std::size_t count = data && length > 0 ? static_cast<std::size_t>(length) / 4 : 0;
  if (length > 0 && length % 4 != 0) {
    outcome.errors.push_back("value array of " + std::to_string(length) + " bytes: the last " +
                             std::to_string(length % 4) + " ignored");
  }
  std::vector<int32_t>& values = state.values;
  // The block replaces the values: 10 bytes give 2 values plus an error about the last 2, and a
  // null pointer gives none.
  values.resize(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = GetWord(data + 4 * i);
  return outcome;
}

}  // namespace velmo::sim
