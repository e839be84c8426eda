/*
 * Records each transaction's calls to the port component. PortTap::Load appends a
 * TappedTransaction, loads the real library through the inner loader and, on success, returns a
 * TapLibrary bound to that entry's index. TapLibrary::Find keeps the real pointers for four known
 * exports and hands back recording wrappers in their place. The wrappers are plain functions with
 * no context, so they reach the library through g_current. AllRanSince then judges the recorded
 * entries.
 */
#include "config/port_tap.h"

#include <cstring>

#include "link/port_api.h"

namespace velmo::config {

namespace {

// One loaded component, seen through the tap. A transaction holds one library at a time
// and runs on one thread, so the stand-ins find theirs in one place.
class TapLibrary;
// Each TapLibrary constructor sets this pointer. A destructor clears it only while it still points
// at that library, so destroying an older library leaves a newer one reachable.
TapLibrary* g_current = nullptr;

class TapLibrary : public PortLibrary {
 public:
  TapLibrary(std::unique_ptr<PortLibrary> inner, std::vector<TappedTransaction>& log, std::size_t index)
      : inner_(std::move(inner)), log_(log), index_(index) {
    g_current = this;
  }
  ~TapLibrary() override {
    if (g_current == this) g_current = nullptr;
  }

  void* Find(const char* exportName) override;

  // This indexes the log on every call instead of keeping a reference, because a later Load's
  // emplace_back may reallocate the vector.
  TappedTransaction& transaction() { return log_[index_]; }

  // These are the real exports, null until Find resolves them. A wrapper whose export is null
  // returns 0 and records nothing.
  OpenUSBPortFn open = nullptr;
  UsbPrinterGetCmdFn get = nullptr;
  UsbPrinterSetCmdFn set = nullptr;
  PrinterWriteUsbFn write = nullptr;

 private:
  std::unique_ptr<PortLibrary> inner_;
  std::vector<TappedTransaction>& log_;
  std::size_t index_;
};

int VELMO_PORT_CALL TapOpen() {
  TapLibrary* lib = g_current;
  // With no result recorded, openResult stays empty and Ran() is false for this transaction.
  if (!lib || !lib->open) return 0;
  const int result = lib->open();
  lib->transaction().openResult = result;
  return result;
}

int VELMO_PORT_CALL TapGet(const unsigned char* command, int length, unsigned char* reply, int capacity,
                           unsigned int* replyLength) {
  TapLibrary* lib = g_current;
  if (!lib || !lib->get) return 0;
  const int result = lib->get(command, length, reply, capacity, replyLength);
  TappedCall call;
  call.call = TappedCall::Export::kGetCmd;
  if (command && length > 0) call.bytes.assign(command, command + length);
  // A negative capacity counts as 0, so no reply bytes are kept.
  call.capacity = capacity > 0 ? static_cast<uint32_t>(capacity) : 0;
  call.replyLength = replyLength ? *replyLength : 0;
  // Only what lies inside the caller's buffer, whatever length the component claims.
  const uint32_t kept = call.replyLength < call.capacity ? call.replyLength : call.capacity;
  // For example, a capacity of 64 with a claimed length of 100 keeps 64 bytes, while a claimed
  // length of 10 keeps 10.
  if (reply && kept > 0) call.reply.assign(reply, reply + kept);
  lib->transaction().calls.push_back(std::move(call));
  return result;
}

int VELMO_PORT_CALL TapSet(const unsigned char* command, int length) {
  TapLibrary* lib = g_current;
  if (!lib || !lib->set) return 0;
  const int result = lib->set(command, length);
  TappedCall call;
  call.call = TappedCall::Export::kSetCmd;
  if (command && length > 0) call.bytes.assign(command, command + length);
  lib->transaction().calls.push_back(std::move(call));
  return result;
}

int VELMO_PORT_CALL TapWrite(const unsigned char* data, int length) {
  TapLibrary* lib = g_current;
  if (!lib || !lib->write) return 0;
  const int result = lib->write(data, length);
  TappedCall call;
  call.call = TappedCall::Export::kWriteUsb;
  if (data && length > 0) call.bytes.assign(data, data + length);
  lib->transaction().calls.push_back(std::move(call));
  return result;
}

void* TapLibrary::Find(const char* exportName) {
  // An export the component lacks stays missing: the transaction sees what it would see.
  void* real = inner_->Find(exportName);
  if (!real) return nullptr;
  if (std::strcmp(exportName, kOpenUSBPort) == 0) {
    open = reinterpret_cast<OpenUSBPortFn>(real);
    return reinterpret_cast<void*>(&TapOpen);
  }
  if (std::strcmp(exportName, kUsbPrinterGetCmd) == 0) {
    get = reinterpret_cast<UsbPrinterGetCmdFn>(real);
    return reinterpret_cast<void*>(&TapGet);
  }
  if (std::strcmp(exportName, kUsbPrinterSetCmd) == 0) {
    set = reinterpret_cast<UsbPrinterSetCmdFn>(real);
    return reinterpret_cast<void*>(&TapSet);
  }
  if (std::strcmp(exportName, kPrinterWriteUsb) == 0) {
    write = reinterpret_cast<PrinterWriteUsbFn>(real);
    return reinterpret_cast<void*>(&TapWrite);
  }
  // Any other export is passed through unchanged, and its calls go unrecorded.
  return real;
}

}  // namespace

std::unique_ptr<PortLibrary> PortTap::Load() {
  // The entry is appended before the load, so a failed load still leaves an entry whose loaded is
  // false, and AllRanSince over it fails.
  transactions_.emplace_back();
  std::unique_ptr<PortLibrary> inner = inner_.Load();
  if (!inner) return nullptr;
  transactions_.back().loaded = true;
  return std::make_unique<TapLibrary>(std::move(inner), transactions_, transactions_.size() - 1);
}

bool PortTap::AllRanSince(std::size_t from) const {
  // A `from` equal to count() checks nothing and returns true.
  for (std::size_t i = from; i < transactions_.size(); ++i) {
    if (!transactions_[i].Ran()) return false;
  }
  return true;
}

}  // namespace velmo::config
