/*
 * Plays the printer's USB port component for the fuzz target. ParseScript turns the input bytes
 * into a Script of replies, fallback replies, per-transaction faults, an address text and
 * selection overrides. Load starts one transaction and picks the fault that applies to it. The
 * static exports, which the program calls through plain function pointers, find the one live
 * FakeComponent through current_. They check the order of calls against loaded_, ready_ and
 * writeArmed_, and answer queries from the script using selectedGroup_, which outlives each
 * transaction.
 */
#include "fuzz/fake_component.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/commands.h"
#include "link/port_api.h"

namespace velmo::fuzz {

namespace {

// Reads the input front to back; every read fails once the input is used up.
class Reader {
 public:
  Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool U8(uint8_t& v) {
    if (pos_ >= size_) return false;
    v = data_[pos_++];
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t a, b;
    if (!U8(a) || !U8(b)) return false;
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    v = static_cast<uint16_t>(a | (b << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t a, b;
    if (!U16(a) || !U16(b)) return false;
    // Two u16 values, low half first: the bytes 78 56 34 12 give 0x12345678.
    v = a | (static_cast<uint32_t>(b) << 16);
    return true;
  }
  bool Bytes(std::size_t n, std::vector<uint8_t>& out) {
    // Written as size_ - pos_ so that pos_ + n cannot overflow; pos_ never passes size_.
    if (size_ - pos_ < n) return false;
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool ReadFault(Reader& in, Fault& fault) {
  uint8_t flags;
  if (!in.U8(flags)) return false;
  fault.libraryMissing = flags & 0x01;
  fault.openMissing = flags & 0x02;
  fault.getMissing = flags & 0x04;
  fault.setMissing = flags & 0x08;
  fault.writeMissing = flags & 0x10;
  if (flags & 0x20) {
    uint32_t open;
    if (!in.U32(open)) return false;
    // The cast keeps the bit pattern, so 0xFFFFFFFF becomes -1.
    fault.openResult = static_cast<int32_t>(open);
  }
  // The top two bits give 0 to 3, matching the Length values in order; flags 0x80 gives
  // kAboveCapacity, which then reads one more byte.
  fault.length = static_cast<Fault::Length>(flags >> 6);
  if (fault.length == Fault::Length::kAboveCapacity) {
    uint8_t extra;
    if (!in.U8(extra)) return false;
    fault.lengthValue = extra;
  } else if (fault.length == Fault::Length::kGiven) {
    if (!in.U32(fault.lengthValue)) return false;
  }
  return true;
}

}  // namespace

Script ParseScript(const uint8_t* data, std::size_t size) {
  Script script;
  Reader in(data, size);
  uint8_t kind;
  // A record cut short returns what was built so far and drops that record; kinds 6 and 7 read no
  // body and go straight to the next kind byte.
  while (in.U8(kind)) {
    switch (kind % 8) {
      case 0: {
        uint8_t selector, arg, group;
        uint16_t length;
        std::vector<uint8_t> bytes;
        if (!in.U8(selector) || !in.U8(arg) || !in.U8(group) || !in.U16(length) || !in.Bytes(length, bytes)) {
          return script;
        }
        // A later record with the same selector, argument and group replaces the earlier one.
        script.replies[{selector, arg, group}] = std::move(bytes);
        break;
      }
      case 1: {
        uint8_t selector;
        uint16_t length;
        std::vector<uint8_t> bytes;
        if (!in.U8(selector) || !in.U16(length) || !in.Bytes(length, bytes)) return script;
        script.fallbacks[selector] = std::move(bytes);
        break;
      }
      case 2: {
        uint16_t transaction;
        Fault fault;
        if (!in.U16(transaction) || !ReadFault(in, fault)) return script;
        script.faults[transaction] = fault;
        break;
      }
      case 3:
        if (!ReadFault(in, script.defaultFault)) return script;
        break;
      case 4: {
        uint8_t count;
        if (!in.U8(count)) return script;
        std::u16string text;
        for (uint8_t i = 0; i < count; ++i) {
          uint16_t c;
          if (!in.U16(c)) return script;
          text.push_back(static_cast<char16_t>(c));
        }
        script.address = std::move(text);
        break;
      }
      case 5: {
        SelectionOverride s;
        if (!in.U8(s.page) || !in.U8(s.row) || !in.U8(s.how)) return script;
        // Only how 6 carries a value; every other how leaves value at 0.
        if (s.how == 6) {
          uint32_t value;
          if (!in.U32(value)) return script;
          s.value = static_cast<int32_t>(value);
        }
        script.selections.push_back(s);
        break;
      }
      default:
        break;
    }
  }
  return script;
}

// Set by the constructor and cleared by the destructor, so at most one instance exists while the
// exports run.
FakeComponent* FakeComponent::current_ = nullptr;

void FakeComponent::Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken invariant: %s\n", what);
  std::abort();
}

FakeComponent::FakeComponent(Script script) : script_(std::move(script)) {
  Check(current_ == nullptr, "one fake component at a time");
  current_ = this;
}

FakeComponent::~FakeComponent() {
  // Every Library must already be destroyed; its destructor clears loaded_.
  Check(!loaded_, "the library is released at the end of every transaction");
  current_ = nullptr;
}

const Fault& FakeComponent::FaultOf(uint64_t transaction) const {
  // Record keys are u16, so only transactions 0 to 65535 can have their own fault; later ones take
  // defaultFault.
  const auto it = script_.faults.find(static_cast<uint32_t>(transaction));
  return it != script_.faults.end() ? it->second : script_.defaultFault;
}

// One loaded copy of the component, with the exports this transaction's fault leaves it.
class FakeComponent::Library : public PortLibrary {
 public:
  explicit Library(const Fault& fault) : fault_(fault) {}
  ~Library() override {
    Check(current_->loaded_, "a library is released once");
    current_->loaded_ = false;
  }
  void* Find(const char* name) override {
    Check(current_->loaded_, "exports are looked up on a loaded library");
    // A missing export and an unknown name both give null.
    if (std::strcmp(name, kOpenUSBPort) == 0) return fault_.openMissing ? nullptr : Address(&OpenUSBPort);
    if (std::strcmp(name, kUsbPrinterGetCmd) == 0) return fault_.getMissing ? nullptr : Address(&UsbPrinterGetCmd);
    if (std::strcmp(name, kUsbPrinterSetCmd) == 0) return fault_.setMissing ? nullptr : Address(&UsbPrinterSetCmd);
    if (std::strcmp(name, kPrinterWriteUsb) == 0) return fault_.writeMissing ? nullptr : Address(&PrinterWriteUsb);
    return nullptr;
  }

 private:
  template <class F>
  static void* Address(F f) {
    return reinterpret_cast<void*>(f);
  }
  Fault fault_;
};

std::unique_ptr<PortLibrary> FakeComponent::Load() {
  Check(!loaded_, "transactions do not nest");
  // Post-increment: the probe is transaction 0, and a load that fails still counts. The exports
  // look up this load's fault with transactions - 1.
  const Fault& fault = FaultOf(transactions++);
  if (fault.libraryMissing) return nullptr;
  loaded_ = true;
  // Readiness and the armed write are reset on each load, so a port readied in an earlier
  // transaction does not count.
  ready_ = writeArmed_ = false;
  return std::make_unique<Library>(fault);
}

int FakeComponent::OpenUSBPort() {
  FakeComponent& self = *current_;
  Check(self.loaded_, "OpenUSBPort on a loaded library");
  const int32_t result = self.FaultOf(self.transactions - 1).openResult;
  // Ready only when the low byte is 1: 0x101 counts as ready, 2 does not.
  self.ready_ = (result & 0xFF) == 1;
  self.writeArmed_ = false;
  return result;
}

int FakeComponent::UsbPrinterGetCmd(const unsigned char* command, int length, unsigned char* reply, int capacity,
                                    unsigned int* replyLength) {
  FakeComponent& self = *current_;
  Check(self.loaded_ && self.ready_, "UsbPrinterGetCmd only after OpenUSBPort reported ready");
  Check(command != nullptr && length == static_cast<int>(kQueryLength), "a query has 3 command bytes");
  Check(reply != nullptr && capacity > 0 && replyLength != nullptr, "a query has a reply buffer");
  Check(*replyLength == 0, "the reply length is preset to 0");
  // Any query between the write command and PrinterWriteUsb disarms the write.
  self.writeArmed_ = false;
  self.Reply(command, reply, capacity, replyLength);
  return 1;
}

void FakeComponent::Reply(const unsigned char* command, unsigned char* reply, int capacity,
                          unsigned int* replyLength) {
  const std::vector<uint8_t>* bytes = nullptr;
  const uint8_t selector = command[1], arg = command[2];
  // Tries the selected group first, then the 0xFF wildcard; the selector's fallback is used only
  // when neither matches.
  for (uint8_t group : {selectedGroup_, uint8_t{0xFF}}) {
    const auto it = script_.replies.find({selector, arg, group});
    if (it != script_.replies.end()) {
      bytes = &it->second;
      break;
    }
  }
  if (!bytes) {
    const auto it = script_.fallbacks.find(selector);
    if (it != script_.fallbacks.end()) bytes = &it->second;
  }
  // The copy is clipped to the capacity, while the reported length follows the fault. With
  // capacity 64, kAboveCapacity and lengthValue 5, 64 bytes at most are written but 70 is
  // reported.
  const std::size_t n = bytes ? std::min<std::size_t>(bytes->size(), static_cast<std::size_t>(capacity)) : 0;
  if (n) std::memcpy(reply, bytes->data(), n);
  const Fault& fault = FaultOf(transactions - 1);
  switch (fault.length) {
    case Fault::Length::kHonest:
      *replyLength = static_cast<unsigned int>(n);
      break;
    case Fault::Length::kZero:
      *replyLength = 0;
      break;
    case Fault::Length::kAboveCapacity:
      *replyLength = static_cast<unsigned int>(capacity) + 1 + fault.lengthValue;
      break;
    case Fault::Length::kGiven:
      *replyLength = fault.lengthValue;
      break;
  }
}

int FakeComponent::UsbPrinterSetCmd(const unsigned char* command, int length) {
  FakeComponent& self = *current_;
  Check(self.loaded_ && self.ready_, "UsbPrinterSetCmd only after OpenUSBPort reported ready");
  Check(command != nullptr && length >= static_cast<int>(kControlLength), "a control command has 8 bytes or more");
  self.Control(command, length);
  return 1;
}

void FakeComponent::Control(const unsigned char* command, int length) {
  // The printer's own view of the commands, not the program's table.
  static const uint8_t write[8] = {0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
  // Armed only by exactly 8 bytes equal to the write command; any other control command disarms
  // it.
  writeArmed_ = length == static_cast<int>(kControlLength) && std::equal(write, write + 8, command);
  // The printer keeps the selected group between transactions.
  if (command[0] == 0x18 && command[1] == 0x00) selectedGroup_ = command[2];
}

int FakeComponent::PrinterWriteUsb(const unsigned char* data, int length) {
  FakeComponent& self = *current_;
  Check(self.loaded_ && self.ready_, "PrinterWriteUsb only after OpenUSBPort reported ready");
  Check(self.writeArmed_, "PrinterWriteUsb only right after the write command in the same transaction");
  Check(length >= 0 && (length == 0 || data != nullptr), "the value block is readable");
  self.writeArmed_ = false;
  // Keeps the block for the fuzz target's size and value checks.
  self.written.push_back({std::vector<uint8_t>(data, data + length)});
  return 1;
}

}  // namespace velmo::fuzz
