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

// The text of a message, as its box shows it ("cr:0x2ba1 0x12ba1": the CRCs in lower-case
// hexadecimal after "0x"; "Error too big! EDS_LMT_SIZE:1537": the length claimed, read as
// the signed number it is sent as).
std::u16string MessageText(const Message& message);

// The messages of a warning, in the order they are shown: a failed EDS check two
// (kEdsBad, then kEdsCrc), a limits reply that claims too much one.
std::vector<Message> WarningMessages(const ReadWarning& warning);
// Their texts, in the same order.
std::vector<std::u16string> WarningTexts(const ReadWarning& warning);

// The listener of a port that tells the user of every transaction whose component could
// not be loaded, then passes the transaction on to the next listener, if any.
class PortMessages : public TransactionListener {
 public:
  explicit PortMessages(MessageSink& sink) : sink_(sink) {}

  void TransactionDone(const Transaction& record) override;
  void SetNext(TransactionListener* next) { next_ = next; }

  // A reader's warnings, each of their messages in order.
  void Show(const std::vector<ReadWarning>& warnings);
  void Show(MessageCode code) { sink_.ShowMessage({code, 0, 0}); }

 private:
  MessageSink& sink_;
  TransactionListener* next_ = nullptr;
};

}  // namespace velmo
