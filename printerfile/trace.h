#pragma once
// The port trace: what the recording port component (recorder/) saw pass between a program
// and the real port component, one call after another, as the simulated printer replays it.
//
// A trace is UTF-8 text, one JSON object a line, each line ending in "\n". The recorder writes
// every line whole with one write, so a process that dies while writing leaves at most its
// last line cut: a last line without its "\n" is a cut record, and the reader says so instead
// of taking it. Every line names its kind in "record":
//
//   header   once, first: "format" "velmo-port-trace", "version" 1, "pid", "program" (the
//            program's path), "recorder" ("x64" or "x86"), and either "component" (the full
//            path of the real component) or "noComponent" (why there is none: a NoComponent
//            name) with "detail" (the path or the text it was refused for)
//   request  before each call is passed on: "call" (counted from 0 over every call of the
//            process, OpenUSBPort included), "time" (microseconds since 1970-01-01 UTC),
//            "pid", "export"; for UsbPrinterGetCmd, UsbPrinterSetCmd and PrinterWriteUsb
//            "sent" (the bytes, hex) and "length" (the length argument); for
//            UsbPrinterGetCmd "capacity"
//   reply    after it: "call", "result", "micros" (how long the call took); for
//            UsbPrinterGetCmd "replyLength" (as the component set it) and "received" (the
//            reply's bytes, at most the capacity, hex); "notForwarded" (a NoComponent name)
//            when the recorder answered itself as a port that is not ready
//   stop     last, when the trace folder reached its size cap: "call" (the first call not
//            recorded) and "folderBytes", "capBytes"
//
// The trace comes from outside (a customer's PC): the reader takes any bytes and reads each
// line as the printer file format reads a document, with its bounds.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velmo::printerfile {

inline constexpr const char* kTraceFormat = "velmo-port-trace";
inline constexpr int kTraceVersion = 1;

enum class TraceExport : uint8_t { kOpenUSBPort, kUsbPrinterGetCmd, kUsbPrinterSetCmd, kPrinterWriteUsb };
// The export's name as the component exports it.
const char* TraceExportName(TraceExport which);

// Why the recorder has no real component to pass a call to, or did not pass one on.
enum class NoComponent : uint8_t {
  kNotFullPath,   // a bare name or a relative path
  kUncPath,       // \\server\share\...
  kDevicePath,    // \\?\... or \\.\...
  kTooLong,       // a path longer than the recorder takes
  kNoSystemFolder,
  kUnreadable,    // the file cannot be opened or read
  kNotADll,       // no PE image of a DLL
  kOtherBitness,  // a DLL of the other machine
  kIsRecorder,    // it exports VelmoPortRecorder: a recorder, maybe this very one
  kLoadFailed,    // LoadLibraryExW failed (detail: the error code)
  kExportMissing, // the component lacks the export called
};
const char* NoComponentName(NoComponent why);

struct TraceHeader {
  uint32_t pid = 0;
  std::string program;
  bool x64 = true;
  std::optional<std::string> component;   // the real component's full path
  std::optional<NoComponent> noComponent;  // or why there is none
  std::string detail;
};

struct TraceRequest {
  uint64_t call = 0;
  int64_t time = 0;  // microseconds since 1970-01-01 UTC
  uint32_t pid = 0;
  TraceExport exportName = TraceExport::kOpenUSBPort;
  std::vector<uint8_t> sent;  // not for OpenUSBPort
  int32_t length = 0;         // not for OpenUSBPort
  int32_t capacity = 0;       // UsbPrinterGetCmd's only
};

struct TraceReply {
  uint64_t call = 0;
  TraceExport exportName = TraceExport::kOpenUSBPort;  // the request's (not written: the reader takes it from there)
  int32_t result = 0;
  uint64_t micros = 0;
  uint32_t replyLength = 0;        // UsbPrinterGetCmd's only
  std::vector<uint8_t> received;   // UsbPrinterGetCmd's only
  std::optional<NoComponent> notForwarded;
};

struct TraceStop {
  uint64_t call = 0;
  uint64_t folderBytes = 0;
  uint64_t capBytes = 0;
};

using TraceRecord = std::variant<TraceHeader, TraceRequest, TraceReply, TraceStop>;

// The record as one line of the trace, ending in "\n". A reply is written with the fields
// of its export (`exportName`).
std::string TraceLine(const TraceRecord& record);

// What is wrong with a whole line of a trace.
enum class TraceFaultCode : uint8_t {
  kNotJson,          // `json`: the document reader's fault
  kNotARecord,       // no object, or no "record" of a known kind
  kBadField,         // `field`: missing, of the wrong type, or out of range
  kUnknownField,     // `field`: a key the record does not have
  kNotATrace,        // the first line is no header of this format
  kNewerVersion,     // a version this reader does not know
  kHeaderAgain,      // a second header
  kOutOfOrder,       // a reply without its request, a call number out of turn, a record after stop
};

struct TraceFault {
  TraceFaultCode code = TraceFaultCode::kNotJson;
  std::size_t line = 0;  // from 1
  std::string field;
};

struct TraceRead {
  std::vector<TraceRecord> records;  // every whole record up to the end, the cut or the fault
  bool cut = false;                  // the last line has no "\n": cut where its writer stopped
  std::optional<TraceFault> fault;   // the first whole line that is no record in its place
};

// Whether the bytes are meant as a trace: their first line (cut or not) is an object whose
// "record" is "header" and whose "format" is the trace's, whatever else it holds. A printer
// file is never one: the simulated printer tells a trace from a profile by this.
bool IsTrace(const std::string& bytes);

// Reads a trace's bytes. Records are taken up to the first fault; a last line without its
// "\n" is not read but marked as cut.
TraceRead ReadTrace(const std::string& bytes);

}  // namespace velmo::printerfile
