// The real x64 program under wine against the simulated printer, from its start to the
// end of its load sequence (its main window shows only once the load has run): the
// transactions it made beside the number the exchange rules give, its time beside a floor
// (the same transactions replayed in a bare loop of load, open, call and release, itself a
// process started the same way), and the program's peak memory.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/exchange_count.h"
#include "bench/replay.h"
#include "sim/profile.h"
#include "sim/sim_testing.h"
#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"

using namespace velmo;

namespace {

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The program's main window, once shown. Read without sending it a message (the caption of
// another process's window comes from the system, not from the window), so a program still
// busy painting its first frame does not delay the reading.
HWND ShownMainWindow(DWORD pid) {
  struct Search {
    DWORD pid;
    HWND found;
  } search{pid, nullptr};
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner != s->pid || !IsWindowVisible(hwnd)) return TRUE;
        wchar_t caption[64] = {};
        GetWindowTextW(hwnd, caption, 64);
        if (std::wstring(caption) != velmo::monitor::kMainCaption) return TRUE;
        s->found = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct Case {
  std::string name;
  std::string profileFile;  // empty: the built-in default printer
};

struct Result {
  uint64_t transactions = 0;
  uint64_t expected = 0;
  double programMs = 0;
  double floorMs = 0;
  SIZE_T peakBytes = 0;
  SIZE_T floorPeakBytes = 0;
  uint64_t floorTransactions = 0;
  bool ok = false;
};

double RunFloor(const std::wstring& transactionsFile, SIZE_T& peakBytes) {
  const std::wstring peakFile = transactionsFile + L".peak";
  std::wstring command =
      driver::ExeFolder() + L"\\velmo_bench_floor.exe \"" + transactionsFile + L"\" \"" + peakFile + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const double start = Now();
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  WaitForSingleObject(pi.hProcess, INFINITE);
  const double elapsed = Now() - start;
  unsigned long long peak = 0;
  std::ifstream(peakFile.c_str()) >> peak;
  peakBytes = static_cast<SIZE_T>(peak);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return elapsed;
}

// One run of the program to its shown main window; the transactions it made, from the log.
bool RunProgram(sim::SimFixture& fixture, Result& r, std::vector<bench::Transaction>& made) {
  driver::Program program;
  const double start = Now();
  if (!program.Start(driver::ExeFolder() + L"\\" + velmo::monitor::kProgramFile)) return false;
  HWND window = nullptr;
  while (!window && program.Running() && Now() - start < 30 * 60 * 1000.0) {
    window = ShownMainWindow(program.pid());
    // Looking costs the system work too (every window is asked for): look seldom enough
    // that the program under measurement does not pay for it.
    if (!window) Sleep(20);
  }
  const double elapsed = Now() - start;
  if (!window) return false;
  r.programMs = r.programMs > 0 ? std::min(r.programMs, elapsed) : elapsed;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.pid())) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
      r.peakBytes = std::max(r.peakBytes, counters.PeakWorkingSetSize);
    }
    CloseHandle(process);
  }
  made = bench::TransactionsFromLog(fixture.Log());
  r.transactions = made.size();
  driver::PostClose(window);
  program.WaitExit();
  return true;
}

// Every run starts from a printer in the same fresh state, with an empty log.
void Reset(sim::SimFixture& fixture) {
  std::remove((fixture.dir() + "/state.json").c_str());
  fixture.ClearLog();
}

// The program and the floor take turns, `rounds` times each, and each keeps its best time:
// what the machine does meanwhile then weighs on neither side more than on the other.
Result Measure(const Case& c, int rounds) {
  Result r;
  sim::SimFixture fixture = c.profileFile.empty() ? sim::SimFixture() : sim::SimFixture::FromProfileFile(c.profileFile);
  r.expected = bench::ExpectedLoadTransactions(c.profileFile);

  std::vector<bench::Transaction> made;
  if (!RunProgram(fixture, r, made)) return r;
  const std::string file = fixture.dir() + "/transactions.txt";
  std::ofstream(file, std::ios::binary) << bench::ToText(made);
  const std::wstring wideFile(file.begin(), file.end());
  for (int round = 0; round < rounds; ++round) {
    Reset(fixture);
    SIZE_T peak = 0;
    const double floorMs = RunFloor(wideFile, peak);
    r.floorMs = r.floorMs > 0 ? std::min(r.floorMs, floorMs) : floorMs;
    r.floorPeakBytes = std::max(r.floorPeakBytes, peak);
    // The floor must have made every transaction, or its time means nothing.
    r.floorTransactions = bench::TransactionsFromLog(fixture.Log()).size();
    if (round + 1 < rounds) {
      Reset(fixture);
      if (!RunProgram(fixture, r, made)) return r;
    }
  }
  r.ok = r.transactions == r.expected && r.floorTransactions == r.transactions && r.floorMs > 0 &&
         r.programMs / r.floorMs <= 1.2;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  struct Run {
    Case c;
    int rounds;
  };
  std::vector<Run> runs = {{{"default", ""}, 5}, {{"largest", sim::ProfilesDir() + "/largest.json"}, 2}};
  if (argc > 1 && std::string(argv[1]) == "--default-only") runs.resize(1);
  std::printf("x64 program under wine, start to the end of the load sequence (VelmoDotPrinterUSBPort.dll)\n");
  std::printf("%-8s %13s %9s %12s %10s %7s %14s %14s\n", "profile", "transactions", "expected", "program ms",
              "floor ms", "ratio", "peak memory", "floor's peak");
  bool ok = true;
  for (const Run& run : runs) {
    const Case& c = run.c;
    const Result r = Measure(c, run.rounds);
    std::printf("%-8s %13llu %9llu %12.1f %10.1f %7.3f %10.1f MiB %10.1f MiB\n", c.name.c_str(),
                static_cast<unsigned long long>(r.transactions), static_cast<unsigned long long>(r.expected),
                r.programMs, r.floorMs, r.floorMs > 0 ? r.programMs / r.floorMs : 0.0,
                static_cast<double>(r.peakBytes) / (1024.0 * 1024.0),
                static_cast<double>(r.floorPeakBytes) / (1024.0 * 1024.0));
    if (r.floorTransactions != r.transactions) {
      std::printf("  the floor made %llu transactions, not %llu\n", static_cast<unsigned long long>(r.floorTransactions),
                  static_cast<unsigned long long>(r.transactions));
    }
    std::fflush(stdout);
    ok = ok && r.ok;
  }
  std::printf("%s\n", ok ? "within targets (transactions equal, ratio <= 1.2)" : "OUTSIDE TARGETS");
  return ok ? 0 : 1;
}
