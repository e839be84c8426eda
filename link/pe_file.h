#pragma once
// What a DLL's file says of itself, read from its bytes without loading it: its machine,
// and whether it exports a name. The file comes from the user's PC (a port component, or
// something under its name): every offset and count is checked against the file, and the
// walk of its sections and export names is bounded.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velmo {

struct PeDll {
  uint16_t machine = 0;      // IMAGE_FILE_HEADER.Machine
  bool exportsName = false;  // its export table names the export asked for
};
inline constexpr uint16_t kPeMachineX86 = 0x14C;
inline constexpr uint16_t kPeMachineX64 = 0x8664;

// The export by which the recording port component is known (recorder/): a component that
// has it is a recorder, whatever its file's name.
inline constexpr char kRecorderExport[] = "VelmoPortRecorder";

// None when `data` holds no PE image of a DLL.
std::optional<PeDll> ReadPeDll(const uint8_t* data, std::size_t size, const char* exportName);

}  // namespace velmo
