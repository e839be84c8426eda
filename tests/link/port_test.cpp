#include <gtest/gtest.h>

#include "link/port.h"
#include "stub.h"

using namespace velmo;
using namespace velmo::expect;

namespace {
struct Fixture {
  explicit Fixture(const char* path = STUB_PORT_PATH) : stub(path), loader(MakeSystemPortLoader(path)), port(*loader, sink) {}
  Stub stub;
  RecordingSink sink;
  std::unique_ptr<PortLoader> loader;
  PrinterPort port;
};
}  // namespace

TEST(PortTransaction, LibraryMissingShowsOneMessageAndSendsNothing) {
  RecordingSink sink;
  auto loader = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort port(*loader, sink);
  Reply reply;
  EXPECT_EQ(port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS), reply), PortStatus::kLibraryMissing);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], u"找不到VelmoDotPrinterUSBPort.dll文件!");
  EXPECT_EQ(port.Probe(), 0);
  EXPECT_EQ(port.Control(EncodeSelectGroup(0)), PortStatus::kLibraryMissing);
  EXPECT_EQ(sink.messages.size(), 3u);  // once per transaction
}

TEST(PortTransaction, PortNotReadyIsSilentAndSendsNothing) {
  for (int open : {0, 2, 0x100, 0x7F02}) {
    Fixture f;
    f.stub.Open(open);
    Reply reply;
    EXPECT_EQ(f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS), reply), PortStatus::kPortNotReady);
    const uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), data, 4), PortStatus::kPortNotReady);
    EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), {Open(), Open()})) << open;
    EXPECT_TRUE(f.sink.messages.empty());
  }
}

TEST(PortTransaction, ProbeReturnsTheLowByte) {
  Fixture f;
  for (auto [open, expected] : {std::pair{1, 1}, {0, 0}, {0x101, 1}, {0x203, 3}, {0x200, 0}}) {
    f.stub.Open(open);
    EXPECT_EQ(f.port.Probe(), expected) << open;
  }
  EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), Exchanges(5, Open())));
}

TEST(PortTransaction, ReadyPortCallsTheOperationWithItsArguments) {
  Fixture f;
  f.stub.Open(0x301);  // only the low 8 bits count
  f.stub.Reply({7, 0, 0, 0});
  Reply reply;
  EXPECT_EQ(f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS), reply), PortStatus::kSent);
  EXPECT_EQ(reply.bytes, (std::vector<uint8_t>{7, 0, 0, 0}));
  EXPECT_EQ(reply.reportedLength, 4u);

  std::vector<uint8_t> block(320, 0);
  block[0] = 0x18;
  EXPECT_EQ(f.port.Control(block.data(), 320), PortStatus::kSent);
  const uint8_t values[8] = {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0};
  EXPECT_EQ(f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values, 8), PortStatus::kSent);
  EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), {Open(), Query({0x17, 0x00, 0x04}, 64), Open(), Control(block), Open(),
                                                  Control({0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C}),
                                                  Data({0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0})}));
}

TEST(PortTransaction, OverLongReportedLengthIsNeverReadPastTheBuffer) {
  Fixture f;
  f.stub.Reply(std::vector<uint8_t>(64, 0x11));
  f.stub.ReportLength(5000);
  Reply reply;
  EXPECT_EQ(f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS), reply), PortStatus::kSent);
  EXPECT_EQ(reply.bytes.size(), 64u);
  EXPECT_EQ(reply.reportedLength, 5000u);
}

TEST(PortTransaction, MissingExportSendsNothing) {
  Fixture f(STUB_PORT_NO_WRITE_PATH);
  const uint8_t values[4] = {1, 0, 0, 0};
  // Without PrinterWriteUsb the printer must not get the write command without its data.
  EXPECT_EQ(f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values, 4), PortStatus::kExportMissing);
  EXPECT_TRUE(SameExchanges(f.stub.Exchanges(), {Open()}));
  EXPECT_EQ(f.port.Control(EncodeSelectGroup(1)), PortStatus::kSent);
}

// A listener hears of every transaction once it has ended: probes, queries, controls and
// writes, those that found no component or no ready port included.
TEST(PortTransaction, TheListenerHearsOfEveryTransaction) {
  struct Counter : TransactionListener {
    void TransactionDone() override { ++count; }
    int count = 0;
  } counter;
  Fixture f;
  f.port.SetListener(&counter);
  Reply reply;
  f.port.Probe();
  f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS), reply);
  f.port.Control(EncodeSelectGroup(1));
  const uint8_t values[4] = {1, 0, 0, 0};
  f.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), values, 4);
  f.stub.Open(0);
  f.port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS), reply);
  EXPECT_EQ(counter.count, 5);

  auto missing = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort absent(*missing, f.sink);
  absent.SetListener(&counter);
  absent.Probe();
  EXPECT_EQ(counter.count, 6);
  f.port.SetListener(nullptr);
  f.port.Probe();
  EXPECT_EQ(counter.count, 6);
}
