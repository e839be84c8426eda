#pragma once
// The port transaction: one binding of the USB port component per printer operation.
// Load the component, OpenUSBPort, the operation's export only when the port is ready,
// unload on every path. Nothing is kept between transactions, and nothing is shown: each
// transaction hands back its record, and the program above decides what the user sees.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "link/commands.h"
#include "link/port_loader.h"

namespace velmo {

// Outcome of one transaction. Only kSent means the operation's exports were called (a
// probe, which has none, is kSent when the port was ready).
enum class PortStatus : int {
  kSent = 0,
  kLibraryMissing = 1,  // the component could not be loaded
  kPortNotReady = 2,    // OpenUSBPort's low 8 bits were not 1 (or it is missing); nothing sent
  kExportMissing = 3,   // the library lacks an export the operation needs; nothing sent
};

struct Reply {
  std::vector<uint8_t> bytes;  // the reply, at most the query's capacity
  uint32_t reportedLength = 0; // the length the component reported, unclamped
};

// Whether the transaction looked an export up, and found it.
enum class Lookup : uint8_t { kNotLooked, kFound, kMissing };

// What one transaction did.
struct Transaction {
  PortStatus status = PortStatus::kLibraryMissing;
  bool loaded = false;  // the component could be loaded
  Lookup openUSBPort = Lookup::kNotLooked;
  Lookup usbPrinterGetCmd = Lookup::kNotLooked;
  Lookup usbPrinterSetCmd = Lookup::kNotLooked;
  Lookup printerWriteUsb = Lookup::kNotLooked;
  std::optional<int32_t> openResult;  // OpenUSBPort's whole result, when it was called
  std::vector<uint8_t> sent;          // the command given to UsbPrinterGetCmd or UsbPrinterSetCmd, once called
  std::vector<uint8_t> written;       // the data given to PrinterWriteUsb, once called
  uint32_t capacity = 0;              // a query's reply capacity
  Reply reply;                        // a query's reply and the length the component reported

  // The port was ready (OpenUSBPort's low 8 bits were 1) and the operation's exports were
  // called. A probe calls none beyond OpenUSBPort: for a probe, Ran() says the port was ready.
  bool Ran() const { return status == PortStatus::kSent; }
  // What the start-up probe looks at: the low 8 bits of OpenUSBPort's result, 0 when the
  // component or its OpenUSBPort is missing. Any nonzero value means present.
  uint8_t ProbeResult() const { return openResult ? static_cast<uint8_t>(*openResult & 0xFF) : 0; }
};

// Told at the end of every transaction of a port, whatever its outcome, once the component
// has been released.
class TransactionListener {
 public:
  virtual ~TransactionListener() = default;
  virtual void TransactionDone(const Transaction& record) = 0;
};

class PrinterPort {
 public:
  explicit PrinterPort(PortLoader& loader) : loader_(loader) {}

  // A transaction without a command: the component loaded and OpenUSBPort called.
  Transaction Probe();

  // UsbPrinterGetCmd with the query's 3 bytes and capacity. The reply length is preset
  // to 0; a reported length above the capacity is kept in reportedLength but never read
  // beyond the buffer.
  Transaction Query(const QueryCommand& query);

  // UsbPrinterSetCmd with the given bytes (a control command, or the test-page block).
  Transaction Control(const uint8_t* bytes, uint32_t length);
  Transaction Control(const ControlCommand& command) { return Control(command.data(), kControlLength); }

  // UsbPrinterSetCmd with the command, then PrinterWriteUsb with the data, in one
  // transaction. Both exports are looked up before either is called, so the printer
  // never gets the command without its data.
  Transaction Write(const ControlCommand& command, const uint8_t* data, uint32_t length);

  // The listener told after each transaction from now on; null for none.
  void SetListener(TransactionListener* listener) { listener_ = listener; }
  TransactionListener* Listener() const { return listener_; }

 private:
  std::unique_ptr<PortLibrary> Open(Transaction& record);
  void QueryOnce(const QueryCommand& query, Transaction& record);
  void ControlOnce(const uint8_t* bytes, uint32_t length, Transaction& record);
  void WriteOnce(const ControlCommand& command, const uint8_t* data, uint32_t length, Transaction& record);
  // Tells the listener that a transaction has ended; passes its record on.
  Transaction Ended(Transaction record) {
    if (listener_) listener_->TransactionDone(record);
    return record;
  }

  PortLoader& loader_;
  TransactionListener* listener_ = nullptr;
};

}  // namespace velmo
