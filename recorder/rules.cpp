/*
 * Turns the recorder's raw inputs into decisions. ReadSettings decodes the settings file's bytes
 * to UTF-16, walks them line by line and keeps the keys of its own section. CheckPath classifies a
 * path by its first characters. CheckComponentFile reads a DLL's facts through InspectPe and
 * ReadPeDll and gives one reason to refuse, checked in the order not a DLL, other machine,
 * recorder marker. Utf8 converts text back for the trace.
 */
#include "recorder/rules.h"

#include <cstring>
#include <vector>

#include "link/pe_file.h"
#include "printerdata/utf8.h"

namespace velmo::recorder {

using printerfile::NoComponent;

namespace {

// Only ASCII A to Z are folded, so any other letter must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// True when `a` equals the null-terminated `b` apart from ASCII case, so "Component" does not
// match "ComponentX".
bool SameText(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

// Removing \r lets lines that end in CRLF compare like LF lines; a line of only blanks becomes
// empty.
std::u16string Trimmed(const std::u16string& text) {
  const std::size_t first = text.find_first_not_of(u" \t\r");
  if (first == std::u16string::npos) return {};
  const std::size_t last = text.find_last_not_of(u" \t\r");
  return text.substr(first, last - first + 1);
}

// The file as UTF-16: UTF-16LE after FF FE, otherwise UTF-8 (EF BB BF skipped); a byte that
// starts no UTF-8 sequence becomes U+FFFD.
std::u16string Decoded(const std::string& bytes) {
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    // The loop needs `i + 1 < size`, so a final odd byte is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    }
    return text;
  }
  std::size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < bytes.size()) {
    uint32_t cp = 0;
    const std::size_t length = DecodeUtf8(bytes, pos, cp);
    if (length == 0) {
      text += u'\uFFFD';
      ++pos;
      continue;
    }
    pos += length;
    if (cp >= 0x10000) {
      // Example: U+1F600 less 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and then
      // 0xDC00 + 0x200 = 0xDE00.
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(cp);
    }
  }
  return text;
}

std::optional<uint64_t> Decimal(const std::u16string& text) {
  // With at most 18 digits, n stays below 10^18 and cannot overflow; an empty value, a sign or any
  // other character gives nothing, and the caller falls back to the default.
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c - u'0');
  }
  return n;
}

bool Slash(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

Settings ReadSettings(const std::string& bytes) {
  Settings settings;
  if (bytes.size() > kMaxIniBytes) return settings;
  const std::u16string text = Decoded(bytes);
  bool ours = true;  // before any section, or in [VelmoPortRecorder]
  std::size_t start = 0;
  // The `<=` reads the text after the last newline too; `start` then passes the size and the loop
  // stops.
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      // A header without a closing bracket also sets `ours` to false, so its keys are skipped
      // until the next good header.
      ours = line.size() >= 2 && line.back() == u']' && SameText(Trimmed(line.substr(1, line.size() - 2)), u"VelmoPortRecorder");
      continue;
    }
    const std::size_t equals = line.find(u'=');
    if (!ours || equals == std::u16string::npos) continue;
    const std::u16string key = Trimmed(line.substr(0, equals));
    std::u16string value = Trimmed(line.substr(equals + 1));
    // One pair of quotes is removed; a lone quote stays in the value.
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
    // A key given twice keeps its last value.
    if (SameText(key, u"Component")) {
      settings.component = value;
    } else if (SameText(key, u"TraceFolder")) {
      settings.traceFolder = value;
    } else if (SameText(key, u"MaxFolderBytes")) {
      settings.maxFolderBytes = Decimal(value).value_or(kDefaultMaxFolderBytes);
    }
  }
  return settings;
}

std::optional<NoComponent> CheckPath(const std::u16string& path) {
  if (path.size() > kMaxPath) return NoComponent::kTooLong;
  if (path.size() >= 2 && Slash(path[0]) && Slash(path[1])) {
    // \\?\ and \\.\ reach past the file system's rules; anything else is a server's share.
    if (path.size() >= 4 && (path[2] == u'?' || path[2] == u'.') && Slash(path[3])) return NoComponent::kDevicePath;
    return NoComponent::kUncPath;
  }
  if (path.size() >= 4 && path[0] == u'\\' && path[1] == u'?' && path[2] == u'?' && path[3] == u'\\') {
    return NoComponent::kDevicePath;
  }
  const char16_t drive = Lower(path.empty() ? u'\0' : path[0]);
  // "C:\a" passes, while "C:\" (three units) and "C:a" do not.
  if (path.size() < 4 || drive < u'a' || drive > u'z' || path[1] != u':' || !Slash(path[2])) {
    return NoComponent::kNotFullPath;
  }
  if (path.find(u'\0') != std::u16string::npos) return NoComponent::kNotFullPath;
  return std::nullopt;
}

PeFacts InspectPe(const uint8_t* data, std::size_t size) {
  PeFacts facts;
  const std::optional<PeDll> dll = ReadPeDll(data, size, kMarkerExport);
  if (!dll) {
    facts.fault = NoComponent::kNotADll;
    return facts;
  }
  facts.machine = dll->machine;
  facts.exportsMarker = dll->exportsName;
  return facts;
}

std::optional<NoComponent> CheckComponentFile(const uint8_t* data, std::size_t size, uint16_t machine) {
  const PeFacts facts = InspectPe(data, size);
  // The fault is checked first, so a file that is no DLL is never compared by machine.
  if (facts.fault) return facts.fault;
  if (facts.machine != machine) return NoComponent::kOtherBitness;
  if (facts.exportsMarker) return NoComponent::kIsRecorder;
  return std::nullopt;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // A high surrogate joins only a low one right after it; for example, D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, out);
  }
  return out;
}

}  // namespace velmo::recorder
