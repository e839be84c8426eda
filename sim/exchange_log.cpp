/*
 * Builds one log line per port call, load or unload, and parses those lines back into LogEntry
 * records. The formatters give single lines with no line end. ParseLogLine takes the call name
 * from the text before the first space and reads the key=value fields in their fixed order. It
 * then writes the call again with the same formatter and accepts the line only when the result is
 * identical. ParseLog applies this to every line and keeps the lines it cannot parse, so the
 * entries stay in step with the file.
 */
#include "sim/exchange_log.h"

#include <cstdlib>
#include <sstream>

namespace velmo::sim {

namespace {

// The log writes bytes in one form only ("17 00 04"): anything else is not a line of it.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out) {
  return ParseHexBytes(text, out) && HexBytes(out.data(), out.size()) == text;
}

// The text between `key` and the next " " + next key (or the end of the line).
bool Field(const std::string& line, const std::string& key, const char* nextKey, std::string& out) {
  // Finds the first occurrence of `key`; for "UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64 ...",
  // key " len=" with next key " cap=" gives "3".
  const std::size_t start = line.find(key);
  if (start == std::string::npos) return false;
  const std::size_t from = start + key.size();
  if (!nextKey) {
    out = line.substr(from);
    return true;
  }
  // The next key is searched only after the value starts, so an earlier occurrence of it cannot
  // end the field.
  const std::size_t end = line.find(nextKey, from);
  if (end == std::string::npos) return false;
  out = line.substr(from, end - from);
  return true;
}

bool Number(const std::string& text, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll skips leading blanks and takes a sign, and an overflow clamps, but the round trip in
  // ParseLogLine rejects such text: "len= 5" gives 5, which is written back as "len=5".
  out = std::strtoll(text.c_str(), &end, 10);
  // Any character left after the digits fails, including a trailing '\r'.
  return *end == '\0';
}

}  // namespace

std::string BytesField(const uint8_t* bytes, int length) {
  // A null pointer or a length of zero or less gives an empty field ("bytes= len=0"), while the
  // len field still shows the length argument as given.
  return bytes && length > 0 ? HexBytes(bytes, static_cast<std::size_t>(length)) : std::string();
}

std::string OpenLine(int32_t result) { return "OpenUSBPort result=" + std::to_string(result); }

std::string GetCmdLine(const uint8_t* command, int length, int capacity, uint32_t replyLength,
                       const std::vector<uint8_t>& reply) {
  // The field order here is the order ParseLogLine relies on: each field runs up to the key that
  // follows it.
  return "UsbPrinterGetCmd bytes=" + BytesField(command, length) + " len=" + std::to_string(length) +
         " cap=" + std::to_string(capacity) + " replylen=" + std::to_string(replyLength) +
         " reply=" + HexBytes(reply.data(), reply.size());
}

std::string SetCmdLine(const uint8_t* command, int length) {
  return "UsbPrinterSetCmd bytes=" + BytesField(command, length) + " len=" + std::to_string(length);
}

std::string WriteLine(const uint8_t* data, int length) {
  return "PrinterWriteUsb bytes=" + BytesField(data, length) + " len=" + std::to_string(length);
}

std::string ErrorLine(const std::string& text) { return "Error " + text; }

std::string LatencyLine(uint32_t ms) { return "Latency ms=" + std::to_string(ms); }

bool ParseLogLine(const std::string& line, LogEntry& entry) {
  // Reset so a reused entry keeps no fields from an earlier line.
  entry = LogEntry();
  entry.line = line;
  const std::size_t space = line.find(' ');
  // With no space, substr takes the whole line as the call.
  entry.call = line.substr(0, space);
  // Only the exact lines count; "Load x" gets call "Load", matches nothing below and is refused.
  if (line == "Load" || line == "Unload") return true;
  if (entry.call == "Error") {
    // "Error" alone is refused; "Error " gives an empty text. An error text is taken as it stands,
    // with no round trip.
    if (space == std::string::npos) return false;
    entry.text = line.substr(space + 1);
    return true;
  }
  std::string field;
  long long n = 0;
  // Each line is parsed, then written again by the component's own formatter: a line
  // that does not come back byte for byte is not in the log's format.
  if (entry.call == "Latency") {
    // A negative pause is refused.
    if (!Field(line, " ms=", nullptr, field) || !Number(field, n) || n < 0) return false;
    entry.ms = static_cast<int>(n);
    // For example, "Latency ms=007" reads 7 but is written back as "ms=7", so it is refused.
    return LatencyLine(static_cast<uint32_t>(entry.ms)) == line;
  }
  if (entry.call == "OpenUSBPort") {
    if (!Field(line, " result=", nullptr, field) || !Number(field, n)) return false;
    entry.result = static_cast<int>(n);
    return OpenLine(entry.result) == line;
  }
  if (entry.call != "UsbPrinterGetCmd" && entry.call != "UsbPrinterSetCmd" && entry.call != "PrinterWriteUsb") {
    return false;
  }
  // The bytes run up to the first " len=", which hex text cannot contain.
  if (!Field(line, " bytes=", " len=", field) || !ParseHex(field, entry.bytes)) return false;
  const bool get = entry.call == "UsbPrinterGetCmd";
  // Only UsbPrinterGetCmd has fields after len; for the other two calls len runs to the end of the
  // line.
  if (!Field(line, " len=", get ? " cap=" : nullptr, field) || !Number(field, n)) return false;
  entry.len = static_cast<int>(n);
  // No bytes is formatted as a null pointer, the same way BytesField wrote it.
  const uint8_t* bytes = entry.bytes.empty() ? nullptr : entry.bytes.data();
  if (!get) {
    return (entry.call == "UsbPrinterSetCmd" ? SetCmdLine(bytes, entry.len) : WriteLine(bytes, entry.len)) == line;
  }
  if (!Field(line, " cap=", " replylen=", field) || !Number(field, n)) return false;
  entry.cap = static_cast<int>(n);
  if (!Field(line, " replylen=", " reply=", field) || !Number(field, n)) return false;
  entry.replyLen = static_cast<int>(n);
  if (!Field(line, " reply=", nullptr, field) || !ParseHex(field, entry.reply)) return false;
  return GetCmdLine(bytes, entry.len, entry.cap, static_cast<uint32_t>(entry.replyLen), entry.reply) == line;
}

std::vector<LogEntry> ParseLog(const std::string& text) {
  std::vector<LogEntry> entries;
  std::istringstream lines(text);
  std::string line;
  // getline splits at '\n' only, so a CRLF line keeps its '\r', fails the round trip and becomes
  // Unparsed.
  while (std::getline(lines, line)) {
    LogEntry entry;
    if (!ParseLogLine(line, entry)) {
      entry.call = "Unparsed";  // shows up in any comparison of the calls
      entry.line = line;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace velmo::sim
