#pragma once
// An in-process USB port component for the fuzz target, driven by the fuzz input: whether
// the library loads and which exports it has, every OpenUSBPort result, and every reply's
// bytes and reported length. It stands where VelmoDotPrinterUSBPort.dll stands, behind the
// program's own PrinterPort, and checks on every call that the program uses it as a port
// component may be used.
//
// The input is a list of records, read front to back until the input ends (a record cut
// short ends the list). A record starts with its kind byte (taken modulo 8):
//
//   0 reply      selector, argument, group, length (u16 LE), bytes
//                the reply to query 17 selector argument while `group` is selected
//                (group 0xFF: whatever group is selected)
//   1 fallback   selector, length (u16 LE), bytes
//                the reply to every query 17 selector .. that has no reply record
//   2 fault      transaction (u16 LE), fault: what happens in that transaction (counted
//                from 0, the probe; every load of the library is one transaction)
//   3 faults     fault: what happens in every transaction without a fault record
//   4 address    count, count x 2 bytes (UTF-16 LE): the text of the memory peek's address box
//   5 selection  page, row, how [, value (i32 LE) when how is 6]: the selection Save reads for
//                that row: 0 none (-1), 1 one past the last item, 2 INT32_MAX, 3 INT32_MIN,
//                4 the first item, 5 the last item, 6 the value given
//   6, 7         ignored (no body)
//
// A fault is a flags byte, then what the flags ask for:
//   bit 0        the library does not load
//   bits 1 to 4  the library lacks OpenUSBPort, UsbPrinterGetCmd, UsbPrinterSetCmd, PrinterWriteUsb
//   bit 5        OpenUSBPort returns the i32 that follows (otherwise 1)
//   bits 6, 7    the reply length reported: 0 the bytes written, 1 zero, 2 the capacity plus
//                one plus the byte that follows, 3 the u32 that follows (up to 0xFFFFFFFF)
//
// A query with no reply gets no bytes. A reply is never written past the capacity the
// caller gives, whatever length is reported.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "link/port_loader.h"

namespace velmo::fuzz {

struct Fault {
  bool libraryMissing = false;
  bool openMissing = false, getMissing = false, setMissing = false, writeMissing = false;
  int32_t openResult = 1;
  enum class Length { kHonest, kZero, kAboveCapacity, kGiven } length = Length::kHonest;
  uint32_t lengthValue = 0;  // kAboveCapacity: added to capacity + 1; kGiven: the length
};

// A selection that Save reads for one row, instead of the one the row plan made.
struct SelectionOverride {
  uint8_t page = 0;
  uint8_t row = 0;
  uint8_t how = 0;  // as in the record
  int32_t value = 0;
};

struct Script {
  std::map<std::tuple<uint8_t, uint8_t, uint8_t>, std::vector<uint8_t>> replies;  // selector, arg, group
  std::map<uint8_t, std::vector<uint8_t>> fallbacks;                               // by selector
  std::map<uint32_t, Fault> faults;                                                // by transaction
  Fault defaultFault;
  std::u16string address;
  std::vector<SelectionOverride> selections;
};

Script ParseScript(const uint8_t* data, std::size_t size);

// What reached the printer through PrinterWriteUsb, one entry per call.
struct Written {
  std::vector<uint8_t> bytes;
};

// One fake component for one input. It checks, and aborts the process with a message on a
// breach (libFuzzer then keeps the input):
// - transactions do not nest, and each loaded library is released before the next load;
// - OpenUSBPort is called only on a loaded library, and every other export only on a
//   loaded library whose OpenUSBPort reported ready (low 8 bits 1) in the same load;
// - queries have 3 command bytes, a capacity, and a reply length preset to 0;
// - PrinterWriteUsb only right after UsbPrinterSetCmd with the 8-byte write command.
class FakeComponent : public PortLoader {
 public:
  explicit FakeComponent(Script script);
  ~FakeComponent() override;

  std::unique_ptr<PortLibrary> Load() override;

  // Transactions so far, failed loads included.
  uint64_t transactions = 0;
  std::vector<Written> written;

  // Aborts with `what` when `ok` is false.
  static void Check(bool ok, const char* what);

 private:
  class Library;
  const Fault& FaultOf(uint64_t transaction) const;
  void Reply(const unsigned char* command, unsigned char* reply, int capacity, unsigned int* replyLength);
  void Control(const unsigned char* command, int length);

  static int OpenUSBPort();
  static int UsbPrinterGetCmd(const unsigned char* command, int length, unsigned char* reply, int capacity,
                              unsigned int* replyLength);
  static int UsbPrinterSetCmd(const unsigned char* command, int length);
  static int PrinterWriteUsb(const unsigned char* data, int length);

  Script script_;
  static FakeComponent* current_;
  // The load in progress.
  bool loaded_ = false;
  bool ready_ = false;  // OpenUSBPort reported the printer ready
  bool writeArmed_ = false;  // the last call was the write command
  uint8_t selectedGroup_ = 0;
};

}  // namespace velmo::fuzz
