#pragma once
// The printer that replays a port trace (printerfile/trace.h) instead of answering from a
// profile: the support engineer's way of bringing a customer's exchange to the desk as it
// happened. The calls the host makes are counted from the trace's first call, OpenUSBPort
// included, over every load of the component (the count lives in the printer's state); each
// is compared with the trace's call of that number (the export, the lengths and the bytes
// sent; not the time, not the process) and answered with what the trace recorded: the result,
// the reply's bytes and the reply length. The first call that differs, or that comes after
// the trace's last, is reported, and from then on the port is not ready.
//
// Portable, with no file access but the cache's (LoadReplayCached); the trace comes from
// outside and may hold anything: a reply is never longer than the caller's capacity, however
// long the trace says it was.

#include <cstdint>
#include <string>
#include <vector>

#include "printerfile/trace.h"

namespace velmo::sim {

using printerfile::TraceExport;

// One call of the trace: its request and its reply.
struct ReplayCall {
  TraceExport exportName = TraceExport::kOpenUSBPort;
  std::vector<uint8_t> sent;
  int32_t length = 0;
  int32_t capacity = 0;
  int32_t result = 0;
  uint64_t micros = 0;
  uint32_t replyLength = 0;
  std::vector<uint8_t> received;
};

// Why the trace's calls end where they end.
enum class TraceEnd : uint8_t {
  kWhole,       // after the last call's reply
  kCut,         // the last record is cut: the recording process died while writing it
  kUnanswered,  // a call's request without its reply: the process ended during the call
  kStopped,     // the trace folder reached its cap and recording stopped
  kDamaged,     // a line that is no record in its place (`endLine`)
};

struct Replay {
  std::string identity;  // of the trace's text: the printer's state belongs to it
  std::vector<ReplayCall> calls;
  TraceEnd end = TraceEnd::kWhole;
  uint64_t endLine = 0;
};

// The identity of a trace's text.
std::string TraceIdentity(const std::string& bytes);

// The calls of a trace, each request with its reply, in the order of their numbers, up to the
// first call without a reply, the cut, the stop or the first damaged line. False with the
// reason when the trace cannot be replayed at all (its header is no header this reader takes).
bool ReplayFromTrace(const std::string& bytes, Replay& replay, std::string& error);

// ReplayFromTrace through the cache file `cachePath` (replay.cache in the simulator's folder):
// the host loads the component for every transaction, and a trace of a whole load is read
// once, not at every transaction. A cache made for another text is parsed afresh and replaced.
bool LoadReplayCached(const std::string& bytes, const std::string& cachePath, Replay& replay, std::string& error);

// The cache file's bytes, and the replay they hold when made for the trace of `identity`.
std::string ReplayCacheBytes(const Replay& replay);
bool ReplayFromCache(const std::string& bytes, const std::string& identity, Replay& replay);

// A call as the host made it.
struct CallMade {
  TraceExport exportName = TraceExport::kOpenUSBPort;
  const uint8_t* sent = nullptr;  // `length` bytes when `length` > 0
  int32_t length = 0;
  int32_t capacity = 0;  // UsbPrinterGetCmd's
};

// Where a replay stands; kept in the printer's state between the loads of the component.
struct ReplayPosition {
  uint64_t next = 0;      // the number of the trace's call that the next call made is compared with
  bool diverged = false;  // a call has left the trace: the port is not ready from then on
};

struct ReplayAnswer {
  int32_t result = 0;
  std::vector<uint8_t> reply;  // the bytes to write, never more than the capacity
  uint32_t replyLength = 0;
  uint64_t micros = 0;               // the call's recorded duration (0 when not answered from the trace)
  std::vector<std::string> report;   // the divergence, at the call that left the trace: its lines
};

// The answer to one call made, and the position moved on.
ReplayAnswer ReplayStep(const Replay& replay, ReplayPosition& at, const CallMade& call);

}  // namespace velmo::sim
