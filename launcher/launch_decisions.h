// What DriverLaunch decides, apart from Windows: where its own folder ends, which installer
// fits the machine, and which message tells the user why nothing was started.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmo::launcher {

// The launcher's own path is read into a buffer of this many bytes (with its zero).
constexpr std::size_t kModulePathCapacity = 260;

constexpr const char kVerb[] = "runas";
constexpr const char kHintTitle[] = "Hint";
constexpr const char kInstaller64[] = "VelmoPrinterInstall\\DriverLaunch_64.exe";
constexpr const char kInstaller32[] = "VelmoPrinterInstall\\DriverLaunch_32.exe";
constexpr const char kMessageCancelled[] = "Info 01";
constexpr const char kMessageNotFound[] = "Info 02";
constexpr const char kMessageOther[] = "Info 03";

// Processor architectures as the system reports them.
constexpr unsigned kArchitectureIntel = 0;
constexpr unsigned kArchitectureArm = 5;
constexpr unsigned kArchitectureIa64 = 6;
constexpr unsigned kArchitectureAmd64 = 9;
constexpr unsigned kArchitectureArm64 = 12;

// Error numbers the shell reports for a failed start.
constexpr unsigned long kErrorFileNotFound = 2;
constexpr unsigned long kErrorCancelled = 1223;

// Answers whether a byte opens a double-byte character of the ANSI code page.
using LeadBytePredicate = bool (*)(unsigned char byte);

// Code page 936: lead bytes 0x81 to 0xFE; a trail byte may be 0x5C, the backslash.
bool IsGbkLeadByte(unsigned char byte);

// The length of the folder part of an ANSI path, up to and including its last backslash,
// or 0 when the path holds none. A backslash byte that ends a double-byte character is
// part of that character, so the path is walked from its start, character by character.
std::size_t DirectoryLength(std::string_view path, LeadBytePredicate is_lead_byte);

// The installer beside the launcher that fits a machine of this architecture.
const char* InstallerFor(unsigned architecture);

// The message for a start that failed with this error.
const char* MessageFor(unsigned long last_error);

// The launcher's folder (at most kModulePathCapacity - 2 bytes) and an installer name, with
// the zero that ends them.
constexpr std::size_t kInstallerPathCapacity = kModulePathCapacity - 2 + sizeof kInstaller64;
static_assert(sizeof kInstaller64 == sizeof kInstaller32, "both installer names fit");

// A plain buffer rather than a string: the launcher carries no library code it could do
// without, and nothing here may fail.
struct LaunchPlan {
  bool start = false;  // true: start `installer`; false: show `message`
  char installer[kInstallerPathCapacity] = {};  // the full installer path, when started
  const char* message = nullptr;
};

// Decides from the launcher's own path what to start. `reported_length` is what the system
// answered when asked for the path into kModulePathCapacity bytes, and `path` the text it
// wrote there. A path that may not have fitted (259 bytes or more), could not be read, or
// names no folder would lead to a wrong installer: nothing is started and the general
// message is shown.
LaunchPlan PlanLaunch(std::string_view path, unsigned long reported_length,
                      LeadBytePredicate is_lead_byte, unsigned architecture);

}  // namespace velmo::launcher
