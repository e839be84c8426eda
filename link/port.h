#pragma once
// The port transaction: one binding of the USB port component per printer operation.
// Load the component, OpenUSBPort, the operation's export only when the port is ready,
// unload on every path. Nothing is kept between transactions.

#include <cstdint>
#include <vector>

#include "link/commands.h"
#include "link/message_sink.h"
#include "link/port_loader.h"

namespace velmo {

// Outcome of one transaction. Only kSent means the operation's export was called.
enum class PortStatus : int {
  kSent = 0,
  kLibraryMissing = 1,  // the not-found message was shown
  kPortNotReady = 2,    // OpenUSBPort's low 8 bits were not 1; nothing sent, no message
  kExportMissing = 3,   // the library lacks an export the operation needs; nothing sent
};

struct Reply {
  std::vector<uint8_t> bytes;  // the reply, at most the query's capacity
  uint32_t reportedLength = 0; // the length the component reported, unclamped
};

// Told at the end of every transaction of a port, whatever its outcome, once the component
// has been released (a load's progress counts them).
class TransactionListener {
 public:
  virtual ~TransactionListener() = default;
  virtual void TransactionDone() = 0;
};

class PrinterPort {
 public:
  PrinterPort(PortLoader& loader, MessageSink& sink) : loader_(loader), sink_(sink) {}

  // A transaction without a command: the low 8 bits of OpenUSBPort's result, 0 when the
  // library is missing (after the message). Any nonzero value means present.
  uint8_t Probe();

  // UsbPrinterGetCmd with the query's 3 bytes and capacity. The reply length is preset
  // to 0; a reported length above the capacity is kept in reportedLength but never read
  // beyond the buffer.
  PortStatus Query(const QueryCommand& query, Reply& reply);

  // UsbPrinterSetCmd with the given bytes (a control command, or the test-page block).
  PortStatus Control(const uint8_t* bytes, uint32_t length);
  PortStatus Control(const ControlCommand& command) { return Control(command.data(), kControlLength); }

  // UsbPrinterSetCmd with the command, then PrinterWriteUsb with the data, in one
  // transaction. Both exports are looked up before either is called, so the printer
  // never gets the command without its data.
  PortStatus Write(const ControlCommand& command, const uint8_t* data, uint32_t length);

  MessageSink& sink() { return sink_; }

  // The listener told after each transaction from now on; null for none.
  void SetListener(TransactionListener* listener) { listener_ = listener; }
  TransactionListener* Listener() const { return listener_; }

 private:
  enum class Opened { kReady, kMissing, kNotReady };
  std::unique_ptr<PortLibrary> Open(Opened& how, uint8_t* probe = nullptr);
  uint8_t ProbeOnce();
  PortStatus QueryOnce(const QueryCommand& query, Reply& reply);
  PortStatus ControlOnce(const uint8_t* bytes, uint32_t length);
  PortStatus WriteOnce(const ControlCommand& command, const uint8_t* data, uint32_t length);
  // Tells the listener that a transaction has ended; passes its result on.
  template <typename T>
  T Ended(T result) {
    if (listener_) listener_->TransactionDone();
    return result;
  }

  PortLoader& loader_;
  MessageSink& sink_;
  TransactionListener* listener_ = nullptr;
};

}  // namespace velmo
