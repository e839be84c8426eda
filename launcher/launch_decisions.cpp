#include "launcher/launch_decisions.h"

#include <cstring>

namespace velmo::launcher {

bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

std::size_t DirectoryLength(std::string_view path, LeadBytePredicate is_lead_byte) {
  std::size_t length = 0;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto byte = static_cast<unsigned char>(path[i]);
    if (is_lead_byte(byte)) {
      i += 2;  // a lead byte with nothing after it ends the text
    } else {
      if (byte == '\\') length = i + 1;
      ++i;
    }
  }
  return length;
}

const char* InstallerFor(unsigned architecture) {
  return architecture == kArchitectureAmd64 || architecture == kArchitectureIa64 ? kInstaller64
                                                                                 : kInstaller32;
}

const char* MessageFor(unsigned long last_error) {
  switch (last_error) {
    case kErrorCancelled:
      return kMessageCancelled;
    case kErrorFileNotFound:
      return kMessageNotFound;
    default:
      return kMessageOther;
  }
}

LaunchPlan PlanLaunch(std::string_view path, unsigned long reported_length,
                      LeadBytePredicate is_lead_byte, unsigned architecture) {
  LaunchPlan plan;
  plan.message = kMessageOther;
  // A path cut short is answered with the full capacity, and by some systems with one byte
  // less (whole characters only, no error): a path that fills the buffer up to its last byte
  // is not trusted either.
  if (reported_length == 0 || reported_length + 1 >= kModulePathCapacity ||
      reported_length > path.size()) {
    return plan;
  }
  const std::size_t folder =
      DirectoryLength(std::string_view(path.data(), reported_length), is_lead_byte);
  if (folder == 0) return plan;
  const char* name = InstallerFor(architecture);
  // Both parts fit (the folder holds at most kModulePathCapacity - 2 bytes here).
  if (folder + std::strlen(name) >= kInstallerPathCapacity) return plan;
  plan.start = true;
  plan.message = nullptr;
  std::memcpy(plan.installer, path.data(), folder);
  std::memcpy(plan.installer + folder, name, std::strlen(name) + 1);
  return plan;
}

}  // namespace velmo::launcher
