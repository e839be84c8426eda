// The simulated USB port component: the four exports of VelmoDotPrinterUSBPort.dll (and
// of libVelmoDotPrinterUSBPort.so for the native tests), over the printer model. The
// host loads and frees the component for every transaction, so each call reads the
// printer's state from state.json and writes it back when it changed; every call, and
// every load and unload, is appended to exchanges.log.
//
// VELMO_SIM_PROFILE may name a port trace instead of a profile: the printer then replays it
// (sim/replay.h).
//
// Built with VELMO_SIM_WITHOUT_WRITE it lacks PrinterWriteUsb (a component with a missing
// export).

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "link/port_api.h"
#include "sim/platform.h"
#include "sim/printer.h"
#include "sim/profile.h"
#include "sim/profile_cache.h"
#include "sim/replay.h"
#include "sim/state.h"

#if defined(_WIN32)
#include <windows.h>
#define VELMO_SIM_EXPORT __declspec(dllexport)
#else
#define VELMO_SIM_EXPORT __attribute__((visibility("default")))
#endif

namespace velmo::sim {
namespace {

// What one load of the component holds. It goes with the unload.
struct Loaded {
  std::string dir;
  std::optional<std::string> profilePath;
  bool profileRead = false;
  bool profileOk = false;
  bool replaying = false;  // the file is a trace: `replay` answers, not `profile`
  Profile profile;
  Replay replay;
  LoadMemory memory;
  AppendingFile log;  // exchanges.log, open for the whole load
  // VELMO_SIM_TIMES: the file that gets this load's span of time when it ends.
  std::optional<std::string> timesPath;
  int64_t loadedAt = 0;
};

Loaded* g_loaded = nullptr;

std::string SimFolder() {
  const std::optional<std::string> dir = GetEnv("VELMO_SIM_DIR");
  if (dir && !dir->empty()) return *dir;
  return JoinPath(TempFolder(), "velmo-sim");
}

void Log(const std::string& dir, const std::string& line) {
  const std::string path = JoinPath(dir, "exchanges.log");
  g_loaded->log.Append(path, line + "\n");
}

void OnLoad() {
  const int64_t loadedAt = MonotonicMicroseconds();
  delete g_loaded;
  g_loaded = new Loaded;
  g_loaded->loadedAt = loadedAt;
  g_loaded->timesPath = GetEnv("VELMO_SIM_TIMES");
  g_loaded->dir = SimFolder();
  g_loaded->profilePath = GetEnv("VELMO_SIM_PROFILE");
  MakeFolder(g_loaded->dir);
  Log(g_loaded->dir, "Load");
}

void OnUnload() {
  if (!g_loaded) return;
  Log(g_loaded->dir, "Unload");
  const std::optional<std::string> timesPath = g_loaded->timesPath;
  const int64_t loadedAt = g_loaded->loadedAt;
  delete g_loaded;
  g_loaded = nullptr;
  // Asked for: when this load began and ended, so that a benchmark can tell the host's time
  // inside the component from its time between two loads. Written after the end was taken:
  // its cost falls between the loads, alike for every host.
  if (timesPath && !timesPath->empty()) {
    const int64_t unloadedAt = MonotonicMicroseconds();
    AppendingFile times;
    times.Append(*timesPath, std::to_string(loadedAt) + " " + std::to_string(unloadedAt) + "\n");
  }
}

// The printer of this load: the trace that VELMO_SIM_PROFILE names, replayed, or the profile.
bool ReadPrinter(Loaded& loaded, std::string& error) {
  const std::optional<std::string>& path = loaded.profilePath;
  std::optional<std::string> text;
  if (path && !path->empty()) text = ReadWholeFile(*path);
  loaded.replaying = text && printerfile::IsTrace(*text);
  if (!loaded.replaying) {
    return LoadProfileCached(path, JoinPath(loaded.dir, "profile.cache"), loaded.profile, error, text ? &*text : nullptr);
  }
  if (LoadReplayCached(*text, JoinPath(loaded.dir, "replay.cache"), loaded.replay, error)) return true;
  error = "trace " + *path + ": " + error;
  return false;
}

// The load's view of the simulator, brought up to date with the environment: a host that
// keeps the library loaded and changes VELMO_SIM_DIR or VELMO_SIM_PROFILE is followed.
Loaded& Current() {
  if (!g_loaded) OnLoad();
  Loaded& loaded = *g_loaded;
  const std::string dir = SimFolder();
  const std::optional<std::string> profilePath = GetEnv("VELMO_SIM_PROFILE");
  if (dir != loaded.dir || profilePath != loaded.profilePath) {
    loaded.dir = dir;
    loaded.profilePath = profilePath;
    loaded.profileRead = false;
    loaded.memory = LoadMemory();
    MakeFolder(dir);
  }
  if (!loaded.profileRead) {
    loaded.profileRead = true;
    std::string error;
    loaded.profileOk = ReadPrinter(loaded, error);
    if (!loaded.profileOk) Log(dir, ErrorLine(error + "; the printer is absent"));
  }
  return loaded;
}

// The state of the printer that the profile describes: from state.json when it belongs to
// this profile, otherwise afresh from the profile.
// A replay's state is where the replay stands, from the trace's first call.
PrinterState ReadState(const Loaded& loaded, bool& changed) {
  PrinterState state;
  const std::string& identity = loaded.replaying ? loaded.replay.identity : loaded.profile.identity;
  const std::optional<std::string> text = ReadWholeFile(JoinPath(loaded.dir, "state.json"));
  if (text) {
    if (StateFromJson(*text, state)) {
      if (state.profile == identity) return state;
    } else {
      Log(loaded.dir, ErrorLine("state.json is not a state file; starting afresh from the profile"));
    }
  }
  changed = true;
  if (!loaded.replaying) return FreshState(loaded.profile);
  PrinterState fresh;
  fresh.profile = identity;
  return fresh;
}

void StoreState(const Loaded& loaded, const PrinterState& state, std::vector<std::string>& errors) {
  if (!StoreFile(JoinPath(loaded.dir, "state.json"), StateToJson(state))) {
    errors.push_back("cannot write state.json in " + loaded.dir);
  }
}

// The pause of a replayed call: its recorded duration, to the millisecond, when
// VELMO_SIM_REPLAY_LATENCY is 1; at most a minute, whatever the trace says.
uint32_t ReplayPause(uint64_t micros) {
  if (GetEnv("VELMO_SIM_REPLAY_LATENCY").value_or("") != "1") return 0;
  return static_cast<uint32_t>(std::min<uint64_t>((micros + 500) / 1000, 60000));
}

// Answers one call from the trace: the position in, the replay's step, the position out, the
// recorded duration as a pause, the log lines; a divergence goes to the error output too.
template <typename LineOf>
ReplayAnswer Replayed(Loaded& loaded, const CallMade& call, LineOf lineOf) {
  bool changed = false;
  PrinterState state = ReadState(loaded, changed);
  ReplayPosition at{state.replayNext, state.replayDiverged};
  const ReplayAnswer answer = ReplayStep(loaded.replay, at, call);
  std::vector<std::string> errors;
  if (changed || at.next != state.replayNext || at.diverged != state.replayDiverged) {
    state.replayNext = at.next;
    state.replayDiverged = at.diverged;
    StoreState(loaded, state, errors);
  }
  const uint32_t pause = ReplayPause(answer.micros);
  if (pause) SleepMilliseconds(pause);
  Log(loaded.dir, lineOf(answer));
  if (pause) Log(loaded.dir, LatencyLine(pause));
  std::string said;
  for (const std::string& line : answer.report) {
    Log(loaded.dir, ErrorLine(line));
    said += "VelmoDotPrinterUSBPort (simulated) " + line + "\n";
  }
  if (!said.empty()) WriteErrorOutput(said);
  for (const std::string& error : errors) Log(loaded.dir, ErrorLine(error));
  return answer;
}

// Runs one call against the printer: state in, the model's step, state out, log lines.
// state.json is read only when the call needs the state.
template <typename Step, typename LineOf>
Outcome Run(Loaded& loaded, Step step, LineOf lineOf) {
  bool read = false;
  bool changed = false;
  PrinterState state;
  Printer printer(
      loaded.profile,
      [&]() -> PrinterState& {
        if (!read) {
          state = ReadState(loaded, changed);
          read = true;
        }
        return state;
      },
      loaded.memory);
  Outcome outcome = step(printer);
  if (read && (changed || outcome.stateChanged)) StoreState(loaded, state, outcome.errors);
  Log(loaded.dir, lineOf(outcome));
  for (const std::string& error : outcome.errors) Log(loaded.dir, ErrorLine(error));
  return outcome;
}

}  // namespace
}  // namespace velmo::sim

using namespace velmo::sim;

extern "C" {

// Every build of the simulator carries this export: the release package recognises the
// simulator by it, whatever its file is named, and refuses to ship it.
VELMO_SIM_EXPORT int VelmoSimulatedPrinter(void) { return 1; }

VELMO_SIM_EXPORT int VELMO_PORT_CALL OpenUSBPort(void) {
  try {
    Loaded& loaded = Current();
    if (!loaded.profileOk) {
      Log(loaded.dir, OpenLine(0));
      return 0;
    }
    if (loaded.replaying) {
      return Replayed(loaded, {TraceExport::kOpenUSBPort}, [](const ReplayAnswer& a) { return OpenLine(a.result); })
          .result;
    }
    if (loaded.profile.faults.latencyMs) SleepMilliseconds(loaded.profile.faults.latencyMs);
    return Run(
               loaded, [](Printer& p) { return p.Open(); },
               [](const Outcome& o) { return OpenLine(o.result); })
        .result;
  } catch (...) {
    return 0;
  }
}

VELMO_SIM_EXPORT int VELMO_PORT_CALL UsbPrinterGetCmd(const unsigned char* command, int length, unsigned char* reply,
                                                       int capacity, unsigned int* replyLength) {
  try {
    Loaded& loaded = Current();
    if (!loaded.profileOk) {
      if (replyLength) *replyLength = 0;
      Log(loaded.dir, GetCmdLine(command, length, capacity, 0, {}));
      return 0;
    }
    if (loaded.replaying) {
      // Nothing is written where the caller gave no buffer.
      const ReplayAnswer answer = Replayed(loaded, {TraceExport::kUsbPrinterGetCmd, command, length, capacity},
                                           [&](const ReplayAnswer& a) {
                                             return GetCmdLine(command, length, capacity, a.replyLength,
                                                               reply ? a.reply : std::vector<uint8_t>());
                                           });
      if (reply && !answer.reply.empty()) std::memcpy(reply, answer.reply.data(), answer.reply.size());
      if (replyLength) *replyLength = answer.replyLength;
      return answer.result;
    }
    const Outcome outcome = Run(
        loaded,
        [&](Printer& p) {
          Outcome o = p.Query(command, length, capacity);
          if (!reply) o.reply.clear();
          return o;
        },
        [&](const Outcome& o) { return GetCmdLine(command, length, capacity, o.replyLength, o.reply); });
    if (!outcome.reply.empty()) std::memcpy(reply, outcome.reply.data(), outcome.reply.size());
    if (replyLength) *replyLength = outcome.replyLength;
    return outcome.result;
  } catch (...) {
    return 0;
  }
}

VELMO_SIM_EXPORT int VELMO_PORT_CALL UsbPrinterSetCmd(const unsigned char* command, int length) {
  try {
    Loaded& loaded = Current();
    if (!loaded.profileOk) {
      Log(loaded.dir, SetCmdLine(command, length));
      return 0;
    }
    if (loaded.replaying) {
      return Replayed(loaded, {TraceExport::kUsbPrinterSetCmd, command, length},
                      [&](const ReplayAnswer&) { return SetCmdLine(command, length); })
          .result;
    }
    return Run(
               loaded, [&](Printer& p) { return p.Control(command, length); },
               [&](const Outcome&) { return SetCmdLine(command, length); })
        .result;
  } catch (...) {
    return 0;
  }
}

#ifndef VELMO_SIM_WITHOUT_WRITE
VELMO_SIM_EXPORT int VELMO_PORT_CALL PrinterWriteUsb(const unsigned char* data, int length) {
  try {
    Loaded& loaded = Current();
    if (!loaded.profileOk) {
      Log(loaded.dir, WriteLine(data, length));
      return 0;
    }
    if (loaded.replaying) {
      return Replayed(loaded, {TraceExport::kPrinterWriteUsb, data, length},
                      [&](const ReplayAnswer&) { return WriteLine(data, length); })
          .result;
    }
    return Run(
               loaded, [&](Printer& p) { return p.Write(data, length); },
               [&](const Outcome&) { return WriteLine(data, length); })
        .result;
  } catch (...) {
    return 0;
  }
}
static_assert(std::is_same_v<decltype(&PrinterWriteUsb), PrinterWriteUsbFn>);
#endif

}  // extern "C"

// The exports have exactly the types link/port_api.h gives the components this project builds
// (stdcall on x86, or cdecl in the build with VELMO_PORT_CDECL).
static_assert(std::is_same_v<decltype(&OpenUSBPort), OpenUSBPortFn>);
static_assert(std::is_same_v<decltype(&UsbPrinterGetCmd), UsbPrinterGetCmdFn>);
static_assert(std::is_same_v<decltype(&UsbPrinterSetCmd), UsbPrinterSetCmdFn>);

#if defined(_WIN32)
// The C++ runtime linked into the DLL takes an emergency pool for exceptions (tens of
// kilobytes of the process heap) at every load and never gives it back. The host loads
// the component for every transaction, so the pool is returned at every unload.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  try {
    if (reason == DLL_PROCESS_ATTACH) OnLoad();
    if (reason == DLL_PROCESS_DETACH) OnUnload();
  } catch (...) {
  }
  if (reason == DLL_PROCESS_DETACH) __gnu_cxx::__freeres();
  return TRUE;
}
#else
__attribute__((constructor)) static void VelmoSimLoad() {
  try {
    OnLoad();
  } catch (...) {
  }
}
__attribute__((destructor)) static void VelmoSimUnload() {
  try {
    OnUnload();
  } catch (...) {
  }
}
#endif
