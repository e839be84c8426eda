// The recorder's decisions: its settings file, the paths it takes for the real component,
// and what a DLL file says of itself, read from the file's bytes, whatever they are.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recorder/rules.h"

using namespace velmo::recorder;
using velmo::printerfile::NoComponent;

// Each case pairs one settings text with the component, trace folder and cap that ReadSettings
// must take from it. A key that is absent or refused keeps an empty string or
// kDefaultMaxFolderBytes. Keys before any section header count, and the section name matches in
// any case and with spaces.
TEST(RecorderSettings, TheKeysOfItsSectionAndNothingElse) {
  struct Case {
    const char* what;
    std::string ini;
    std::u16string component, folder;
    uint64_t cap;
  } cases[] = {
      {"empty", "", u"", u"", kDefaultMaxFolderBytes},
      {"all three, any case, spaces and CRLF",
       "[VelmoPortRecorder]\r\n component = C:\\real\\port.dll \r\nTRACEFOLDER=D:\\t\r\nmaxfolderbytes=1024\r\n",
       u"C:\\real\\port.dll", u"D:\\t", 1024},
      {"keys before any section count", "Component=C:\\a.dll\n[Other]\nComponent=C:\\b.dll\n", u"C:\\a.dll", u"",
       kDefaultMaxFolderBytes},
      {"another section's keys do not", "[Other]\nTraceFolder=C:\\x\n[ velmoportrecorder ]\nMaxFolderBytes=5\n", u"", u"", 5},
      {"quoted, commented, malformed", ";Component=C:\\no.dll\nComponent=\"C:\\with space\\p.dll\"\nnonsense\n#x=1\n",
       u"C:\\with space\\p.dll", u"", kDefaultMaxFolderBytes},
      {"a cap that is no number", "MaxFolderBytes=64MiB\n", u"", u"", kDefaultMaxFolderBytes},
      {"a cap beyond any folder", "MaxFolderBytes=99999999999999999999\n", u"", u"", kDefaultMaxFolderBytes},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "TraceFolder=C:\\跟踪\n", u"", u"C:\\跟踪", kDefaultMaxFolderBytes},
      {"UTF-16 as Notepad saves it", std::string("\xFF\xFE" "C\0=\0D\0:\0\\\0\n\0", 14), u"", u"", kDefaultMaxFolderBytes},
      {"bytes that are no UTF-8", "Component=C:\\\xFF.dll\n", u"C:\\\uFFFD.dll", u"", kDefaultMaxFolderBytes},
      {"too large to be one", "Component=C:\\a.dll\n" + std::string(kMaxIniBytes, ' '), u"", u"", kDefaultMaxFolderBytes},
  };
  // All cases share the three checks below, so SCOPED_TRACE tags each failure with its case label.
  // The cap 99999999999999999999 is above the largest uint64_t (about 1.8e19), so it falls back to
  // the default. The kMaxIniBytes padding case loses even the valid Component line before it,
  // because the whole text is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Settings settings = ReadSettings(c.ini);
    EXPECT_EQ(settings.component, c.component);
    EXPECT_EQ(settings.traceFolder, c.folder);
    EXPECT_EQ(settings.maxFolderBytes, c.cap);
  }
  // In the 14-byte UTF-16 case above, the only key is C, which is none of the three, so it only
  // shows that the mark is accepted. Here a little-endian UTF-16 text is built by following each
  // ASCII byte with a zero byte, to show that a known key is read through the mark.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("Component=C:\\u.dll")) utf16 += std::string{c, '\0'};
  EXPECT_EQ(ReadSettings(utf16).component, u"C:\\u.dll");
}

TEST(RecorderPaths, OnlyAFullLocalPath) {
  struct Case {
    std::u16string path;
    std::optional<NoComponent> why;
  } cases[] = {
      {u"C:\\Windows\\System32\\VelmoDotPrinterUSBPort.dll", std::nullopt},
      {u"d:/port/p.dll", std::nullopt},
      {u"VelmoDotPrinterUSBPort.dll", NoComponent::kNotFullPath},
      {u"port\\p.dll", NoComponent::kNotFullPath},
      {u".\\p.dll", NoComponent::kNotFullPath},
      {u"C:p.dll", NoComponent::kNotFullPath},
      {u"\\Windows\\p.dll", NoComponent::kNotFullPath},
      {u"", NoComponent::kNotFullPath},
      {u"1:\\p.dll", NoComponent::kNotFullPath},
      {std::u16string(u"C:\\a\0b.dll", 10), NoComponent::kNotFullPath},
      {u"\\\\server\\share\\p.dll", NoComponent::kUncPath},
      {u"//server/share/p.dll", NoComponent::kUncPath},
      {u"\\\\?\\C:\\p.dll", NoComponent::kDevicePath},
      {u"\\\\.\\C:\\p.dll", NoComponent::kDevicePath},
      {u"\\??\\C:\\p.dll", NoComponent::kDevicePath},
      {u"C:\\" + std::u16string(kMaxPath, u'a'), NoComponent::kTooLong},
  };
  for (const Case& c : cases) {
    // Utf8 turns the UTF-16 path into text that gtest can print in the trace.
    SCOPED_TRACE(Utf8(c.path));
    EXPECT_EQ(CheckPath(c.path), c.why);
  }
}

namespace {

// Stores the low 16 bits of v little-endian at byte at, as PE fields are stored; for example,
// Put16(f, 0x46, 1) writes 01 00.
void Put16(std::vector<uint8_t>& f, std::size_t at, uint32_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Writes the low half first, so Put32(f, 0x3C, 0x40) writes 40 00 00 00.
void Put32(std::vector<uint8_t>& f, std::size_t at, uint32_t v) {
  Put16(f, at, v & 0xFFFF);
  Put16(f, at + 2, v >> 16);
}

// The smallest DLL file the reader takes: headers, one section at file offset 0x200 mapped
// at 0x1000 holding the export directory and the names.
std::vector<uint8_t> Dll(uint16_t machine, bool plus, const std::vector<std::string>& names, uint16_t flags = 0x2022) {
  // Follows the PE format. The offset at 0x3C points to the signature at 0x40. The file header's
  // machine, section count, optional header size and characteristics then sit at 0x44, 0x46, 0x54
  // and 0x56.
  std::vector<uint8_t> f(0x400, 0);
  f[0] = 'M', f[1] = 'Z';
  Put32(f, 0x3C, 0x40);
  std::memcpy(&f[0x40], "PE\0\0", 4);
  const uint16_t optionalSize = plus ? 0xF0 : 0xE0;
  Put16(f, 0x44, machine);
  Put16(f, 0x46, 1);
  Put16(f, 0x54, optionalSize);
  // The default flags 0x2022 include the 0x2000 DLL bit of the PE characteristics; the program
  // case passes 0x0022 without it.
  Put16(f, 0x56, flags);
  const std::size_t optional = 0x58;
  Put16(f, optional, plus ? 0x20B : 0x10B);
  // The data directory count (16) and the export directory address sit 16 bytes further into a
  // PE32+ optional header than into a PE32 one, hence 108/112 against 92/96.
  Put32(f, optional + (plus ? 108 : 92), 16);
  Put32(f, optional + (plus ? 112 : 96), 0x1000);
  // The one section header maps 0x200 bytes at file offset 0x200 to address 0x1000, so an address
  // A inside it is found at file offset A - 0x1000 + 0x200.
  const std::size_t section = optional + optionalSize;
  Put32(f, section + 8, 0x200);
  Put32(f, section + 12, 0x1000);
  Put32(f, section + 16, 0x200);
  Put32(f, section + 20, 0x200);
  // The export directory at file 0x200 holds the name count at +24 and the name array's address at
  // +32; 0x1028 maps to file 0x228.
  Put32(f, 0x200 + 24, static_cast<uint32_t>(names.size()));
  Put32(f, 0x200 + 32, 0x1028);
  std::size_t text = 0x240;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each array entry holds the address of its name's text. The first name, at file 0x240, is
    // address 0x1040, and each later name starts just after the previous NUL.
    Put32(f, 0x228 + 4 * i, static_cast<uint32_t>(0x1000 + text - 0x200));
    std::memcpy(&f[text], names[i].c_str(), names[i].size() + 1);
    text += names[i].size() + 1;
  }
  return f;
}

}  // namespace

// CheckComponentFile gives no reason for a usable component. The marker must match a whole export
// name, so VelmoPortRecorderX and XVelmoPortRecorder mark no recorder. A DLL with no exports is
// still accepted.
TEST(RecorderDllFile, ItsMachineAndItsMarkerFromTheExportTable) {
  const std::vector<std::string> port = {"OpenUSBPort", "PrinterWriteUsb", "UsbPrinterGetCmd", "UsbPrinterSetCmd"};
  std::vector<std::string> recorder = port;
  recorder.push_back("VelmoPortRecorder");
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint16_t machine;
    std::optional<NoComponent> why;
  } cases[] = {
      {"an x64 component", Dll(kMachineX64, true, port), kMachineX64, std::nullopt},
      {"an x86 component", Dll(kMachineX86, false, port), kMachineX86, std::nullopt},
      {"an x64 component for an x86 recorder", Dll(kMachineX64, true, port), kMachineX86, NoComponent::kOtherBitness},
      {"an x86 component for an x64 recorder", Dll(kMachineX86, false, port), kMachineX64, NoComponent::kOtherBitness},
      {"a recorder", Dll(kMachineX64, true, recorder), kMachineX64, NoComponent::kIsRecorder},
      {"an x86 recorder", Dll(kMachineX86, false, {"VelmoPortRecorder"}), kMachineX86, NoComponent::kIsRecorder},
      {"a name that only begins so", Dll(kMachineX64, true, {"VelmoPortRecorderX", "XVelmoPortRecorder"}), kMachineX64,
       std::nullopt},
      {"no exports", Dll(kMachineX64, true, {}), kMachineX64, std::nullopt},
      {"a program, no DLL", Dll(kMachineX64, true, port, 0x0022), kMachineX64, NoComponent::kNotADll},
      {"a text file", std::vector<uint8_t>(100, 'a'), kMachineX64, NoComponent::kNotADll},
      {"nothing", {}, kMachineX64, NoComponent::kNotADll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckComponentFile(c.file.data(), c.file.size(), c.machine), c.why);
  }
}

// A file cut anywhere, or with any one byte changed, is read within its bytes (the
// sanitizer builds see every read) and never taken for a recorder it no longer says it is.
TEST(RecorderDllFile, AnyCutOrDamagedFileIsReadWithinItsBytes) {
  // OpenUSBPort takes 12 bytes with its NUL at 0x240, then VelmoPortRecorder takes 18, ending at
  // 0x240 + 12 + 18 = 0x25E.
  const std::vector<uint8_t> whole = Dll(kMachineX64, true, {"OpenUSBPort", "VelmoPortRecorder"});
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    const PeFacts facts = InspectPe(cut.data(), cut.size());
    // A cut file may still parse, but the marker may only be reported once its whole name, NUL
    // included, lies within the bytes kept.
    if (facts.exportsMarker) {
      EXPECT_GE(size, 0x240u + 12 + 18) << size;
    }
  }
  // 0x280 bytes cover the headers, export directory, name array and both names. Each byte in turn
  // takes 0x00, 0x7F and 0xFF, and the result is ignored because only the reads matter.
  for (std::size_t at = 0; at < 0x280; ++at) {
    for (uint8_t value : {0x00, 0x7F, 0xFF}) {
      std::vector<uint8_t> damaged = whole;
      damaged[at] = value;
      InspectPe(damaged.data(), damaged.size());
    }
  }
}
