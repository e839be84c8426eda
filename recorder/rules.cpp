#include "recorder/rules.h"

#include <cstring>
#include <vector>

#include "printerdata/utf8.h"

namespace velmo::recorder {

using printerfile::NoComponent;

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameText(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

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
      text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(cp);
    }
  }
  return text;
}

std::optional<uint64_t> Decimal(const std::u16string& text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c - u'0');
  }
  return n;
}

bool Slash(char16_t c) { return c == u'\\' || c == u'/'; }

// Little-endian fields of the file, each checked against its end.
class Image {
 public:
  Image(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  std::optional<uint32_t> U16(uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return static_cast<uint32_t>(data_[offset] | (data_[offset + 1] << 8));
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    return static_cast<uint32_t>(data_[offset]) | (static_cast<uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<uint32_t>(data_[offset + 2]) << 16) | (static_cast<uint32_t>(data_[offset + 3]) << 24);
  }
  // Whether the file holds `text` and its terminating zero at `offset`.
  bool HoldsName(uint64_t offset, const char* text) const {
    const std::size_t length = std::strlen(text) + 1;
    return Has(offset, length) && std::memcmp(data_ + offset, text, length) == 0;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
};

struct Section {
  uint32_t address, virtualSize, rawSize, rawOffset;
};

// The file offset of an address of the loaded image, through the section that holds it.
std::optional<uint64_t> FileOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& s : sections) {
    const uint64_t extent = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva >= s.address && rva - s.address < extent) {
      if (rva - s.address >= s.rawSize) return std::nullopt;  // in memory only, zeros
      return static_cast<uint64_t>(s.rawOffset) + (rva - s.address);
    }
  }
  return std::nullopt;
}

// More sections or export names than any port component has: the walk stays bounded.
constexpr uint32_t kMaxSections = 96;
constexpr uint32_t kMaxExportNames = 1u << 16;

}  // namespace

Settings ReadSettings(const std::string& bytes) {
  Settings settings;
  if (bytes.size() > kMaxIniBytes) return settings;
  const std::u16string text = Decoded(bytes);
  bool ours = true;  // before any section, or in [VelmoPortRecorder]
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == u';' || line[0] == u'#') continue;
    if (line[0] == u'[') {
      ours = line.size() >= 2 && line.back() == u']' && SameText(Trimmed(line.substr(1, line.size() - 2)), u"VelmoPortRecorder");
      continue;
    }
    const std::size_t equals = line.find(u'=');
    if (!ours || equals == std::u16string::npos) continue;
    const std::u16string key = Trimmed(line.substr(0, equals));
    std::u16string value = Trimmed(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') value = value.substr(1, value.size() - 2);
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
  if (path.size() < 4 || drive < u'a' || drive > u'z' || path[1] != u':' || !Slash(path[2])) {
    return NoComponent::kNotFullPath;
  }
  if (path.find(u'\0') != std::u16string::npos) return NoComponent::kNotFullPath;
  return std::nullopt;
}

PeFacts InspectPe(const uint8_t* data, std::size_t size) {
  PeFacts facts;
  facts.fault = NoComponent::kNotADll;
  const Image file(data, size);
  const std::optional<uint32_t> mz = file.U16(0), peAt = file.U32(0x3C);
  if (!mz || *mz != 0x5A4D || !peAt || file.U32(*peAt) != 0x00004550u) return facts;
  const uint64_t coff = static_cast<uint64_t>(*peAt) + 4;
  const std::optional<uint32_t> machine = file.U16(coff), sectionCount = file.U16(coff + 2),
                                optionalSize = file.U16(coff + 16), characteristics = file.U16(coff + 18);
  if (!machine || !sectionCount || !optionalSize || !characteristics) return facts;
  if (!(*characteristics & 0x2000) || *sectionCount > kMaxSections) return facts;  // IMAGE_FILE_DLL
  const uint64_t optional = coff + 20;
  const std::optional<uint32_t> magic = file.U16(optional);
  if (!magic || (*magic != 0x10B && *magic != 0x20B)) return facts;
  const bool plus = *magic == 0x20B;
  facts.machine = static_cast<uint16_t>(*machine);
  facts.fault.reset();

  // The export directory: entry 0 of the data directories, when the header has one.
  const uint64_t directories = optional + (plus ? 112 : 96);
  const std::optional<uint32_t> directoryCount = file.U32(optional + (plus ? 108 : 92));
  if (!directoryCount || *directoryCount < 1 || directories + 8 > optional + *optionalSize) return facts;
  const std::optional<uint32_t> exportRva = file.U32(directories);
  if (!exportRva || *exportRva == 0) return facts;

  std::vector<Section> sections;
  const uint64_t table = optional + *optionalSize;
  for (uint32_t i = 0; i < *sectionCount; ++i) {
    const uint64_t at = table + 40ull * i;
    const auto virtualSize = file.U32(at + 8), address = file.U32(at + 12), rawSize = file.U32(at + 16),
               rawOffset = file.U32(at + 20);
    if (!virtualSize || !address || !rawSize || !rawOffset) break;
    sections.push_back({*address, *virtualSize, *rawSize, *rawOffset});
  }
  const std::optional<uint64_t> exports = FileOffset(sections, *exportRva);
  if (!exports) return facts;
  const std::optional<uint32_t> nameCount = file.U32(*exports + 24), namesRva = file.U32(*exports + 32);
  if (!nameCount || !namesRva) return facts;
  const std::optional<uint64_t> names = FileOffset(sections, *namesRva);
  if (!names) return facts;
  const uint32_t count = *nameCount < kMaxExportNames ? *nameCount : kMaxExportNames;
  for (uint32_t i = 0; i < count && !facts.exportsMarker; ++i) {
    const std::optional<uint32_t> nameRva = file.U32(*names + 4ull * i);
    if (!nameRva) break;
    const std::optional<uint64_t> name = FileOffset(sections, *nameRva);
    facts.exportsMarker = name && file.HoldsName(*name, kMarkerExport);
  }
  return facts;
}

std::optional<NoComponent> CheckComponentFile(const uint8_t* data, std::size_t size, uint16_t machine) {
  const PeFacts facts = InspectPe(data, size);
  if (facts.fault) return facts.fault;
  if (facts.machine != machine) return NoComponent::kOtherBitness;
  if (facts.exportsMarker) return NoComponent::kIsRecorder;
  return std::nullopt;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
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
