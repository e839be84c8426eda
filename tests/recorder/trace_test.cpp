// The port trace read back: every record as written, a trace cut anywhere in its last record
// read up to the cut, and a damaged or misordered line named by its number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printerfile/trace.h"

using namespace velmo::printerfile;

namespace {

// A short session: a probe, a query, a write, a call the recorder answered itself, the cap.
std::vector<TraceRecord> Session() {
  // The program path mixes non-ASCII characters, quotes and a newline, so it reads back equal and
  // on one line only if TraceLine escapes all three.
  TraceHeader header;
  header.pid = 4242;
  header.program = "C:\\程序\\Velmo \"monitor\"\n.exe";
  header.x64 = false;
  header.component = "C:\\Windows\\system32\\VelmoDotPrinterUSBPort.dll";

  // The length field is the size of the bytes sent, and the time grows with the call number, so
  // each request's time differs.
  auto request = [](uint64_t call, TraceExport which, std::vector<uint8_t> sent, int32_t capacity) {
    TraceRequest r;
    r.call = call;
    r.time = 1773829353123456 + static_cast<int64_t>(call);
    r.pid = 4242;
    r.exportName = which;
    r.length = static_cast<int32_t>(sent.size());
    r.sent = std::move(sent);
    r.capacity = capacity;
    return r;
  };
  // received holds the bytes kept, while length is the length the component reported; the two need
  // not agree.
  auto reply = [](uint64_t call, TraceExport which, int32_t result, std::vector<uint8_t> received, uint32_t length) {
    TraceReply r;
    r.call = call;
    r.exportName = which;
    r.result = result;
    r.micros = 17 + call;
    r.received = std::move(received);
    r.replyLength = length;
    return r;
  };
  // Call 6's open reply carries notForwarded = kLoadFailed, the form of a reply the recorder gave
  // without the component.
  TraceReply refused = reply(6, TraceExport::kOpenUSBPort, 0, {}, 0);
  refused.notForwarded = NoComponent::kLoadFailed;
  // The stop follows call 6's pair, with a folder size 64 bytes below its cap.
  TraceStop stop;
  stop.call = 7;
  stop.folderBytes = 67108800;
  stop.capBytes = 67108864;
  // The order is the one the reader checks. The header comes first, then each call's request and
  // its reply with calls rising from 0, and the stop last. Index 6 is the reply to call 2.
  return {header,
          request(0, TraceExport::kOpenUSBPort, {}, 0),
          reply(0, TraceExport::kOpenUSBPort, 0x101, {}, 0),
          request(1, TraceExport::kOpenUSBPort, {}, 0),
          reply(1, TraceExport::kOpenUSBPort, 1, {}, 0),
          request(2, TraceExport::kUsbPrinterGetCmd, {0x17, 0x00, 0x04}, 64),
          // a reply longer than the capacity: the length as reported, the bytes as kept
          reply(2, TraceExport::kUsbPrinterGetCmd, -1, {0x07, 0x00, 0xFF}, 300),
          request(3, TraceExport::kUsbPrinterSetCmd, {0x18, 0x01, 0, 0, 0, 0, 0, 0}, 0),
          reply(3, TraceExport::kUsbPrinterSetCmd, 1, {}, 0),
          request(4, TraceExport::kPrinterWriteUsb, {0xFF, 0xFF, 0xFF, 0xFF}, 0),
          reply(4, TraceExport::kPrinterWriteUsb, 1, {}, 0),
          request(5, TraceExport::kOpenUSBPort, {}, 0),
          reply(5, TraceExport::kOpenUSBPort, 1, {}, 0),
          request(6, TraceExport::kOpenUSBPort, {}, 0),
          refused,
          stop};
}

// The tests compare record lists through these lines, so two lists count as equal when their lines
// are.
std::string Lines(const std::vector<TraceRecord>& records) {
  std::string text;
  for (const TraceRecord& record : records) text += TraceLine(record);
  return text;
}

}  // namespace

TEST(PortTrace, EveryRecordReadsBackAsWrittenOneLineEach) {
  const std::vector<TraceRecord> written = Session();
  for (const TraceRecord& record : written) {
    const std::string line = TraceLine(record);
    // A newline inside a field would end the line early; the only newline must be the last
    // character.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
  const TraceRead read = ReadTrace(Lines(written));
  EXPECT_FALSE(read.cut);
  // The streamed message is evaluated only when the assertion fails, that is, when fault holds a
  // value, so it never dereferences an empty fault.
  ASSERT_FALSE(read.fault) << "line " << read.fault->line << " field " << read.fault->field;
  // Comparing the lines covers every field of every record without a field-by-field comparison.
  EXPECT_EQ(Lines(read.records), Lines(written));
  // Record 6 is the reply to call 2. Its reported length, 300, exceeds both its three kept bytes
  // and the request's capacity of 64, and both values must come back unchanged.
  const auto& reply = std::get<TraceReply>(read.records[6]);
  EXPECT_EQ(reply.exportName, TraceExport::kUsbPrinterGetCmd);
  EXPECT_EQ(reply.replyLength, 300u);
  EXPECT_EQ(reply.received, (std::vector<uint8_t>{0x07, 0x00, 0xFF}));
  EXPECT_EQ(std::get<TraceHeader>(read.records[0]).program, "C:\\程序\\Velmo \"monitor\"\n.exe");
}

// A process that dies while writing leaves its last line without its end, cut anywhere.
TEST(PortTrace, ATraceCutInARecordIsReadUpToTheCut) {
  const std::vector<TraceRecord> records = Session();
  const std::string whole = Lines(records);
  // before holds records 0 to 5, the header through call 2's request. cutLine is call 2's reply,
  // whose newline is never kept because keep stays below its size.
  const std::string before = Lines(std::vector<TraceRecord>(records.begin(), records.begin() + 6));
  const std::string cutLine = TraceLine(records[6]);
  for (std::size_t keep = 0; keep < cutLine.size(); ++keep) {
    const TraceRead read = ReadTrace(before + cutLine.substr(0, keep));
    SCOPED_TRACE(keep);
    // With keep 0 the text ends on a line boundary and is whole. Any partial last line is a cut,
    // dropped without a fault, and the records read are exactly those before it.
    EXPECT_EQ(read.cut, keep > 0);
    EXPECT_FALSE(read.fault);
    EXPECT_EQ(Lines(read.records), before);
  }
}

TEST(PortTrace, ALineThatIsNoRecordInItsPlaceIsNamed) {
  const std::string header = TraceLine(Session()[0]);
  // open0 and reply0 are a minimal request and reply for call 0, with the fields the reader
  // requires for OpenUSBPort.
  const std::string open0 = "{\"record\":\"request\",\"call\":0,\"time\":1,\"pid\":2,\"export\":\"OpenUSBPort\"}\n";
  const std::string reply0 = "{\"record\":\"reply\",\"call\":0,\"result\":1,\"micros\":3}\n";
  struct Case {
    const char* what;
    std::string text;
    TraceFaultCode code;
    std::size_t line;
    std::string field;
  } cases[] = {
      {"no header", open0, TraceFaultCode::kNotATrace, 1, ""},
      {"another format", "{\"record\":\"header\",\"format\":\"velmo-dump\",\"version\":1}\n", TraceFaultCode::kNotATrace, 1, ""},
      {"a newer version", "{\"record\":\"header\",\"format\":\"velmo-port-trace\",\"version\":2}\n",
       TraceFaultCode::kNewerVersion, 1, ""},
      {"header twice", header + header, TraceFaultCode::kHeaderAgain, 2, ""},
      {"a damaged whole line", header + "{\"record\":\"request\",\"call\":0,\n", TraceFaultCode::kNotJson, 2, ""},
      {"too deep to read", header + std::string(100000, '[') + "\n", TraceFaultCode::kNotJson, 2, ""},
      {"unknown kind", header + "{\"record\":\"note\"}\n", TraceFaultCode::kNotARecord, 2, ""},
      {"not an object", header + "[1]\n", TraceFaultCode::kNotARecord, 2, ""},
      {"a reply without request", header + reply0, TraceFaultCode::kOutOfOrder, 2, ""},
      {"a call out of turn", header + open0 + reply0 + open0, TraceFaultCode::kOutOfOrder, 4, ""},
      {"a record after the stop", header + "{\"record\":\"stop\",\"call\":0,\"folderBytes\":1,\"capBytes\":1}\n" + open0,
       TraceFaultCode::kOutOfOrder, 3, ""},
      {"an unknown export", header + "{\"record\":\"request\",\"call\":0,\"time\":1,\"pid\":2,\"export\":\"Open\"}\n",
       TraceFaultCode::kBadField, 2, "export"},
      {"bytes that are no hex",
       header + "{\"record\":\"request\",\"call\":0,\"time\":1,\"pid\":2,\"export\":\"UsbPrinterSetCmd\",\"sent\":\"1\","
                "\"length\":1}\n",
       TraceFaultCode::kBadField, 2, "sent"},
      {"a query without capacity",
       header + "{\"record\":\"request\",\"call\":0,\"time\":1,\"pid\":2,\"export\":\"UsbPrinterGetCmd\",\"sent\":\"17 00 "
                "04\",\"length\":3}\n",
       TraceFaultCode::kBadField, 2, "capacity"},
      {"a negative call", header + "{\"record\":\"request\",\"call\":-1,\"time\":1,\"pid\":2,\"export\":\"OpenUSBPort\"}\n",
       TraceFaultCode::kBadField, 2, "call"},
      {"a number as text", header + "{\"record\":\"request\",\"call\":\"0x0\",\"time\":1,\"pid\":2,\"export\":\"OpenUSBPort\"}\n",
       TraceFaultCode::kBadField, 2, "call"},
      {"a misspelt field", header + open0 + "{\"record\":\"reply\",\"call\":0,\"result\":1,\"micros\":3,\"Received\":\"\"}\n",
       TraceFaultCode::kUnknownField, 3, "Received"},
      {"a header without component or reason",
       "{\"record\":\"header\",\"format\":\"velmo-port-trace\",\"version\":1,\"pid\":1,\"program\":\"p\",\"recorder\":\"x64\"}\n",
       TraceFaultCode::kBadField, 1, "noComponent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TraceRead read = ReadTrace(c.text);
    // ASSERT ends the case when no fault is found, since the lines below dereference it.
    ASSERT_TRUE(read.fault);
    EXPECT_EQ(read.fault->code, c.code);
    EXPECT_EQ(read.fault->line, c.line);
    EXPECT_EQ(read.fault->field, c.field);
    // The reader keeps every record before the faulty line and none from it on, so the count is
    // one less than the fault's line.
    EXPECT_EQ(read.records.size(), c.line - 1);
  }
}
