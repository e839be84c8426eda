/*
 * Tests PrinterPort against a stub component loaded through MakeSystemPortLoader, reading the
 * Transaction record each call returns. The record holds the status, whether the library loaded,
 * each export lookup, OpenUSBPort's result, the bytes sent, the reply and the written data. Every
 * transaction calls OpenUSBPort first. In these cases only a result whose low 8 bits are 1 lets
 * the operation's export be looked up and called. The stub is set up before each call and its
 * Exchanges are compared with SameExchanges, to show what reached it and in what order.
 */
#include <gtest/gtest.h>

#include "link/port.h"
#include "stub.h"

using namespace velmo;
using namespace velmo::expect;

namespace {
// Members are built in declaration order, so loader exists before port takes a reference to it,
// and port is destroyed first.
struct Fixture {
  // STUB_PORT_NO_WRITE_PATH is passed instead for a stub that lacks PrinterWriteUsb.
  explicit Fixture(const char* path = STUB_PORT_PATH) : stub(path), loader(MakeSystemPortLoader(path)), port(*loader) {}
  Stub stub;
  std::unique_ptr<PortLoader> loader;
  PrinterPort port;
};
}  // namespace

// The record of a transaction that found no component says so, and that nothing else
// happened; the probe then tells "no component" from "no printer".
TEST(PortTransaction, LibraryMissingIsRecordedAndSendsNothing) {
  // The library name does not exist, so loading fails.
  auto loader = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort port(*loader);
  const Transaction query = port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS));
  EXPECT_EQ(query.status, PortStatus::kLibraryMissing);
  EXPECT_FALSE(query.loaded);
  EXPECT_FALSE(query.Ran());
  // No export was looked up, OpenUSBPort gave no result and nothing was sent.
  EXPECT_EQ(query.openUSBPort, Lookup::kNotLooked);
  EXPECT_EQ(query.usbPrinterGetCmd, Lookup::kNotLooked);
  EXPECT_FALSE(query.openResult);
  EXPECT_TRUE(query.sent.empty());
  EXPECT_TRUE(query.reply.bytes.empty());
  const Transaction probe = port.Probe();
  EXPECT_FALSE(probe.loaded);
  // ProbeResult is 0 both without a component and when the printer answers 0. Only loaded tells
  // the two apart, as the fixture's probe below shows.
  EXPECT_EQ(probe.ProbeResult(), 0);
  EXPECT_EQ(port.Control(EncodeSelectGroup(0)).status, PortStatus::kLibraryMissing);

  Fixture f;
  f.stub.Open(0);
  const Transaction noPrinter = f.port.Probe();
  EXPECT_TRUE(noPrinter.loaded);
  EXPECT_EQ(noPrinter.openUSBPort, Lookup::kFound);
  ASSERT_TRUE(noPrinter.openResult);
  EXPECT_EQ(*noPrinter.openResult, 0);
  EXPECT_EQ(noPrinter.ProbeResult(), 0);
}

TEST(PortTransaction, PortNotReadyIsSilentAndSendsNothing) {
  // None of these has 1 in its low byte, although 0x100 and 0x7F02 set higher bits.
  for (int open : {0, 2, 0x100, 0x7F02}) {
    Fixture f;
    f.stub.Open(open);
    const Transaction query = f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS));
    EXPECT_EQ(query.status, PortStatus::kPortNotReady);
    EXPECT_TRUE(query.loaded);
    EXPECT_EQ(query.openResult, open);
    EXPECT_EQ(query.usbPrinterGetCmd, Lookup::kNotLooked);
    EXPECT_TRUE(query.sent.empty());
    const uint8_t data[4] = {1, 2, 3, 4};
    const Transaction write = f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), data, 4);
    EXPECT_EQ(write.status, PortStatus::kPortNotReady);
    EXPECT_TRUE(write.written.empty());
    // Each of the two transactions reached only OpenUSBPort.
    EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), {Open(), Open()})) << open;
  }
}

TEST(PortTransaction, ProbeReturnsTheLowByte) {
  Fixture f;
  // The probe result is the low byte of OpenUSBPort's result: 0x203 gives 3 and 0x200 gives 0. The
  // status is kSent only when that byte is 1.
  for (auto [open, expected] : {std::pair{1, 1}, {0, 0}, {0x101, 1}, {0x203, 3}, {0x200, 0}}) {
    f.stub.Open(open);
    const Transaction probe = f.port.Probe();
    EXPECT_EQ(probe.ProbeResult(), expected) << open;
    EXPECT_EQ(probe.openResult, open);
    EXPECT_EQ(probe.status, expected == 1 ? PortStatus::kSent : PortStatus::kPortNotReady);
  }
  // Five probes made five calls to OpenUSBPort and nothing else.
  EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), Exchanges(5, Open())));
}

TEST(PortTransaction, ReadyPortCallsTheOperationWithItsArguments) {
  Fixture f;
  f.stub.Open(0x301);  // only the low 8 bits count
  f.stub.Reply({7, 0, 0, 0});
  const Transaction query = f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS));
  EXPECT_EQ(query.status, PortStatus::kSent);
  EXPECT_TRUE(query.Ran());
  EXPECT_EQ(query.openResult, 0x301);
  EXPECT_EQ(query.usbPrinterGetCmd, Lookup::kFound);
  EXPECT_EQ(query.sent, (std::vector<uint8_t>{0x17, 0x00, 0x04}));
  // The capacity comes from the encoded status-words query.
  EXPECT_EQ(query.capacity, 64u);
  EXPECT_EQ(query.reply.bytes, (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(query.reply.reportedLength, 4u);

  std::vector<uint8_t> block(320, 0);
  block[0] = 0x18;
  // Control also takes a raw buffer, and all 320 bytes reach the stub unchanged.
  const Transaction control = f.port.Control(block.data(), 320);
  EXPECT_EQ(control.status, PortStatus::kSent);
  EXPECT_EQ(control.usbPrinterSetCmd, Lookup::kFound);
  EXPECT_EQ(control.sent, block);
  const uint8_t values[8] = {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0};
  // A write makes one open, sends the command through UsbPrinterSetCmd, then sends the data
  // through PrinterWriteUsb. The exchanges below show this order.
  const Transaction write = f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values, 8);
  EXPECT_EQ(write.status, PortStatus::kSent);
  EXPECT_EQ(write.usbPrinterSetCmd, Lookup::kFound);
  EXPECT_EQ(write.printerWriteUsb, Lookup::kFound);
  EXPECT_EQ(write.sent, (std::vector<uint8_t>{0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C}));
  EXPECT_EQ(write.written, std::vector<uint8_t>(values, values + 8));
  EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), {Open(), Query({0x17, 0x00, 0x04}, 64), Open(), Control(block), Open(),
                                                  Control({0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C}),
                                                  Data({0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0})}));
}

TEST(PortTransaction, OverLongReportedLengthIsNeverReadPastTheBuffer) {
  Fixture f;
  f.stub.Reply(std::vector<uint8_t>(64, 0x11));
  // The reported length is far beyond the capacity of 64. The copied bytes stay capped at 64 while
  // the raw figure is kept in the record.
  f.stub.ReportLength(5000);
  const Transaction query = f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS));
  EXPECT_EQ(query.status, PortStatus::kSent);
  EXPECT_EQ(query.reply.bytes.size(), 64u);
  EXPECT_EQ(query.reply.reportedLength, 5000u);
}

TEST(PortTransaction, MissingExportSendsNothing) {
  Fixture f(STUB_PORT_NO_WRITE_PATH);
  const uint8_t values[4] = {1, 0, 0, 0};
  // Without PrinterWriteUsb the printer must not get the write command without its data.
  const Transaction write = f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values, 4);
  // Both exports are looked up before anything is sent. Only the open reached the stub.
  EXPECT_EQ(write.status, PortStatus::kExportMissing);
  EXPECT_EQ(write.usbPrinterSetCmd, Lookup::kFound);
  EXPECT_EQ(write.printerWriteUsb, Lookup::kMissing);
  EXPECT_TRUE(write.sent.empty());
  EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), {Open()}));
  // A control needs only UsbPrinterSetCmd, so it still goes through on this stub.
  EXPECT_EQ(f.port.Control(EncodeSelectGroup(1)).status, PortStatus::kSent);
}

// A listener hears of every transaction once it has ended, with its record: probes,
// queries, controls and writes, those that found no component or no ready port included.
TEST(PortTransaction, TheListenerHearsOfEveryTransaction) {
  // The statuses are kept in the order the records arrive.
  struct Counter : TransactionListener {
    void TransactionDone(const Transaction& record) override {
      ++count;
      statuses.push_back(record.status);
    }
    int count = 0;
    std::vector<PortStatus> statuses;
  } counter;
  Fixture f;
  f.port.SetListener(&counter);
  f.port.Probe();
  f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS));
  f.port.Control(EncodeSelectGroup(1));
  const uint8_t values[4] = {1, 0, 0, 0};
  f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values, 4);
  // The ready byte is turned off, so the fifth transaction ends as kPortNotReady.
  f.stub.Open(0);
  f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS));
  EXPECT_EQ(counter.count, 5);

  auto missing = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort absent(*missing);
  absent.SetListener(&counter);
  absent.Probe();
  EXPECT_EQ(counter.count, 6);
  EXPECT_EQ(counter.statuses, (std::vector<PortStatus>{PortStatus::kSent, PortStatus::kSent, PortStatus::kSent,
                                                        PortStatus::kSent, PortStatus::kPortNotReady,
                                                        PortStatus::kLibraryMissing}));
  // A null listener stops the reports, so the next probe is not counted.
  f.port.SetListener(nullptr);
  f.port.Probe();
  EXPECT_EQ(counter.count, 6);
}
