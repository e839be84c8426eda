// The x86 DriverLaunch.exe as built by the win32 preset, read from Linux: a 32-bit x86
// program for the GUI subsystem whose resources are one icon group 102 with a single
// 32 x 32 image in 32-bit colour and the manifest that asks for administrator rights.
// Skipped when that build has not been made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Read16(const Bytes& b, std::size_t at) {
  if (at + 2 > b.size()) throw std::out_of_range("past the end of the file");
  return b[at] | b[at + 1] << 8;
}

std::uint32_t Read32(const Bytes& b, std::size_t at) {
  return Read16(b, at) | Read16(b, at + 2) << 16;
}

// Resources by type, then ID, then language; named entries are not expected and get ID ~0.
using Resources = std::map<std::uint32_t, std::map<std::uint32_t, std::map<std::uint32_t, Bytes>>>;

struct PeFile {
  std::uint32_t machine = 0;
  std::uint32_t optional_magic = 0;
  std::uint32_t subsystem = 0;
  Resources resources;
};

struct Section {
  std::uint32_t rva, size, file_offset;
};

std::size_t FileOffset(const std::vector<Section>& sections, std::uint32_t rva) {
  for (const Section& s : sections) {
    if (rva >= s.rva && rva < s.rva + s.size) return s.file_offset + (rva - s.rva);
  }
  throw std::out_of_range("address outside every section");
}

PeFile ReadPe(const Bytes& b) {
  PeFile pe;
  if (Read16(b, 0) != 0x5A4D) throw std::runtime_error("no MZ header");
  const std::size_t nt = Read32(b, 0x3C);
  if (Read32(b, nt) != 0x4550) throw std::runtime_error("no PE signature");
  const std::size_t coff = nt + 4;
  pe.machine = Read16(b, coff);
  const std::uint32_t section_count = Read16(b, coff + 2);
  const std::size_t optional = coff + 20;
  const std::uint32_t optional_size = Read16(b, coff + 16);
  pe.optional_magic = Read16(b, optional);
  pe.subsystem = Read16(b, optional + 68);
  const std::uint32_t resource_rva = Read32(b, optional + 96 + 2 * 8);

  std::vector<Section> sections;
  for (std::uint32_t i = 0; i < section_count; ++i) {
    const std::size_t at = optional + optional_size + i * 40;
    sections.push_back({Read32(b, at + 12), std::max(Read32(b, at + 8), Read32(b, at + 16)),
                        Read32(b, at + 20)});
  }
  if (resource_rva == 0) return pe;

  const std::size_t root = FileOffset(sections, resource_rva);
  // Each directory: 16 bytes, then named and ID entries of 8 bytes. The high bit of an
  // entry's second word marks a subdirectory, offsets being from the root.
  auto entries = [&](std::size_t dir) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    const std::uint32_t count = Read16(b, dir + 12) + Read16(b, dir + 14);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t name = Read32(b, dir + 16 + i * 8);
      out.emplace_back(name & 0x80000000u ? ~0u : name, Read32(b, dir + 20 + i * 8));
    }
    return out;
  };
  for (auto [type, type_dir] : entries(root)) {
    for (auto [id, id_dir] : entries(root + (type_dir & 0x7FFFFFFFu))) {
      for (auto [lang, data] : entries(root + (id_dir & 0x7FFFFFFFu))) {
        const std::size_t entry = root + data;
        const std::size_t at = FileOffset(sections, Read32(b, entry));
        const std::uint32_t size = Read32(b, entry + 4);
        if (at + size > b.size()) throw std::out_of_range("resource past the end of the file");
        pe.resources[type][id][lang] = Bytes(b.begin() + at, b.begin() + at + size);
      }
    }
  }
  return pe;
}

constexpr std::uint32_t kIcon = 3, kGroupIcon = 14, kManifest = 24;

class X86Launcher : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(VELMO_X86_LAUNCHER, std::ios::binary);
    if (!in) GTEST_SKIP() << "no x86 build at " << VELMO_X86_LAUNCHER;
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_NO_THROW(pe_ = ReadPe(bytes));
  }

  // The single language version of a resource.
  const Bytes& Only(std::uint32_t type, std::uint32_t id) {
    const auto& languages = pe_.resources.at(type).at(id);
    EXPECT_EQ(languages.size(), 1u);
    return languages.begin()->second;
  }

  PeFile pe_;
};

TEST_F(X86Launcher, IsA32BitGuiProgram) {
  EXPECT_EQ(pe_.machine, 0x14Cu);         // i386
  EXPECT_EQ(pe_.optional_magic, 0x10Bu);  // PE32
  EXPECT_EQ(pe_.subsystem, 2u);           // Windows GUI: no console window
}

TEST_F(X86Launcher, HoldsOnlyTheIconAndTheManifest) {
  std::set<std::uint32_t> types;
  for (const auto& [type, ids] : pe_.resources) types.insert(type);
  EXPECT_EQ(types, (std::set<std::uint32_t>{kIcon, kGroupIcon, kManifest}));  // no version block
  ASSERT_EQ(pe_.resources[kGroupIcon].size(), 1u);
  EXPECT_EQ(pe_.resources[kGroupIcon].begin()->first, 102u);
  ASSERT_EQ(pe_.resources[kManifest].size(), 1u);
  EXPECT_EQ(pe_.resources[kManifest].begin()->first, 1u);
}

TEST_F(X86Launcher, IconGroup102HoldsOne32By32ImageIn32BitColour) {
  ASSERT_TRUE(pe_.resources[kGroupIcon].count(102));
  const Bytes& group = Only(kGroupIcon, 102);
  // Header: reserved, type 1 (icon), count; then 14-byte entries.
  ASSERT_GE(group.size(), 6u + 14u);
  EXPECT_EQ(Read16(group, 2), 1u);
  ASSERT_EQ(Read16(group, 4), 1u);
  EXPECT_EQ(group[6], 32u);  // width
  EXPECT_EQ(group[7], 32u);  // height
  EXPECT_EQ(Read16(group, 6 + 6), 32u);  // bits per pixel
  const std::uint32_t image_id = Read16(group, 6 + 12);

  ASSERT_EQ(pe_.resources[kIcon].size(), 1u);
  ASSERT_TRUE(pe_.resources[kIcon].count(image_id));
  const Bytes& image = Only(kIcon, image_id);
  EXPECT_EQ(image.size(), Read32(group, 6 + 8));
  // A bitmap header: size 40, width 32, height 64 (colour rows and mask), 32 bits per pixel.
  ASSERT_GE(image.size(), 40u);
  EXPECT_EQ(Read32(image, 0), 40u);
  EXPECT_EQ(Read32(image, 4), 32u);
  EXPECT_EQ(Read32(image, 8), 64u);
  EXPECT_EQ(Read16(image, 14), 32u);
}

TEST_F(X86Launcher, ManifestAsksForAdministratorRights) {
  ASSERT_TRUE(pe_.resources[kManifest].count(1));
  const Bytes& bytes = Only(kManifest, 1);
  const std::string manifest(bytes.begin(), bytes.end());
  for (const char* expected :
       {"level=\"requireAdministrator\"", "uiAccess=\"false\"", ">true</dpiAware>"}) {
    EXPECT_NE(manifest.find(expected), std::string::npos) << expected << " in\n" << manifest;
  }
}

}  // namespace
