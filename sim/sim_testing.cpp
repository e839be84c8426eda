/*
 * Gives each test its own simulator folder and profile through the process environment and reads
 * back what the simulated printer left there. Each constructor goes through Enter, which saves
 * VELMO_SIM_DIR and VELMO_SIM_PROFILE, points VELMO_SIM_DIR at a new temporary folder and unsets
 * the profile; the constructors that take a profile then set VELMO_SIM_PROFILE again. The
 * destructor of the active fixture puts both variables back and deletes the folder. The log
 * readers parse exchanges.log, ReadState rebuilds the state as the component would, and TraceOfLog
 * turns a log into trace text.
 */
#include "sim/sim_testing.h"

#include <cstdlib>
#include <filesystem>

#include "sim/platform.h"
#include "sim/profile.h"
#include "sim/state.h"
#include "printerfile/trace.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velmo::sim {

namespace {

// Sets or removes a variable in this process's environment, where a component loaded in
// this process and every child process started afterwards see it.
void SetEnvironment(const char* name, const std::string* value) {
#if defined(_WIN32)
  const std::wstring wideName = WidenUtf8(name);
  const std::wstring wideValue = value ? WidenUtf8(*value) : std::wstring();
  // The C runtime keeps a copy of its own; keep it in step for getenv in this module.
  // The process environment block is set last, so that a removed variable is gone there
  // (not left empty) whatever the runtime passes on.
  _wputenv_s(wideName.c_str(), wideValue.c_str());
  SetEnvironmentVariableW(wideName.c_str(), value ? wideValue.c_str() : nullptr);
#else
  if (value) {
    // The third argument 1 replaces a value that is already set.
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
#endif
}

std::string MakeTempFolder() {
#if defined(_WIN32)
  // The counter keeps names apart when two folders are made within one tick of the same process.
  static unsigned counter = 0;
  const std::string base = TempFolder();
  for (;;) {
    const std::string path = JoinPath(base, "velmo-sim-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                                std::to_string(GetTickCount()) + "-" + std::to_string(++counter));
    if (CreateDirectoryW(WidenUtf8(path).c_str(), nullptr)) return path;
    // Only a name clash tries the next counter; any other failure returns the path without a
    // folder made.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return path;
  }
#else
  std::string pattern = JoinPath(TempFolder(), "velmo-sim-test-XXXXXX");
  // mkdtemp fills in the XXXXXX of the writable buffer in place; when it fails, the fallback is a
  // pid-named path that is not created here.
  if (!mkdtemp(&pattern[0])) return JoinPath(TempFolder(), "velmo-sim-test-" + std::to_string(getpid()));
  return pattern;
#endif
}

}  // namespace

std::string ProfilesDir() { return VELMO_SIM_PROFILES_DIR; }

// An unset variable and an empty one both give "".
std::string GetEnvironment(const char* name) { return GetEnv(name).value_or(""); }

SimFixture::SimFixture() {
  Enter();
}

SimFixture::SimFixture(const std::string& profileJson) {
  Enter();
  // Enter runs first, so the folder exists before profile.json is written into it; it also unsets
  // VELMO_SIM_PROFILE, which is why the variable is set only afterwards.
  profilePath_ = JoinPath(dir_, "profile.json");
  StoreFile(profilePath_, profileJson);
  SetEnvironment("VELMO_SIM_PROFILE", &profilePath_);
}

SimFixture::SimFixture(ProfileFileTag, const std::string& path) {
  Enter();
  profilePath_ = path;
  SetEnvironment("VELMO_SIM_PROFILE", &profilePath_);
}

SimFixture SimFixture::FromProfileFile(const std::string& pathOfProfileFile) {
  return SimFixture(ProfileFileTag{}, pathOfProfileFile);
}

void SimFixture::Enter() {
  // Both values are read before anything is changed; hadDir_ and hadProfile_ let the destructor
  // tell an unset variable from an empty one.
  const std::optional<std::string> oldDir = GetEnv("VELMO_SIM_DIR");
  const std::optional<std::string> oldProfile = GetEnv("VELMO_SIM_PROFILE");
  hadDir_ = oldDir.has_value();
  oldDir_ = oldDir.value_or("");
  hadProfile_ = oldProfile.has_value();
  oldProfile_ = oldProfile.value_or("");
  dir_ = MakeTempFolder();
  active_ = true;
  SetEnvironment("VELMO_SIM_DIR", &dir_);
  SetEnvironment("VELMO_SIM_PROFILE", nullptr);
}

SimFixture::SimFixture(SimFixture&& other) noexcept
    : dir_(std::move(other.dir_)),
      profilePath_(std::move(other.profilePath_)),
      active_(other.active_),
      hadDir_(other.hadDir_),
      hadProfile_(other.hadProfile_),
      oldDir_(std::move(other.oldDir_)),
      oldProfile_(std::move(other.oldProfile_)) {
  // The moved-from fixture then neither restores the environment nor deletes the folder that this
  // one now owns.
  other.active_ = false;
}

SimFixture::~SimFixture() {
  if (!active_) return;
  SetEnvironment("VELMO_SIM_DIR", hadDir_ ? &oldDir_ : nullptr);
  SetEnvironment("VELMO_SIM_PROFILE", hadProfile_ ? &oldProfile_ : nullptr);
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor; u8path reads
  // dir_ as UTF-8.
  std::filesystem::remove_all(std::filesystem::u8path(dir_), ignored);
}

std::string SimFixture::LogText() const {
  // A log not written yet reads as "", so Log, Exchanges and Errors are then empty.
  return ReadWholeFile(JoinPath(dir_, "exchanges.log")).value_or("");
}

std::vector<LogEntry> SimFixture::Log() const { return ParseLog(LogText()); }

std::vector<LogEntry> SimFixture::Exchanges() const {
  std::vector<LogEntry> exchanges;
  // The entries belong to the temporary vector that Log returns, so they are moved rather than
  // copied.
  for (LogEntry& entry : Log()) {
    if (entry.call == "UsbPrinterGetCmd" || entry.call == "UsbPrinterSetCmd" || entry.call == "PrinterWriteUsb") {
      exchanges.push_back(std::move(entry));
    }
  }
  return exchanges;
}

std::vector<LogEntry> SimFixture::Errors() const {
  std::vector<LogEntry> errors;
  for (LogEntry& entry : Log()) {
    if (entry.call == "Error") errors.push_back(std::move(entry));
  }
  return errors;
}

// The log is emptied, not deleted.
void SimFixture::ClearLog() { StoreFile(JoinPath(dir_, "exchanges.log"), ""); }

State SimFixture::ReadState() const {
  Profile profile;
  std::string error;
  const bool profileOk =
      LoadProfile(profilePath_.empty() ? std::nullopt : std::optional<std::string>(profilePath_), profile, error);
  PrinterState printer;
  const std::optional<std::string> text = ReadWholeFile(JoinPath(dir_, "state.json"));
  // As the component does: a state of another profile (or none) means the profile's start.
  if (!text || !StateFromJson(*text, printer) || (profileOk && printer.profile != profile.identity)) {
    // When the profile itself fails to load, the state is a default PrinterState.
    printer = profileOk ? FreshState(profile) : PrinterState();
  }
  // Only the fields the tests check are copied; openCalls, writes and transactions are left out.
  State state;
  state.selectedGroup = printer.selectedGroup;
  state.memoryAddress = printer.memoryAddress;
  state.values = printer.values;
  state.testPagesPrinted = printer.testPagesPrinted;
  state.replayNext = printer.replayNext;
  state.replayDiverged = printer.replayDiverged;
  return state;
}

std::string TraceOfLog(const std::string& logText) {
  using namespace printerfile;
  TraceHeader header;
  header.program = "VelmoPrinterStatusMonitor.exe";
  header.component = "VelmoDotPrinterUSBPort.dll";
  std::string trace = TraceLine(header);
  uint64_t call = 0;
  for (const LogEntry& entry : ParseLog(logText)) {
    int which = 0;
    while (which < 4 && entry.call != TraceExportName(static_cast<TraceExport>(which))) ++which;
    if (which == 4) continue;
    TraceRequest request;
    request.call = call;
    request.exportName = static_cast<TraceExport>(which);
    request.sent = entry.bytes;
    request.length = entry.len;
    request.capacity = entry.cap;
    TraceReply reply;
    // A request and its reply share one number, counted from 0 over the matched entries only: a
    // log of OpenUSBPort, Error, UsbPrinterSetCmd gives calls 0 and 1.
    reply.call = call++;
    reply.exportName = request.exportName;
    // Only index 0 keeps the result the log recorded; every other call is written with result 1.
    reply.result = which == 0 ? entry.result : 1;
    reply.replyLength = static_cast<uint32_t>(entry.replyLen);
    reply.received = entry.reply;
    trace += TraceLine(request) + TraceLine(reply);
  }
  return trace;
}

}  // namespace velmo::sim
