#pragma once
// What the user is told of what the port and the readers hand back, with the texts of
// texts.h and in the order the outcomes come: a transaction that could not load the port
// component says so as it ends, and a reader's warnings follow its transaction. The
// monitor shows them as message boxes, the companion tool writes them to its error output.

#include <string>
#include <vector>

#include "core/message_sink.h"
#include "link/port.h"
#include "printerdata/readers.h"

namespace velmo {

// The texts of a warning, in the order they are shown: a failed EDS check two ("eds data
// bad!", then "cr:" with the CRC computed and the CRC stored), a limits reply that claims
// too much one (with the length it claimed, read as the signed number it is sent as).
std::vector<std::u16string> WarningTexts(const ReadWarning& warning);

// The listener of a port that tells the user of every transaction whose component could
// not be loaded, then passes the transaction on to the next listener, if any.
class PortMessages : public TransactionListener {
 public:
  explicit PortMessages(MessageSink& sink) : sink_(sink) {}

  void TransactionDone(const Transaction& record) override;
  void SetNext(TransactionListener* next) { next_ = next; }

  // A reader's warnings, each of their texts in order.
  void Show(const std::vector<ReadWarning>& warnings);
  void Show(const std::u16string& text) { sink_.ShowMessage(text); }

 private:
  MessageSink& sink_;
  TransactionListener* next_ = nullptr;
};

}  // namespace velmo
