#pragma once
// The recording port component's decisions, apart from Windows so that they are tested
// natively: its settings file, which paths of a real component it takes, and what a DLL
// file says of itself (its machine, and whether it is a recorder) read from its bytes
// without loading it. Every input here comes from the user's PC and is taken as it is.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/pe_file.h"
#include "printerfile/trace.h"

namespace velmo::recorder {

// The export by which a recorder is known; no recorder loads a DLL that has it.
inline constexpr const char* kMarkerExport = kRecorderExport;
inline constexpr const char16_t* kIniName = u"VelmoPortRecorder.ini";
inline constexpr uint64_t kDefaultMaxFolderBytes = 64ull << 20;
// The settings file is a few lines; a larger one is not read (the defaults hold).
inline constexpr std::size_t kMaxIniBytes = 64 << 10;
// The longest path the recorder takes, in UTF-16 units.
inline constexpr std::size_t kMaxPath = 1024;

// How long the real component stays loaded with no call before the recorder's idle
// watchdog frees it: the end of a transaction that was only a probe (OpenUSBPort alone).
// Freed too early, a transaction would be split: its next call would load the component
// afresh, without the OpenUSBPort the program made for it, which no program does. Between
// two calls of one transaction the program only looks the next export up and makes the
// reply's buffer, with no window or message box in between: microseconds (the golden dumps
// behind the recorder under wine, on a busy machine of two cores: 11 us at the median of
// some 3,500 such gaps, 2 ms the longest, the recorder's own trace writing among them). To
// be held for the whole interval, the program's thread would have to be kept off the
// processor all that time while the watchdog's thread, of the same process and priority,
// runs: a ready thread gets its turn within some dozens of scheduler quanta (tens of
// milliseconds each) even with every processor busy, a second at the most; the second
// second is for the page faults of a machine short of memory. Held longer than needed, the
// component keeps whatever it holds of the port after the program has let it go, so another
// program started on the printer then (the configuration tool) could find the port not
// ready: 2 s is over before a person has started another program after plugging the printer
// in. When the program goes on after its probe (a load begins), the next transaction's
// OpenUSBPort frees the probe's component first, whatever the time.
inline constexpr uint32_t kIdleFreeMs = 2000;

// VelmoPortRecorder.ini, its section [VelmoPortRecorder] (keys before any section count
// too; keys are matched without regard to case):
//   Component=       the real component's full path (default: the system folder's)
//   TraceFolder=     where the traces go (default: %LOCALAPPDATA%\Velmo\traces)
//   MaxFolderBytes=  the trace folder's size cap, in bytes, decimal (default 64 MiB)
struct Settings {
  std::u16string component;  // empty: not given
  std::u16string traceFolder;
  uint64_t maxFolderBytes = kDefaultMaxFolderBytes;
};

// Reads the file's bytes: UTF-16LE after its byte-order mark, otherwise UTF-8 (a byte-order
// mark skipped). A value may stand in double quotes; a malformed line, a key not known and
// a MaxFolderBytes that is no number are passed over.
Settings ReadSettings(const std::string& bytes);

// Why `path` is no full local path of a file, or nothing when it is one: a drive letter,
// a colon and a backslash (or slash) first; no UNC path, no \\?\ or \\.\ path.
std::optional<printerfile::NoComponent> CheckPath(const std::u16string& path);

// What a DLL's file says of itself.
struct PeFacts {
  std::optional<printerfile::NoComponent> fault;  // kNotADll: no PE image of a DLL
  uint16_t machine = 0;     // IMAGE_FILE_HEADER.Machine
  bool exportsMarker = false;  // it exports kMarkerExport
};
inline constexpr uint16_t kMachineX86 = kPeMachineX86;
inline constexpr uint16_t kMachineX64 = kPeMachineX64;

// Reads the headers and the export names of the PE file in `data`; every offset and count
// is checked against the file, and the names looked at are bounded.
PeFacts InspectPe(const uint8_t* data, std::size_t size);

// The whole decision for a file: a DLL of `machine` without the marker, or why not.
std::optional<printerfile::NoComponent> CheckComponentFile(const uint8_t* data, std::size_t size, uint16_t machine);

// UTF-16 to UTF-8 for the trace (an unpaired surrogate becomes U+FFFD).
std::string Utf8(const std::u16string& text);

}  // namespace velmo::recorder
