/*
 * Reads a DLL's PE headers straight from its bytes and reports its machine type and whether its
 * export name table holds one given name. Every field is read through Image's bounds-checked
 * little-endian reads, so a truncated or inconsistent file yields an empty or partial result
 * instead of a read past the end. ReadPeDll checks the signatures and the DLL flag, then finds the
 * export directory. It maps each address to a file offset through the section table with
 * FileOffset and walks the name pointers until one matches.
 */
#include "link/pe_file.h"

#include <cstring>
#include <vector>

namespace velmo {

namespace {

// Little-endian fields of the file, each checked against its end.
class Image {
 public:
  Image(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // Written as a subtraction so it cannot overflow: with size 100, offset 98 and count 4, the test
  // 4 <= 2 fails, and an offset past the end fails the first test before the subtraction could
  // wrap.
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
    // A section spans the larger of its memory and file sizes. Example: at 0x1000 with virtual
    // size 0x800 and raw size 0x200, address 0x1100 maps to rawOffset + 0x100, while 0x1300 lies
    // in the section but past its file data and gives none.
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

std::optional<PeDll> ReadPeDll(const uint8_t* data, std::size_t size, const char* exportName) {
  const Image file(data, size);
  const std::optional<uint32_t> mz = file.U16(0), peAt = file.U32(0x3C);
  // The DOS header signature at offset 0, then the PE signature at the offset stored at 0x3C; if
  // either is missing or different, the file is no PE image.
  if (!mz || *mz != 0x5A4D || !peAt || file.U32(*peAt) != 0x00004550u) return std::nullopt;
  const uint64_t coff = static_cast<uint64_t>(*peAt) + 4;
  const std::optional<uint32_t> machine = file.U16(coff), sectionCount = file.U16(coff + 2),
                                optionalSize = file.U16(coff + 16), characteristics = file.U16(coff + 18);
  if (!machine || !sectionCount || !optionalSize || !characteristics) return std::nullopt;
  if (!(*characteristics & 0x2000) || *sectionCount > kMaxSections) return std::nullopt;  // IMAGE_FILE_DLL
  const uint64_t optional = coff + 20;
  const std::optional<uint32_t> magic = file.U16(optional);
  // 0x10B is PE32 and 0x20B is PE32+; the PE32+ header is 16 bytes longer before its data
  // directories, hence 112 against 96.
  if (!magic || (*magic != 0x10B && *magic != 0x20B)) return std::nullopt;
  const bool plus = *magic == 0x20B;
  PeDll dll;
  dll.machine = static_cast<uint16_t>(*machine);

  // The export directory: entry 0 of the data directories, when the header has one.
  const uint64_t directories = optional + (plus ? 112 : 96);
  const std::optional<uint32_t> directoryCount = file.U32(optional + (plus ? 108 : 92));
  // From here, a DLL without usable exports is still returned, with its machine set and
  // exportsName false; entry 0 must also lie inside the optional header's declared size.
  if (!directoryCount || *directoryCount < 1 || directories + 8 > optional + *optionalSize) return dll;
  const std::optional<uint32_t> exportRva = file.U32(directories);
  if (!exportRva || *exportRva == 0) return dll;

  std::vector<Section> sections;
  const uint64_t table = optional + *optionalSize;
  for (uint32_t i = 0; i < *sectionCount; ++i) {
    const uint64_t at = table + 40ull * i;
    const auto virtualSize = file.U32(at + 8), address = file.U32(at + 12), rawSize = file.U32(at + 16),
               rawOffset = file.U32(at + 20);
    // A section header that runs past the file ends the table; the sections read so far still
    // serve the lookups.
    if (!virtualSize || !address || !rawSize || !rawOffset) break;
    sections.push_back({*address, *virtualSize, *rawSize, *rawOffset});
  }
  const std::optional<uint64_t> exports = FileOffset(sections, *exportRva);
  if (!exports) return dll;
  // Fields 24 and 32 of the export directory: the number of names and the address of their pointer
  // array.
  const std::optional<uint32_t> nameCount = file.U32(*exports + 24), namesRva = file.U32(*exports + 32);
  if (!nameCount || !namesRva) return dll;
  const std::optional<uint64_t> names = FileOffset(sections, *namesRva);
  if (!names) return dll;
  const uint32_t count = *nameCount < kMaxExportNames ? *nameCount : kMaxExportNames;
  // Stops at the first match, or at the first name pointer past the file's end.
  for (uint32_t i = 0; i < count && !dll.exportsName; ++i) {
    const std::optional<uint32_t> nameRva = file.U32(*names + 4ull * i);
    if (!nameRva) break;
    const std::optional<uint64_t> name = FileOffset(sections, *nameRva);
    dll.exportsName = name && file.HoldsName(*name, exportName);
  }
  return dll;
}

}  // namespace velmo
