#pragma once
// Test support for the simulated printer, natively and under wine: a fresh simulator
// folder per fixture, pointed to by the environment of this process (and so of its child
// processes), with the parsed exchange log and the printer's state.
//
//   velmo::sim::SimFixture sim;                                // the built-in default printer
//   velmo::sim::SimFixture sim(R"({"extends": "default", "faults": {"badEdsCrc": true}})");
//   auto sim = velmo::sim::SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/empty-group.json");
//   ... run the program or the readers ...
//   EXPECT_EQ(sim.Exchanges()[0].call, "UsbPrinterSetCmd");

#include <cstdint>
#include <string>
#include <vector>

#include "sim/exchange_log.h"

namespace velmo::sim {

struct State {
  int selectedGroup = 0;
  uint32_t memoryAddress = 0;
  std::vector<int32_t> values;
  int testPagesPrinted = 0;
  uint64_t replayNext = 0;  // a replay: the trace's next call
  bool replayDiverged = false;
};

class SimFixture {
 public:
  // A fresh temporary folder as VELMO_SIM_DIR; the built-in default profile
  // (VELMO_SIM_PROFILE unset).
  SimFixture();
  // The profile JSON is written to profile.json in the folder and VELMO_SIM_PROFILE points at it.
  explicit SimFixture(const std::string& profileJson);
  // VELMO_SIM_PROFILE points at an existing profile file, e.g. one of ProfilesDir().
  static SimFixture FromProfileFile(const std::string& pathOfProfileFile);

  SimFixture(SimFixture&& other) noexcept;
  SimFixture(const SimFixture&) = delete;
  SimFixture& operator=(const SimFixture&) = delete;
  SimFixture& operator=(SimFixture&&) = delete;
  // Restores VELMO_SIM_DIR and VELMO_SIM_PROFILE as they were and deletes the folder.
  ~SimFixture();

  std::vector<LogEntry> Log() const;        // every line of exchanges.log
  std::vector<LogEntry> Exchanges() const;  // only UsbPrinterGetCmd, UsbPrinterSetCmd, PrinterWriteUsb
  std::vector<LogEntry> Errors() const;     // only the "Error" lines
  std::string LogText() const;              // exchanges.log as it stands
  void ClearLog();
  State ReadState() const;  // the default state of the profile when no transaction ran yet
  const std::string& dir() const { return dir_; }
  const std::string& profilePath() const { return profilePath_; }  // empty: the built-in profile

 private:
  struct ProfileFileTag {};
  SimFixture(ProfileFileTag, const std::string& path);
  void Enter();

  std::string dir_;
  std::string profilePath_;
  bool active_ = false;
  bool hadDir_ = false, hadProfile_ = false;
  std::string oldDir_, oldProfile_;
};

// A port trace (printerfile/trace.h) of the calls of an exchange log, as the recording port
// component would have written it in front of this printer: each call's request and reply,
// every result 1 but OpenUSBPort's own, which the log holds; times and durations 0.
std::string TraceOfLog(const std::string& logText);

// The source folder of the profiles (sim/profiles).
std::string ProfilesDir();

// The current value of an environment variable as this process sees it ("" when unset).
std::string GetEnvironment(const char* name);

}  // namespace velmo::sim
