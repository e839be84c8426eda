/*
 * Writes a trace as lines of JSON, one record per line, and reads it back. Writing turns each
 * record kind (header, request, reply, stop) into an object tagged by "record" and lays it out on
 * one line with OneLine. Reading splits the bytes at newlines, parses each line, and picks a
 * reader by the "record" tag. Each reader pulls its fields through Fields, which keeps only the
 * first faulty key. Order then checks where the record stands among the ones before it. A reply
 * does not name its export, so ReadLine asks Order for the export of the request still open before
 * the reply is read.
 */
#include "printerfile/trace.h"

#include <initializer_list>
#include <utility>

#include "link/bytes.h"
#include "printerfile/document.h"
#include "printerfile/printer.h"

namespace velmo::printerfile {

namespace {

// Each name's index is its enumerator's value in both directions (ByName and TraceExportName), so
// this order must follow TraceExport's; kNoComponentNames likewise follows NoComponent.
const char* const kExportNames[] = {"OpenUSBPort", "UsbPrinterGetCmd", "UsbPrinterSetCmd", "PrinterWriteUsb"};
const char* const kNoComponentNames[] = {"not-full-path", "unc-path",    "device-path", "too-long",
                                         "no-system-folder", "unreadable", "not-a-dll",  "other-bitness",
                                         "is-recorder",   "load-failed", "export-missing"};

// Linear search: the index of the first name equal to `name` becomes the enumerator, so "unc-path"
// gives NoComponent value 1; no match gives nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> ByName(const char* const (&names)[N], const std::string& name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (name == names[i]) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// A record's members on one line: every member is a number, a string, a boolean or null.
std::string OneLine(const Value& object) {
  std::string line = "{";
  for (const auto& [key, value] : object.members) {
    if (line.size() > 1) line += ',';
    line += Quoted(key);
    line += ':';
    switch (value.kind) {
      case Value::Kind::kString: line += Quoted(value.text); break;
      case Value::Kind::kNumber: line += value.text; break;
      case Value::Kind::kBool: line += value.boolean ? "true" : "false"; break;
      default: line += "null"; break;
    }
  }
  // The newline is part of the record, so a trace is these lines concatenated.
  return line + "}\n";
}

Value Hex(const std::vector<uint8_t>& bytes) { return Value::String(HexBytes(bytes.data(), bytes.size())); }
// Every export but OpenUSBPort sends bytes, so only those requests have "sent" and "length".
bool CarriesBytes(TraceExport which) { return which != TraceExport::kOpenUSBPort; }

Value Object(const char* kind) {
  Value object = Value::Object();
  object.Add("record", Value::String(kind));
  return object;
}

Value ToValue(const TraceHeader& header) {
  Value object = Object("header");
  object.Add("format", Value::String(kTraceFormat));
  object.Add("version", Value::Int(kTraceVersion));
  object.Add("pid", Value::Int(header.pid));
  object.Add("program", Value::String(header.program));
  object.Add("recorder", Value::String(header.x64 ? "x64" : "x86"));
  // Both "component" and "noComponent" may be written; "detail" goes only with "noComponent".
  if (header.component) object.Add("component", Value::String(*header.component));
  if (header.noComponent) {
    object.Add("noComponent", Value::String(NoComponentName(*header.noComponent)));
    object.Add("detail", Value::String(header.detail));
  }
  return object;
}

Value ToValue(const TraceRequest& request) {
  Value object = Object("request");
  object.Add("call", Value::Int(static_cast<int64_t>(request.call)));
  object.Add("time", Value::Int(request.time));
  object.Add("pid", Value::Int(request.pid));
  object.Add("export", Value::String(TraceExportName(request.exportName)));
  if (CarriesBytes(request.exportName)) {
    object.Add("sent", Hex(request.sent));
    object.Add("length", Value::Int(request.length));
  }
  // Only UsbPrinterGetCmd has a capacity, and only its reply carries received bytes.
  if (request.exportName == TraceExport::kUsbPrinterGetCmd) object.Add("capacity", Value::Int(request.capacity));
  return object;
}

// The export is not written; ReadReply gets it back from the request the reply answers.
Value ToValue(const TraceReply& reply) {
  Value object = Object("reply");
  object.Add("call", Value::Int(static_cast<int64_t>(reply.call)));
  object.Add("result", Value::Int(reply.result));
  object.Add("micros", Value::Int(static_cast<int64_t>(reply.micros)));
  if (reply.exportName == TraceExport::kUsbPrinterGetCmd) {
    object.Add("replyLength", Value::Int(reply.replyLength));
    object.Add("received", Hex(reply.received));
  }
  if (reply.notForwarded) object.Add("notForwarded", Value::String(NoComponentName(*reply.notForwarded)));
  return object;
}

Value ToValue(const TraceStop& stop) {
  Value object = Object("stop");
  object.Add("call", Value::Int(static_cast<int64_t>(stop.call)));
  object.Add("folderBytes", Value::Int(static_cast<int64_t>(stop.folderBytes)));
  object.Add("capBytes", Value::Int(static_cast<int64_t>(stop.capBytes)));
  return object;
}

// Reading one record's fields; the first field at fault is kept and every later read is
// skipped.
class Fields {
 public:
  // Holds a reference, so `object` must outlive the Fields built on it.
  explicit Fields(const Value& object) : object_(object) {}

  const std::optional<std::string>& fault() const { return fault_; }
  // Only looks for the key: it neither takes it nor faults when the key is absent.
  bool Has(const char* key) const { return object_.Find(key) != nullptr; }
  void Fail(const char* key) {
    if (!fault_) fault_ = key;
  }

  // Trace numbers must be JSON integers: a "0x" string that ReadNumber accepts still fails here.
  // After a fault, the value returned is ReadNumber's or 0 and is not to be used.
  int64_t Number(const char* key, int64_t lo, int64_t hi) {
    const Value* value = Take(key);
    if (!value) return 0;
    const printerfile::Number n = ReadNumber(*value, lo, hi);
    if (!n || value->IsString()) Fail(key);
    return n.value;
  }
  // A missing or non-string value gives an empty string, and the first such key becomes the fault.
  std::string Text(const char* key) {
    const Value* value = Take(key);
    if (value && !value->IsString()) Fail(key);
    return value && value->IsString() ? value->text : std::string();
  }
  std::vector<uint8_t> Bytes(const char* key) {
    std::vector<uint8_t> bytes;
    const std::string text = Text(key);
    // The hex is parsed only while no fault is held, so an earlier fault keeps its own key.
    if (!fault_ && !ParseHexBytes(text, bytes)) Fail(key);
    return bytes;
  }
  template <typename Enum, std::size_t N>
  Enum Named(const char* key, const char* const (&names)[N]) {
    // A missing key fails in Text, and ByName then finds nothing; the second Fail changes nothing.
    // The result falls back to the enumerator of value 0.
    const std::optional<Enum> found = ByName<Enum>(names, Text(key));
    if (!found) Fail(key);
    return found.value_or(Enum{});
  }
  // After the reads: a key none of them took is a fault.
  void NoOthers(std::initializer_list<const char*> allowed) {
    // An earlier fault wins, so unknown() is true only when every read succeeded and a stray key
    // remains.
    if (fault_) return;
    if (const auto* unknown = UnknownKey(object_, allowed)) {
      fault_ = unknown->first;
      unknown_ = true;
    }
  }
  // The fault is a key the record does not have.
  bool unknown() const { return unknown_; }

 private:
  // After a fault this returns null, so every later read is skipped and yields its default. A
  // missing key is a fault in itself.
  const Value* Take(const char* key) {
    if (fault_) return nullptr;
    const Value* value = object_.Find(key);
    if (!value) Fail(key);
    return value;
  }
  const Value& object_;
  std::optional<std::string> fault_;
  bool unknown_ = false;
};

constexpr int64_t kU32Max = 0xFFFFFFFFll;

TraceHeader ReadHeader(Fields& fields) {
  TraceHeader header;
  header.pid = static_cast<uint32_t>(fields.Number("pid", 0, kU32Max));
  header.program = fields.Text("program");
  const std::string bits = fields.Text("recorder");
  // On an earlier fault, Text returns "" and this Fail keeps the first key; x64 then stays false.
  if (bits != "x64" && bits != "x86") fields.Fail("recorder");
  header.x64 = bits == "x64";
  if (fields.Has("component")) header.component = fields.Text("component");
  // "noComponent" is read when it is given or when "component" is absent, so a header with neither
  // faults at "noComponent".
  if (fields.Has("noComponent") || !fields.Has("component")) {
    header.noComponent = fields.Named<NoComponent>("noComponent", kNoComponentNames);
    header.detail = fields.Text("detail");
  }
  // "format" and "version" are allowed here because ReadLine has already checked them.
  fields.NoOthers({"record", "format", "version", "pid", "program", "recorder", "component", "noComponent", "detail"});
  return header;
}

TraceRequest ReadRequest(Fields& fields) {
  TraceRequest request;
  // Calls are read in 0..INT64_MAX and stored unsigned, so their value never changes.
  request.call = static_cast<uint64_t>(fields.Number("call", 0, INT64_MAX));
  request.time = fields.Number("time", INT64_MIN, INT64_MAX);
  request.pid = static_cast<uint32_t>(fields.Number("pid", 0, kU32Max));
  request.exportName = fields.Named<TraceExport>("export", kExportNames);
  if (CarriesBytes(request.exportName)) {
    request.sent = fields.Bytes("sent");
    request.length = static_cast<int32_t>(fields.Number("length", INT32_MIN, INT32_MAX));
  }
  if (request.exportName == TraceExport::kUsbPrinterGetCmd) {
    request.capacity = static_cast<int32_t>(fields.Number("capacity", INT32_MIN, INT32_MAX));
  }
  fields.NoOthers({"record", "call", "time", "pid", "export", "sent", "length", "capacity"});
  return request;
}

// `of` comes from Order.OpenExport. With no request open it is kOpenUSBPort, and Order.Take then
// refuses the reply as kOutOfOrder.
TraceReply ReadReply(Fields& fields, TraceExport of) {
  TraceReply reply;
  reply.exportName = of;
  reply.call = static_cast<uint64_t>(fields.Number("call", 0, INT64_MAX));
  reply.result = static_cast<int32_t>(fields.Number("result", INT32_MIN, INT32_MAX));
  reply.micros = static_cast<uint64_t>(fields.Number("micros", 0, INT64_MAX));
  if (of == TraceExport::kUsbPrinterGetCmd) {
    reply.replyLength = static_cast<uint32_t>(fields.Number("replyLength", 0, kU32Max));
    reply.received = fields.Bytes("received");
  }
  if (fields.Has("notForwarded")) reply.notForwarded = fields.Named<NoComponent>("notForwarded", kNoComponentNames);
  fields.NoOthers({"record", "call", "result", "micros", "replyLength", "received", "notForwarded"});
  return reply;
}

TraceStop ReadStop(Fields& fields) {
  TraceStop stop;
  stop.call = static_cast<uint64_t>(fields.Number("call", 0, INT64_MAX));
  stop.folderBytes = static_cast<uint64_t>(fields.Number("folderBytes", 0, INT64_MAX));
  stop.capBytes = static_cast<uint64_t>(fields.Number("capBytes", 0, INT64_MAX));
  fields.NoOthers({"record", "call", "folderBytes", "capBytes"});
  return stop;
}

// The order of a trace's records: the header first and once; requests numbered one after
// another; each reply answering the latest request still open (a call that came back into
// the recorder while another was passed on is answered within it); nothing after a stop.
class Order {
 public:
  // The stop check comes first, so even a second header after a stop is kOutOfOrder. Any record
  // before the header is kNotATrace.
  std::optional<TraceFaultCode> Take(const TraceRecord& record) {
    if (stopped_) return TraceFaultCode::kOutOfOrder;
    if (std::holds_alternative<TraceHeader>(record)) {
      if (headerSeen_) return TraceFaultCode::kHeaderAgain;
      headerSeen_ = true;
      return std::nullopt;
    }
    if (!headerSeen_) return TraceFaultCode::kNotATrace;
    if (const auto* request = std::get_if<TraceRequest>(&record)) {
      // nextCall_ starts at 0, so the first request must be call 0, the next 1, and so on.
      if (request->call != nextCall_) return TraceFaultCode::kOutOfOrder;
      ++nextCall_;
      open_.push_back({request->call, request->exportName});
      return std::nullopt;
    }
    if (const auto* reply = std::get_if<TraceReply>(&record)) {
      // open_ is a stack: a reply must match the newest open request. A nested call must therefore
      // be answered before the outer one.
      if (open_.empty() || open_.back().first != reply->call) return TraceFaultCode::kOutOfOrder;
      open_.pop_back();
      return std::nullopt;
    }
    // Only a stop reaches this point. Requests still open at the stop are not checked.
    stopped_ = true;
    return std::nullopt;
  }
  // The export of the request a reply now answers.
  TraceExport OpenExport() const { return open_.empty() ? TraceExport::kOpenUSBPort : open_.back().second; }

 private:
  bool headerSeen_ = false;
  bool stopped_ = false;
  uint64_t nextCall_ = 0;
  std::vector<std::pair<uint64_t, TraceExport>> open_;
};

// Whether a line read is the header of a trace of this format, whatever else it holds.
bool IsHeader(const std::optional<Value>& line) {
  // Only "record" and "format" are looked at; a line that fails to parse, or is no object, is no
  // header.
  const Value* kind = line && line->IsObject() ? line->Find("record") : nullptr;
  const Value* format = kind ? line->Find("format") : nullptr;
  return kind && kind->IsString() && kind->text == "header" && format && format->IsString() &&
         format->text == kTraceFormat;
}

// One whole line as a record in its place, or the fault.
std::optional<TraceRecord> ReadLine(const std::string& line, Order& order, TraceFault& fault) {
  const auto fail = [&fault](TraceFaultCode code) {
    fault.code = code;
    return std::nullopt;
  };
  Fault jsonFault;
  const std::optional<Value> value = Read(line, jsonFault);
  if (!value) return fail(TraceFaultCode::kNotJson);
  const Value* kind = value->IsObject() ? value->Find("record") : nullptr;
  // A line that is no object, or whose "record" is no string, gets an empty name and falls to
  // kNotARecord.
  const std::string name = kind && kind->IsString() ? kind->text : std::string();
  Fields fields(*value);
  std::optional<TraceRecord> record;
  if (name == "header") {
    if (!IsHeader(value)) return fail(TraceFaultCode::kNotATrace);
    // The version is read before any other field, so a newer one is refused as kNewerVersion. A
    // missing version, or one below 1, becomes a bad "version" field instead.
    if (fields.Number("version", 1, INT64_MAX) > kTraceVersion) return fail(TraceFaultCode::kNewerVersion);
    record = ReadHeader(fields);
  } else if (name == "request") {
    record = ReadRequest(fields);
  } else if (name == "reply") {
    record = ReadReply(fields, order.OpenExport());
  } else if (name == "stop") {
    record = ReadStop(fields);
  } else {
    return fail(TraceFaultCode::kNotARecord);
  }
  // Field faults are checked before Order.Take, so a faulty record never moves the order on.
  if (fields.fault()) {
    fault.field = *fields.fault();
    return fail(fields.unknown() ? TraceFaultCode::kUnknownField : TraceFaultCode::kBadField);
  }
  if (const std::optional<TraceFaultCode> misplaced = order.Take(*record)) return fail(*misplaced);
  return record;
}

}  // namespace

// `which` must be a valid enumerator; the index is not checked.
const char* TraceExportName(TraceExport which) { return kExportNames[static_cast<std::size_t>(which)]; }

const char* NoComponentName(NoComponent why) { return kNoComponentNames[static_cast<std::size_t>(why)]; }

std::string TraceLine(const TraceRecord& record) {
  return std::visit([](const auto& r) { return OneLine(ToValue(r)); }, record);
}

// Only the first line is parsed, or the whole text when it has no newline.
bool IsTrace(const std::string& bytes) {
  Fault fault;
  return IsHeader(Read(bytes.substr(0, bytes.find('\n')), fault));
}

TraceRead ReadTrace(const std::string& bytes) {
  TraceRead read;
  Order order;
  std::size_t start = 0;
  // Lines count from 1. Reading stops at the first faulty line and keeps the records before it.
  // Empty input gives no records and is not marked cut.
  for (std::size_t line = 1; start < bytes.size(); ++line) {
    const std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) {
      // A last line without its newline is taken as cut short and is never parsed.
      read.cut = true;
      break;
    }
    TraceFault fault;
    fault.line = line;
    std::optional<TraceRecord> record = ReadLine(bytes.substr(start, end - start), order, fault);
    if (!record) {
      read.fault = std::move(fault);
      break;
    }
    read.records.push_back(std::move(*record));
    start = end + 1;
  }
  return read;
}

}  // namespace velmo::printerfile
