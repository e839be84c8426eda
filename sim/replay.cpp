/*
 * Replays a recorded trace of the component's exports. ReplayFromTrace pairs each request record
 * with its reply into a ReplayCall. LoadReplayCached keeps that list in a cache file, keyed by the
 * trace's fingerprint and size. ReplayStep answers each call the host makes with the next recorded
 * call's result and reply for as long as the two agree, and ReplayPosition carries the progress:
 * the next call's index and whether the replay has left the trace. At the first call that differs
 * or comes after the last, Report describes it with the calls around it; from then on, every call
 * answers as a port that is present but not ready.
 */
#include "sim/replay.h"

#include <algorithm>
#include <variant>

#include "link/bytes.h"
#include "sim/cache_bytes.h"
#include "sim/platform.h"
#include "sim/profile.h"

namespace velmo::sim {

using namespace printerfile;

namespace {

// Bytes that do not begin with exactly this text are never read as a replay cache.
constexpr char kMagic[] = "velmo-sim replay cache 1\n";
// Three calls of context on either side of the call that left the trace.
constexpr uint64_t kContext = 3;
// The port not ready: OpenUSBPort reports a printer that is there (any nonzero low byte)
// but not ready (anything but 1); every other export answers 0 and no reply.
constexpr int32_t kNotReady = 2;

// OpenUSBPort sends nothing; every other export sends bytes, whose content and length are part of
// the call.
bool Sends(TraceExport which) { return which != TraceExport::kOpenUSBPort; }

// A request as the exchange log writes its call: "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64".
// The bytes at hand may be fewer than the length says (a trace may say anything).
std::string RequestText(TraceExport which, const uint8_t* bytes, std::size_t count, int32_t length, int32_t capacity) {
  // OpenUSBPort's text is the export's name alone, and only UsbPrinterGetCmd has a capacity to
  // show.
  std::string text = TraceExportName(which);
  if (!Sends(which)) return text;
  text += " bytes=" + HexBytes(bytes, count) + " len=" + std::to_string(length);
  if (which == TraceExport::kUsbPrinterGetCmd) text += " cap=" + std::to_string(capacity);
  return text;
}

std::size_t SentCount(const CallMade& made) {
  // A call with no buffer, or with a zero or negative length, counts as sending no bytes.
  return made.sent && made.length > 0 ? static_cast<std::size_t>(made.length) : 0;
}

std::string RequestText(const CallMade& made) {
  return RequestText(made.exportName, made.sent, SentCount(made), made.length, made.capacity);
}

std::string RequestText(const ReplayCall& call) {
  return RequestText(call.exportName, call.sent.data(), call.sent.size(), call.length, call.capacity);
}

// A call of the trace with its reply: "... result=1 replylen=8 reply=07 00 ...".
std::string RecordedText(const ReplayCall& call) {
  std::string text = RequestText(call) + " result=" + std::to_string(call.result);
  if (call.exportName == TraceExport::kUsbPrinterGetCmd) {
    text += " replylen=" + std::to_string(call.replyLength) +
            " reply=" + HexBytes(call.received.data(), call.received.size());
  }
  return text;
}

bool Same(const ReplayCall& recorded, const CallMade& made) {
  // Two calls agree when they use the same export and, for exports that send, the same length and
  // bytes, plus the same capacity for UsbPrinterGetCmd; OpenUSBPort matches on its export alone.
  if (recorded.exportName != made.exportName) return false;
  if (!Sends(made.exportName)) return true;
  if (recorded.length != made.length) return false;
  if (made.exportName == TraceExport::kUsbPrinterGetCmd && recorded.capacity != made.capacity) return false;
  // The trace's byte count must equal the made call's as well, so a trace entry holding fewer
  // bytes than its length never matches.
  return recorded.sent.size() == SentCount(made) && std::equal(recorded.sent.begin(), recorded.sent.end(), made.sent);
}

std::string EndText(const Replay& replay) {
  switch (replay.end) {
    case TraceEnd::kWhole: return "the trace ends there";
    case TraceEnd::kCut: return "the trace's last record is cut";
    case TraceEnd::kUnanswered: return "the trace holds the request of that call without its reply";
    case TraceEnd::kStopped: return "recording stopped there: the trace folder was full";
    // A damaged trace names the first line that does not fit.
    case TraceEnd::kDamaged: return "line " + std::to_string(replay.endLine) + " of the trace is no record in its place";
  }
  return std::string();
}

// The report of the call numbered `n` that left the trace: the call as the trace has it and as
// it was made, and the calls around it.
std::vector<std::string> Report(const Replay& replay, uint64_t n, const CallMade& made) {
  const uint64_t count = replay.calls.size();
  const std::string number = "call " + std::to_string(n);
  std::vector<std::string> lines;
  // A call inside the trace differs from its recorded call; a call at or past the count finds the
  // trace used up, and the report says why the trace ended.
  if (n < count) {
    lines.push_back("replay: " + number + " differs from the trace; the port is not ready from now on");
    lines.push_back("replay: " + number + " in the trace: " + RequestText(replay.calls[n]));
  } else {
    lines.push_back("replay: " + number + " comes after the trace's last (" + std::to_string(count) + " calls; " +
                    EndText(replay) + "); the port is not ready from now on");
    lines.push_back("replay: " + number + " in the trace: none");
  }
  lines.push_back("replay: " + number + " made: " + RequestText(made));
  // Up to three calls before it: for n = 5 these are calls 2, 3 and 4, and for n = 1 only call 0;
  // the k < count bound drops indexes the trace does not hold.
  for (uint64_t k = n > kContext ? n - kContext : 0; k < n && k < count; ++k) {
    lines.push_back("replay: call " + std::to_string(k) + " before it: " + RecordedText(replay.calls[k]));
  }
  // Up to three recorded calls after it, the ones the host would have met next.
  for (uint64_t k = n + 1; k <= n + kContext && k < count; ++k) {
    lines.push_back("replay: call " + std::to_string(k) + " after it in the trace: " + RecordedText(replay.calls[k]));
  }
  return lines;
}

}  // namespace

std::string TraceIdentity(const std::string& bytes) {
  // The size joins the fingerprint, so two traces share an identity only if they agree in both.
  return "trace-" + Fingerprint(bytes) + "-" + std::to_string(bytes.size());
}

bool ReplayFromTrace(const std::string& bytes, Replay& replay, std::string& error) {
  replay = Replay();
  replay.identity = TraceIdentity(bytes);
  const TraceRead read = ReadTrace(bytes);
  // No record at all: a fault means a bad header, a cut means a header that never finished, and
  // neither means the trace is empty.
  if (read.records.empty()) {
    error = read.fault ? "line 1 is no header of a trace this simulator replays" : "the trace has no whole header";
    if (!read.fault && !read.cut) error = "the trace is empty";
    return false;
  }
  // Requests come numbered from 0 one after another (the reader checks it); a reply answers
  // the latest request still open.
  std::vector<bool> answered;
  bool stopped = false;
  for (const TraceRecord& record : read.records) {
    if (const auto* request = std::get_if<TraceRequest>(&record)) {
      ReplayCall& call = replay.calls.emplace_back();
      call.exportName = request->exportName;
      call.sent = request->sent;
      call.length = request->length;
      call.capacity = request->capacity;
      answered.push_back(false);
    } else if (const auto* reply = std::get_if<TraceReply>(&record)) {
      // The reply fills in the answer half of the call its request recorded.
      ReplayCall& call = replay.calls[reply->call];
      call.result = reply->result;
      call.micros = reply->micros;
      call.replyLength = reply->replyLength;
      call.received = reply->received;
      answered[reply->call] = true;
    } else if (std::holds_alternative<TraceStop>(record)) {
      stopped = true;
    }
  }
  // Calls are kept only up to the first request without a reply: flags true, true, false, true
  // keep two calls and drop the answered fourth.
  const auto open = std::find(answered.begin(), answered.end(), false);
  replay.calls.resize(static_cast<std::size_t>(open - answered.begin()));
  // The end is chosen by precedence: damage first, then a cut, then an open request, then a full
  // trace folder.
  if (read.fault) {
    replay.end = TraceEnd::kDamaged;
    replay.endLine = read.fault->line;
  } else if (read.cut) {
    replay.end = TraceEnd::kCut;
  } else if (open != answered.end()) {
    replay.end = TraceEnd::kUnanswered;
  } else if (stopped) {
    replay.end = TraceEnd::kStopped;
  }
  return true;
}

std::string ReplayCacheBytes(const Replay& replay) {
  Writer w;
  w.out = kMagic;
  w.Bytes(replay.identity);
  w.U32(static_cast<uint32_t>(replay.end));
  // The line number is clamped to fit the 32-bit field.
  w.U32(static_cast<uint32_t>(std::min<uint64_t>(replay.endLine, UINT32_MAX)));
  w.U32(static_cast<uint32_t>(replay.calls.size()));
  for (const ReplayCall& call : replay.calls) {
    w.U32(static_cast<uint32_t>(call.exportName));
    w.Bytes(std::string(call.sent.begin(), call.sent.end()));
    w.I32(call.length);
    w.I32(call.capacity);
    w.I32(call.result);
    // The 64-bit microseconds are written as low then high 32 bits, and ReplayFromCache joins them
    // back.
    w.U32(static_cast<uint32_t>(call.micros));
    w.U32(static_cast<uint32_t>(call.micros >> 32));
    w.U32(call.replyLength);
    w.Bytes(std::string(call.received.begin(), call.received.end()));
  }
  return w.out;
}

bool ReplayFromCache(const std::string& bytes, const std::string& identity, Replay& replay) {
  const std::size_t magic = sizeof kMagic - 1;
  if (bytes.size() < magic || bytes.compare(0, magic, kMagic) != 0) return false;
  Reader r(bytes, magic);
  Replay read;
  read.identity = r.Bytes();
  if (!r.ok || read.identity != identity) return false;
  const uint32_t end = r.U32();
  // An end value past TraceEnd's last is refused before it is cast.
  if (end > static_cast<uint32_t>(TraceEnd::kDamaged)) return false;
  read.end = static_cast<TraceEnd>(end);
  read.endLine = r.U32();
  // 36 is the fewest bytes one call takes as ReplayCacheBytes writes it: nine 4-byte fields, with
  // each byte string counted by its length field alone.
  for (uint32_t n = r.Count(36), i = 0; r.ok && i < n; ++i) {
    ReplayCall& call = read.calls.emplace_back();
    const uint32_t which = r.U32();
    // An export number past the last fails the read, and the loop then stops.
    if (which > static_cast<uint32_t>(TraceExport::kPrinterWriteUsb)) r.ok = false;
    call.exportName = static_cast<TraceExport>(which);
    const std::string sent = r.Bytes();
    call.sent.assign(sent.begin(), sent.end());
    call.length = r.I32();
    call.capacity = r.I32();
    call.result = r.I32();
    call.micros = r.U32();
    call.micros |= static_cast<uint64_t>(r.U32()) << 32;
    call.replyLength = r.U32();
    const std::string received = r.Bytes();
    call.received.assign(received.begin(), received.end());
  }
  // A cut, a failed check or trailing bytes make the file a miss, and replay is left as it was.
  if (!r.ok || !r.AtEnd()) return false;
  replay = std::move(read);
  return true;
}

bool LoadReplayCached(const std::string& bytes, const std::string& cachePath, Replay& replay, std::string& error) {
  if (const std::optional<std::string> cached = ReadWholeFile(cachePath)) {
    // The identity is computed from the trace bytes in hand, so a cache made from any other trace
    // misses.
    if (ReplayFromCache(*cached, TraceIdentity(bytes), replay)) return true;
  }
  if (!ReplayFromTrace(bytes, replay, error)) return false;
  // A trace that cannot be read stores nothing, so the next load reads the trace again.
  StoreFile(cachePath, ReplayCacheBytes(replay));
  return true;
}

ReplayAnswer ReplayStep(const Replay& replay, ReplayPosition& at, const CallMade& call) {
  ReplayAnswer answer;
  // Once the replay has diverged, no later call is matched again, even one that would agree with
  // the trace.
  if (!at.diverged) {
    const uint64_t n = at.next;
    if (n < replay.calls.size() && Same(replay.calls[n], call)) {
      const ReplayCall& recorded = replay.calls[n];
      // Only a matching call advances the position.
      ++at.next;
      answer.result = recorded.result;
      answer.micros = recorded.micros;
      answer.replyLength = recorded.replyLength;
      // At most the caller's capacity in reply bytes is handed back, and none for a negative
      // capacity, while replyLength stays as recorded: 100 recorded bytes with capacity 64 give 64
      // bytes.
      const std::size_t room = static_cast<std::size_t>(std::max(call.capacity, 0));
      answer.reply.assign(recorded.received.begin(),
                          recorded.received.begin() + static_cast<std::ptrdiff_t>(std::min(room, recorded.received.size())));
      return answer;
    }
    at.diverged = true;
    // The report comes only with the call that diverges; later calls get none.
    answer.report = Report(replay, n, call);
  }
  // OpenUSBPort gets kNotReady; every other export gets 0 and no reply.
  answer.result = call.exportName == TraceExport::kOpenUSBPort ? kNotReady : 0;
  return answer;
}

}  // namespace velmo::sim
