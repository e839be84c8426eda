#pragma once
// A tap at the port component's boundary: it loads the component through the system
// loader, as the monitor does, and hands the port transaction stand-ins for the four
// exports that call the component's own and note each call with its bytes and the reply.
// The tool thus runs the core's own transactions unchanged, and still knows whether every
// one of them reached the printer, and the very bytes of every text the printer sent.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "link/port_loader.h"

namespace velmo::config {

struct TappedCall {
  enum class Export { kGetCmd, kSetCmd, kWriteUsb };
  Export call = Export::kGetCmd;
  std::vector<uint8_t> bytes;  // the command, or the data written
  uint32_t capacity = 0;       // UsbPrinterGetCmd: the reply capacity
  std::vector<uint8_t> reply;  // UsbPrinterGetCmd: the reply bytes, never beyond the capacity
  uint32_t replyLength = 0;    // UsbPrinterGetCmd: the length the component reported
};

struct TappedTransaction {
  bool loaded = false;               // the component could be loaded
  std::optional<int> openResult;     // what OpenUSBPort gave, when it was called
  std::vector<TappedCall> calls;     // the operation's calls, in order

  // The transaction reached the printer: loaded, the port ready, the operation's export called.
  bool Ran() const { return loaded && openResult && (*openResult & 0xFF) == 1 && !calls.empty(); }
};

class PortTap : public PortLoader {
 public:
  explicit PortTap(PortLoader& inner) : inner_(inner) {}
  std::unique_ptr<PortLibrary> Load() override;

  const std::vector<TappedTransaction>& transactions() const { return transactions_; }
  // Every transaction since `from` (an index into transactions()) reached the printer.
  bool AllRanSince(std::size_t from) const;
  std::size_t count() const { return transactions_.size(); }

 private:
  PortLoader& inner_;
  std::vector<TappedTransaction> transactions_;
};

}  // namespace velmo::config
