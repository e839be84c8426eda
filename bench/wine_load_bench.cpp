// The real program (x64 or x86, as this benchmark is built) under wine against the
// simulated printer, from its start to the end of its load sequence (its main window shows
// only once the load has run): the transactions it made beside the number the exchange
// rules give, its time beside three floors, and the peak memory of the program and of its
// floors. Each floor is a process started the same way as the program. The transaction
// floor replays the same transactions in a bare loop of load, open, call and release; the
// UI floor is a bare Win32 program that makes the same window, pages, texts, row labels and
// value boxes with their items and talks to no printer; the fair floor makes both in one
// process, interleaved as the program makes them (each transaction afresh, and each control
// after the transaction that the program makes it after). The ratio judged is program /
// fair floor, the median of alternating pairs; program / (transaction floor + UI floor), from
// the first pair, is printed beside it. Then the program's peak memory with the heaviest load the load budget
// allows.
// With --own-share, instead: the program's own time between the transactions of one load of
// the largest printer, beside the floors' (see OwnShare).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/exchange_count.h"
#include "bench/replay.h"
#include "bench/ui_layout.h"
#include "link/commands.h"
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
    // Called back by the system: the system's calling convention on x86.
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
      auto* s = reinterpret_cast<Search*>(param);
      DWORD owner = 0;
      GetWindowThreadProcessId(hwnd, &owner);
      if (owner != s->pid || !IsWindowVisible(hwnd)) return TRUE;
      wchar_t caption[64] = {};
      GetWindowTextW(hwnd, caption, 64);
      if (std::wstring(caption) != velmo::monitor::kMainCaption) return TRUE;
      s->found = hwnd;
      return FALSE;
    }
  } search{pid, nullptr};
  EnumWindows(&Search::Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct Case {
  std::string name;
  std::string profileFile;  // empty: the built-in default printer
};

struct Result {
  uint64_t transactions = 0;
  uint64_t expected = 0;
  // One entry per pair: the program's run, and the floors' runs beside it; the ratio judged
  // (program / fair floor) and the other (program / (transaction floor + UI floor)).
  std::vector<double> programMs, floorMs, uiFloorMs, fairFloorMs, ratios, sumRatios;
  SIZE_T peakBytes = 0;
  SIZE_T floorPeakBytes = 0, fairFloorPeakBytes = 0;
  uint64_t floorTransactions = 0, fairFloorTransactions = 0;
  int labels = 0, boxes = 0, items = 0;  // what the UI floor and the fair floor make
  bool ok = false;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double RunFloor(const std::wstring& transactionsFile, SIZE_T& peakBytes, double* startedAt = nullptr) {
  const std::wstring peakFile = transactionsFile + L".peak";
  std::wstring command =
      driver::ExeFolder() + L"\\velmo_bench_floor.exe \"" + transactionsFile + L"\" \"" + peakFile + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const double start = Now();
  if (startedAt) *startedAt = start;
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

// Starts a program and waits for its main window; the time to it, or -1. The time of the
// start in *startedAt when asked.
double RunToShownWindow(driver::Program& program, const std::wstring& exe, const std::wstring& arguments,
                        HWND& window, double* startedAt = nullptr) {
  const double start = Now();
  if (startedAt) *startedAt = start;
  if (!program.Start(exe, L"", arguments)) return -1;
  window = nullptr;
  while (!window && program.Running() && Now() - start < 30 * 60 * 1000.0) {
    window = ShownMainWindow(program.pid());
    // Looking costs the system work too (every window is asked for): look seldom enough
    // that the program under measurement does not pay for it.
    if (!window) Sleep(20);
  }
  return window ? Now() - start : -1;
}

// The peak working set of a running process so far (0 when it cannot be read).
SIZE_T PeakOf(DWORD pid) {
  SIZE_T peak = 0;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid)) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters)) peak = counters.PeakWorkingSetSize;
    CloseHandle(process);
  }
  return peak;
}

// What the program's load put on its pages, read off its windows.
std::vector<bench::ControlLayout> ReadLayout(HWND main) {
  std::vector<bench::ControlLayout> layout;
  namespace m = velmo::monitor;
  const int statusTexts[] = {m::kFirmwareFrame, m::kHeadTemperature, m::kPrintMode,
                             m::kHeadVoltage,   m::kPaperPath,        m::kOnlineState,
                             m::kPaperState,    m::kMultiPartPaper,   m::kStatusWords};
  for (int k = 0; k < 4; ++k) {
    HWND page = driver::TabPage(main, m::kTab, k);
    if (!page) continue;
    if (k == 0) {
      for (int id : statusTexts) {
        bench::ControlLayout c;
        c.page = 0;
        c.id = id;
        c.text = driver::Text(GetDlgItem(page, id));
        layout.push_back(c);
      }
      continue;
    }
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      bench::ControlLayout c;
      c.page = k;
      c.id = GetDlgCtrlID(child);
      GetWindowRect(child, &c.rect);
      MapWindowPoints(HWND_DESKTOP, page, reinterpret_cast<POINT*>(&c.rect), 2);
      const std::wstring cls = driver::ClassName(child);
      if (lstrcmpiW(cls.c_str(), L"Static") == 0 && c.id == m::kRowLabelId) {
        c.kind = bench::ControlLayout::kLabel;
        c.text = driver::Text(child);
      } else if (lstrcmpiW(cls.c_str(), L"ComboBox") == 0) {
        c.kind = bench::ControlLayout::kValueBox;
        c.items = driver::ComboItems(child);
        c.selection = driver::ComboSelection(child);
        c.enabled = IsWindowEnabled(child) != FALSE;
      } else {
        continue;  // a control of the template
      }
      layout.push_back(std::move(c));
    }
  }
  return layout;
}

// Where the steps of a recorded load begin and end, told by their commands: the firmware's
// and the status words' transactions, and the group selection that begins each page's build.
struct LoadSteps {
  int firmware = -1, status = -1;
  int pageFirst[4] = {-1, -1, -1, -1};  // pages 1..3; page 0 (the status page) makes none
  int last = -1;

  explicit LoadSteps(const std::vector<bench::Transaction>& made) {
    last = static_cast<int>(made.size()) - 1;
    auto is = [&](int i, const uint8_t* bytes, std::size_t length) {
      return !made[i].empty() && made[i][0].bytes.size() == length &&
             std::equal(bytes, bytes + length, made[i][0].bytes.begin());
    };
    const QueryCommand firmwareQuery = EncodeQuery(CommandId::CMD_GET_FIRMWARE_VERSION);
    const QueryCommand statusQuery = EncodeQuery(CommandId::CMD_GET_STATUS_WORDS);
    for (int i = 0; i <= last; ++i) {
      if (firmware < 0 && is(i, firmwareQuery.bytes.data(), kQueryLength)) firmware = i;
      if (status < 0 && is(i, statusQuery.bytes.data(), kQueryLength)) status = i;
      for (int page = 1; page < 4; ++page) {
        const ControlCommand select = EncodeSelectGroup(static_cast<uint8_t>(page - 1));
        if (pageFirst[page] < 0 && is(i, select.data(), kControlLength)) pageFirst[page] = i;
      }
    }
  }
  // A page's last transaction: the one before the next page's group selection, or the
  // load's last.
  int PageLast(int page) const {
    for (int next = page + 1; next < 4; ++next) {
      if (pageFirst[next] >= 0) return pageFirst[next] - 1;
    }
    return last;
  }
  // The step a transaction belongs to: 0 the reads up to the status words, 1..3 the pages.
  int StepOf(int i) const {
    int step = 0;
    for (int page = 1; page < 4; ++page) {
      if (pageFirst[page] >= 0 && i >= pageFirst[page]) step = page;
    }
    return step;
  }
};

// After which transaction the program makes each control of the layout: the firmware
// caption after the firmware's transaction, the other status texts after the status words',
// a page's row labels and value boxes after the last transaction of the page's build.
void MarkWhenMade(std::vector<bench::ControlLayout>& layout, const LoadSteps& steps) {
  for (bench::ControlLayout& c : layout) {
    if (c.page == 0) {
      c.after = c.id == velmo::monitor::kFirmwareFrame ? steps.firmware : steps.status;
    } else {
      c.after = steps.PageLast(c.page);
    }
  }
}

// One run of the program to its shown main window; the transactions it made, from the
// log, and (when asked) what its pages show.
double RunProgram(sim::SimFixture& fixture, Result& r, std::vector<bench::Transaction>& made,
                  std::vector<bench::ControlLayout>* layout = nullptr, double* startedAt = nullptr) {
  driver::Program program;
  HWND window = nullptr;
  const double elapsed =
      RunToShownWindow(program, driver::ExeFolder() + L"\\" + velmo::monitor::kProgramFile, L"", window, startedAt);
  if (elapsed < 0) return -1;
  r.peakBytes = std::max(r.peakBytes, PeakOf(program.pid()));
  made = bench::TransactionsFromLog(fixture.Log());
  r.transactions = made.size();
  if (layout) *layout = ReadLayout(window);
  driver::PostClose(window);
  program.WaitExit();
  return elapsed;
}

// One run of a floor that makes the window (the UI floor, the fair floor) to its shown
// window; its peak memory then in *peakBytes when asked, the time of its start in *startedAt.
double RunWindowFloor(const wchar_t* exe, const std::wstring& arguments, SIZE_T* peakBytes = nullptr,
                      double* startedAt = nullptr) {
  driver::Program program;
  HWND window = nullptr;
  const double elapsed = RunToShownWindow(program, driver::ExeFolder() + L"\\" + exe, arguments, window, startedAt);
  if (window && peakBytes) *peakBytes = std::max(*peakBytes, PeakOf(program.pid()));
  if (window) driver::PostClose(window);
  program.WaitExit();
  return elapsed;
}

const wchar_t kUiFloor[] = L"velmo_bench_ui_floor.exe";
const wchar_t kFairFloor[] = L"velmo_bench_fair_floor.exe";

std::wstring Quoted(const std::wstring& file) { return L"\"" + file + L"\""; }

// The files the floors repeat, written from the program's first run: its transactions, and
// its pages' controls marked with the transaction each comes after.
struct Recording {
  std::wstring transactionsFile, layoutFile;
};
Recording Record(const sim::SimFixture& fixture, const std::vector<bench::Transaction>& made,
                 std::vector<bench::ControlLayout>& layout) {
  const std::string file = fixture.dir() + "/transactions.txt";
  std::ofstream(file, std::ios::binary) << bench::ToText(made);
  Recording recording;
  recording.transactionsFile.assign(file.begin(), file.end());
  recording.layoutFile = recording.transactionsFile + L".layout";
  MarkWhenMade(layout, LoadSteps(made));
  const std::wstring layoutText = bench::ToText(layout);
  std::ofstream(recording.layoutFile.c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(layoutText.data()), static_cast<std::streamsize>(layoutText.size() * 2));
  return recording;
}

// Every run starts from a printer in the same fresh state, with an empty log.
void Reset(sim::SimFixture& fixture) {
  std::remove((fixture.dir() + "/state.json").c_str());
  fixture.ClearLog();
}

// The program and the floors take turns, at least `minPairs` and at most `maxPairs` times,
// the one that goes first changing from pair to pair, and the fair floor always next to the
// program: what the machine does meanwhile then weighs on the program and on the floors of
// one pair alike, and each pair gives one ratio, program / fair floor. The transaction floor
// and the UI floor, printed beside it and not judged, run in the first pair only: on the
// largest printer each of their runs is as long as the fair floor's. Pairs beyond the least
// are made while `another(pairMs)` says that one more, of the mean time of the pairs after
// the first, fits the time budget. A first run of the program records the transactions and the pages the floors
// repeat. It is counted as the program's side of the first pair when it took more than 10 s
// (the largest printer): a cold start's cost is then a small part of it, and each run saved
// there is minutes on a slow machine. A shorter one is a warm-up only.
Result Measure(const Case& c, int minPairs, int maxPairs, const std::function<bool(double)>& another) {
  Result r;
  sim::SimFixture fixture = c.profileFile.empty() ? sim::SimFixture() : sim::SimFixture::FromProfileFile(c.profileFile);
  r.expected = bench::ExpectedLoadTransactions(c.profileFile);

  std::vector<bench::Transaction> made;
  std::vector<bench::ControlLayout> layout;
  const double first = RunProgram(fixture, r, made, &layout);
  if (first < 0) return r;
  const double carried = first > 10000 ? first : -1;
  const Recording recording = Record(fixture, made, layout);
  for (const bench::ControlLayout& control : layout) {
    r.labels += control.kind == bench::ControlLayout::kLabel ? 1 : 0;
    r.boxes += control.kind == bench::ControlLayout::kValueBox ? 1 : 0;
    r.items += static_cast<int>(control.items.size());
  }
  bool complete = true;
  double second = 0;  // when the second pair began
  for (int pair = 0; pair < maxPairs && complete; ++pair) {
    if (pair == 1) second = Now();
    if (pair >= minPairs) {
      const double pairMs = pair > 1 ? (Now() - second) / (pair - 1) : r.programMs[0] + r.fairFloorMs[0];
      if (!another(pairMs)) break;
    }
    double program = -1, floor = -1, uiFloor = -1, fairFloor = -1;
    auto runProgram = [&] {
      if (pair == 0 && carried > 0) {
        program = carried;
        return;
      }
      Reset(fixture);
      program = RunProgram(fixture, r, made);
    };
    // Each floor must have made every transaction, or its time means nothing.
    auto runFairFloor = [&] {
      Reset(fixture);
      fairFloor = RunWindowFloor(kFairFloor, Quoted(recording.transactionsFile) + L" " + Quoted(recording.layoutFile),
                                 &r.fairFloorPeakBytes);
      r.fairFloorTransactions = bench::TransactionsFromLog(fixture.Log()).size();
    };
    auto runTodaysFloors = [&] {
      if (pair > 0) return;
      Reset(fixture);
      SIZE_T peak = 0;
      floor = RunFloor(recording.transactionsFile, peak);
      r.floorPeakBytes = std::max(r.floorPeakBytes, peak);
      r.floorTransactions = bench::TransactionsFromLog(fixture.Log()).size();
      uiFloor = RunWindowFloor(kUiFloor, Quoted(recording.layoutFile));
    };
    if (pair % 2 == 0) {
      runProgram();
      runFairFloor();
      runTodaysFloors();
    } else {
      runTodaysFloors();
      runFairFloor();
      runProgram();
    }
    complete = program > 0 && fairFloor > 0 && (pair > 0 || (floor > 0 && uiFloor > 0));
    if (!complete) break;
    r.programMs.push_back(program);
    r.fairFloorMs.push_back(fairFloor);
    r.ratios.push_back(program / fairFloor);
    if (pair == 0) {
      r.floorMs.push_back(floor);
      r.uiFloorMs.push_back(uiFloor);
      r.sumRatios.push_back(program / (floor + uiFloor));
    }
  }
  std::sort(r.ratios.begin(), r.ratios.end());
  r.ok = complete && static_cast<int>(r.ratios.size()) >= minPairs && r.transactions == r.expected &&
         r.floorTransactions == r.transactions && r.fairFloorTransactions == r.transactions && Median(r.ratios) <= 1.2;
  return r;
}

// The program's peak memory with the heaviest load the load budget allows: one run, to its
// shown main window.
void PrintWorstLoadPeak(const char* bitness) {
  const std::string profile = sim::ProfilesDir() + "/worst-load.json";
  sim::SimFixture fixture = sim::SimFixture::FromProfileFile(profile);
  Result r;
  std::vector<bench::Transaction> made;
  const double elapsed = RunProgram(fixture, r, made);
  std::printf("worst load (worst-load.json): the %s program made %llu transactions (expected %llu) in %.1f ms; "
              "its peak memory %.1f MiB\n",
              bitness, static_cast<unsigned long long>(r.transactions),
              static_cast<unsigned long long>(bench::ExpectedLoadTransactions(profile)), elapsed,
              static_cast<double>(r.peakBytes) / (1024.0 * 1024.0));
  std::fflush(stdout);
}

// The cost of one transaction with the component `dll` (a full path): load it, open the
// port, ask for the status words, release it. The median of `count` in a row, so that what
// else the machine does meanwhile weighs little.
double TransactionMs(const std::wstring& dll, int count) {
  const unsigned char query[3] = {0x17, 0x00, 0x04};
  unsigned char reply[64];
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const double start = Now();
    HMODULE lib = LoadLibraryW(dll.c_str());
    if (!lib) return -1;
    auto open = reinterpret_cast<OpenUSBPortFn>(reinterpret_cast<void*>(GetProcAddress(lib, kOpenUSBPort)));
    auto get = reinterpret_cast<UsbPrinterGetCmdFn>(reinterpret_cast<void*>(GetProcAddress(lib, kUsbPrinterGetCmd)));
    if (open && get && (open() & 0xFF) == 1) {
      unsigned int length = 0;
      get(query, 3, reply, sizeof reply, &length);
    }
    FreeLibrary(lib);
    times.push_back(Now() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// What one transaction costs with the simulated printer (its default profile, the largest
// and the worst load) beside a component that answers at once: the simulator's own share of
// every time above. A load of the simulator reads its whole profile, so the worst load's
// transactions, whose profile holds 11 MiB of value texts, cost the most.
struct Costs {
  double defaultMs = 0, largestMs = 0, worstMs = 0;
};
Costs PrintTransactionCosts() {
  const int count = 300;
  const std::wstring sim = driver::ExeFolder() + L"\\" + velmo::monitor::kPortDll;
  const std::wstring trivial = driver::ExeFolder() + L"\\VelmoTrivialPort.dll";
  Costs costs;
  {
    sim::SimFixture fixture;
    costs.defaultMs = TransactionMs(sim, count);
  }
  for (auto [file, ms] : {std::pair{"/largest.json", &costs.largestMs}, std::pair{"/worst-load.json", &costs.worstMs}}) {
    sim::SimFixture fixture = sim::SimFixture::FromProfileFile(sim::ProfilesDir() + file);
    *ms = TransactionMs(sim, count);
  }
  const double trivialMs = TransactionMs(trivial, count);
  std::printf("one transaction (load, open, status words, release; median of %d): simulator %.3f ms (default), "
              "%.3f ms (largest), %.3f ms (worst load); a component that answers at once %.3f ms\n",
              count, costs.defaultMs, costs.largestMs, costs.worstMs, trivialMs);
  std::fflush(stdout);
  return costs;
}

// What one run of the program or of a floor that makes transactions takes at least: its
// transactions at the measured cost of one, as many times that as a transaction costs in the
// process that makes them, and the start of a process. A transaction costs more in a process
// that holds windows and memory than in the loop that measured it: on our two-core machines,
// in a run of the largest printer, about 3 times as much in the program, 2.5 in the fair
// floor and 1.75 in the transaction floor, x64 and x86 alike.
constexpr double kProgramRunCost = 3.0, kFairFloorRunCost = 2.5, kFloorRunCost = 1.75;
double RunEstimateMs(uint64_t transactions, double transactionMs, double runCost) {
  return static_cast<double>(transactions) * transactionMs * runCost + 1000.0;
}

// The spans of the component's loads that the simulator wrote (VELMO_SIM_TIMES), in ms of
// the machine's monotonic clock, as Now() reads it.
std::vector<std::pair<double, double>> ReadLoadSpans(const std::string& file) {
  std::vector<std::pair<double, double>> spans;
  std::ifstream in(file);
  long long loaded = 0, unloaded = 0;
  while (in >> loaded >> unloaded) spans.push_back({loaded / 1000.0, unloaded / 1000.0});
  return spans;
}

// One process's load in time: from its start to its shown window (or, the transaction
// floor, its end), before the component's first load, inside its loads, between two loads
// (by the step of the load before: 0 the status page's reads, 1..3 the pages; within a step,
// or from its last load to the next step's first, where a page's windows are made), and
// after the last load.
struct TimeSplit {
  int loads = 0;
  double wallMs = 0, beforeFirstMs = 0, insideMs = 0, afterLastMs = 0;
  double withinMs[4] = {}, afterStepMs[4] = {};
  int within[4] = {};
  std::vector<double> gaps[4];  // within each step, one by one

  TimeSplit(const std::vector<std::pair<double, double>>& spans, const LoadSteps& steps, double startedAt,
            double wall)
      : loads(static_cast<int>(spans.size())), wallMs(wall) {
    if (spans.empty()) return;
    beforeFirstMs = spans.front().first - startedAt;
    afterLastMs = startedAt + wall - spans.back().second;
    for (int i = 0; i < loads; ++i) {
      insideMs += spans[i].second - spans[i].first;
      if (i + 1 == loads) break;
      const double gap = spans[i + 1].first - spans[i].second;
      const int step = steps.StepOf(i);
      if (steps.StepOf(i + 1) == step) {
        withinMs[step] += gap;
        ++within[step];
        gaps[step].push_back(gap);
      } else {
        afterStepMs[step] += gap;
      }
    }
  }
  double BetweenMs() const {
    double ms = 0;
    for (int step = 0; step < 4; ++step) ms += withinMs[step] + afterStepMs[step];
    return ms;
  }
  double MedianGapMs(int step) const { return Median(gaps[step]); }
};

// The program's own time between the transactions of one load of the largest printer.
// The simulator writes when each of its loads began and ended (VELMO_SIM_TIMES). What lies
// between two loads is the process's own work and the system's unloading and loading of the
// component, and the system's share grows with the windows the process holds. The fair floor
// holds the same windows at the same points of the load and does nothing between two loads
// of one step but unload and load: its time there is the system's share alone. So the
// program's own share is its time between loads less, step by step, the fair floor's time
// per gap within the step for each of its gaps. Beside it, the program's time between loads
// less the transaction floor's (a process without windows), as the two differed before the
// fair floor. A first run of the program records the load and warms the machine; then
// `rounds` rounds of program, fair floor and transaction floor; the round of the median own
// share is shown in full.
int OwnShare(const char* bitness, int rounds) {
  sim::SimFixture fixture = sim::SimFixture::FromProfileFile(sim::ProfilesDir() + "/largest.json");
  const std::string timesFile = fixture.dir() + "/times.txt";
  const std::wstring wideTimesFile(timesFile.begin(), timesFile.end());
  Result r;
  std::vector<bench::Transaction> made;
  std::vector<bench::ControlLayout> layout;
  if (RunProgram(fixture, r, made, &layout) < 0) return 1;
  const LoadSteps steps(made);
  const Recording recording = Record(fixture, made, layout);
  SetEnvironmentVariableW(L"VELMO_SIM_TIMES", wideTimesFile.c_str());
  // One process's run, its start and its time, then its split.
  auto measure = [&](const std::function<double(double&)>& run) {
    Reset(fixture);
    std::remove(timesFile.c_str());
    double startedAt = 0;
    const double wall = run(startedAt);
    return TimeSplit(ReadLoadSpans(timesFile), steps, startedAt, wall);
  };
  struct Round {
    TimeSplit program, fair, floor;
    double OwnMs() const {
      double ms = 0;
      for (int step = 0; step < 4; ++step) {
        const double systemPerGap = fair.within[step] > 0 ? fair.withinMs[step] / fair.within[step] : 0;
        ms += program.withinMs[step] + program.afterStepMs[step] - systemPerGap * (program.within[step] + (step < 3));
      }
      return ms;
    }
    // The same from the median gaps of each step: what the machine's other work adds to a
    // part of the gaps weighs on it far less.
    double OwnByMediansMs() const {
      double ms = 0;
      for (int step = 0; step < 4; ++step) {
        ms += program.within[step] * (program.MedianGapMs(step) - fair.MedianGapMs(step)) + program.afterStepMs[step] -
              (step < 3 ? fair.MedianGapMs(step) : 0);
      }
      return ms;
    }
  };
  std::vector<Round> done;
  std::printf("the %s program's own time between the transactions of one load, largest printer (%zu transactions), "
              "%d round(s); ms\n",
              bitness, made.size(), rounds);
  for (int round = 0; round < rounds; ++round) {
    std::vector<bench::Transaction> again;
    Round row{measure([&](double& at) { return RunProgram(fixture, r, again, nullptr, &at); }),
              measure([&](double& at) {
                return RunWindowFloor(kFairFloor, Quoted(recording.transactionsFile) + L" " + Quoted(recording.layoutFile),
                                      nullptr, &at);
              }),
              measure([&](double& at) {
                SIZE_T peak = 0;
                return RunFloor(recording.transactionsFile, peak, &at);
              })};
    std::printf("  round %d: program %.0f (between loads %.0f), fair floor %.0f (%.0f), transaction floor %.0f (%.0f); "
                "the program's own share %.0f, by median gaps %.0f (less the transaction floor's time between loads: "
                "%.0f)\n",
                round + 1, row.program.wallMs, row.program.BetweenMs(), row.fair.wallMs, row.fair.BetweenMs(),
                row.floor.wallMs, row.floor.BetweenMs(), row.OwnMs(), row.OwnByMediansMs(),
                row.program.BetweenMs() - row.floor.BetweenMs());
    std::fflush(stdout);
    done.push_back(row);
  }
  SetEnvironmentVariableW(L"VELMO_SIM_TIMES", nullptr);
  std::sort(done.begin(), done.end(), [](const Round& a, const Round& b) { return a.OwnMs() < b.OwnMs(); });
  const Round& m = done[done.size() / 2];
  if (m.program.loads != static_cast<int>(made.size()) || m.floor.loads != m.program.loads ||
      m.fair.loads != m.program.loads) {
    std::printf("the loads the simulator timed differ: program %d, fair floor %d, transaction floor %d, of %zu\n",
                m.program.loads, m.fair.loads, m.floor.loads, made.size());
    return 1;
  }
  auto line = [&](const char* what, double program, double fair, double floor) {
    std::printf("  %-58s %10.1f %10.1f %10.1f %12.1f\n", what, program, fair, floor, program - fair);
  };
  std::printf("  %-58s %10s %10s %10s %12s\n", "", "program", "fair floor", "trans.", "program -");
  std::printf("  %-58s %10s %10s %10s %12s\n", "", "", "", "floor", "fair floor");
  line("start to shown window (the transaction floor: to its end)", m.program.wallMs, m.fair.wallMs, m.floor.wallMs);
  line("start to the first load (process, main window, pages)", m.program.beforeFirstMs, m.fair.beforeFirstMs,
       m.floor.beforeFirstMs);
  line("inside the component's loads", m.program.insideMs, m.fair.insideMs, m.floor.insideMs);
  const char* const names[4] = {"the status page's reads", "page 1 (group 0)", "page 2 (group 1)", "page 3 (group 2)"};
  for (int step = 0; step < 4; ++step) {
    char what[96];
    std::snprintf(what, sizeof what, "between loads: %s, %d gaps", names[step], m.program.within[step]);
    line(what, m.program.withinMs[step], m.fair.withinMs[step], m.floor.withinMs[step]);
    std::snprintf(what, sizeof what, "  its median gap (us)");
    line(what, 1000 * m.program.MedianGapMs(step), 1000 * m.fair.MedianGapMs(step), 1000 * m.floor.MedianGapMs(step));
    if (step == 3) break;
    std::snprintf(what, sizeof what, "between loads: after %s (%s)", names[step],
                  step == 0 ? "status texts" : "the page's windows");
    line(what, m.program.afterStepMs[step], m.fair.afterStepMs[step], m.floor.afterStepMs[step]);
  }
  line("between loads, in all", m.program.BetweenMs(), m.fair.BetweenMs(), m.floor.BetweenMs());
  line("after the last load (page 3's windows, the window shown)", m.program.afterLastMs, m.fair.afterLastMs,
       m.floor.afterLastMs);
  std::vector<double> byMedians;
  for (const Round& round : done) byMedians.push_back(round.OwnByMediansMs());
  std::printf("the program's own share between transactions: %.2f s (median of %d round(s); its time between loads "
              "less the fair floor's per gap); from the median gaps of each step %.2f s (median of the rounds); less the "
              "transaction floor's time between loads instead %.2f s; after the last transaction, less the fair "
              "floor's, %.2f s\n",
              m.OwnMs() / 1000.0, rounds, Median(byMedians) / 1000.0,
              (m.program.BetweenMs() - m.floor.BetweenMs()) / 1000.0,
              (m.program.afterLastMs - m.fair.afterLastMs) / 1000.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* const bitness = sizeof(void*) == 8 ? "x64" : "x86";
  // --pairs=N: at most N pairs a printer (at least 5); --budget=SECONDS: this program's
  // share of the benchmark's time, which decides how many pairs beyond the least each
  // printer gets (5 for the default printer, 3 for the largest, whatever the budget).
  int maxPairs = 5;
  double budgetSeconds = 0;
  // --emulated: this program runs under an emulator of 32-bit programs, where its times and
  // its memory are the emulator's as much as its own: one pair a printer, printed, not judged.
  bool defaultOnly = false, costsOnly = false, emulated = false;
  // --own-share[=N]: the program's own time between transactions (OwnShare), N rounds.
  int ownShareRounds = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--default-only") defaultOnly = true;
    if (arg == "--costs-only") costsOnly = true;
    if (arg == "--emulated") emulated = true;
    if (arg == "--own-share") ownShareRounds = 1;
    if (arg.rfind("--own-share=", 0) == 0) ownShareRounds = std::max(1, std::atoi(arg.c_str() + 12));
    if (arg.rfind("--pairs=", 0) == 0) maxPairs = std::max(5, std::atoi(arg.c_str() + 8));
    if (arg.rfind("--budget=", 0) == 0) budgetSeconds = std::atof(arg.c_str() + 9);
  }
  if (ownShareRounds > 0) return OwnShare(bitness, ownShareRounds);
  const double begin = Now();
  const double end = budgetSeconds > 0 ? begin + budgetSeconds * 1000.0 : 1e300;
  struct Row {
    Case c;
    int minPairs;
    uint64_t expected;
  };
  std::vector<Row> rows = {{{"default", ""}, 5, 0}, {{"largest", sim::ProfilesDir() + "/largest.json"}, 3, 0}};
  if (defaultOnly) rows.resize(1);
  for (Row& row : rows) {
    row.expected = bench::ExpectedLoadTransactions(row.c.profileFile);
    if (emulated) row.minPairs = 1;
  }
  const Costs costs = PrintTransactionCosts();
  if (costsOnly) return 0;
  // What one pair of a row takes at least: the program's run and the fair floor's, each
  // making the row's transactions; the first pair also the transaction floor's and the UI
  // floor's start.
  auto pairEstimateMs = [&](const Row& row, bool first) {
    double ms = first ? 1000.0 + RunEstimateMs(row.expected, costs.largestMs, kFloorRunCost) : 0.0;
    for (double runCost : {kProgramRunCost, kFairFloorRunCost}) ms += RunEstimateMs(row.expected, costs.largestMs, runCost);
    return ms;
  };
  auto leastPairsMs = [&](const Row& row) {
    return pairEstimateMs(row, true) + (row.minPairs - 1) * pairEstimateMs(row, false);
  };
  // The least the rows from `from` on and the worst load's run still take.
  const std::string worstProfile = sim::ProfilesDir() + "/worst-load.json";
  auto leastFrom = [&](std::size_t from) {
    double ms = 0;
    for (std::size_t i = from; i < rows.size(); ++i) ms += leastPairsMs(rows[i]);
    if (!defaultOnly) ms += RunEstimateMs(bench::ExpectedLoadTransactions(worstProfile), costs.worstMs, kProgramRunCost);
    return ms;
  };
  const double least = leastFrom(0);
  if (budgetSeconds > 0) {
    std::printf("time budget %.0f s; the least this program makes (%s, "
                "the worst load) takes about %.0f s here%s\n",
                budgetSeconds, emulated ? "1 pair a printer" : "5 pairs of the default printer, 3 of the largest", (Now() - begin + least) / 1000.0,
                Now() + least > end ? ": MORE THAN THE BUDGET, the least is made all the same" : "");
  }
  std::printf("%s program under wine%s, start to the end of the load sequence (VelmoDotPrinterUSBPort.dll);\n"
              "a pair is a run of the program and one of the fair floor, the side that goes first alternating (at least %s,\n"
              "at most %d, as the time budget allows); medians of the pairs, the ratio's spread min..max.\n"
              "Judged: program / fair floor (the transactions and the windows in one process, interleaved as the\n"
              "program makes them) at most 1.2; beside it the other two floors, the transaction floor and the UI floor,\n"
              "run in the first pair only\n",
              bitness, emulated ? " UNDER EMULATION (rows printed, not judged)" : "",
              emulated ? "1 a printer, a printer left out when its pair does not fit"
                       : "5 for the default printer, 3 for the largest",
              maxPairs);
  std::printf("%-8s %5s %13s %9s %11s %11s %7s %13s %11s %13s\n", "profile", "pairs", "transactions", "expected",
              "program ms", "fair floor", "ratio", "spread", "program's", "fair floor's");
  std::printf("%-8s %5s %13s %9s %11s %11s %7s %13s %11s %13s\n", "", "", "", "", "", "ms", "", "", "peak", "peak");
  bool ok = true;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Case& c = rows[i].c;
    // Under emulation a row that is not judged is left out when its one pair no longer fits.
    if (emulated && Now() + pairEstimateMs(rows[i], true) > end) {
      std::printf("%-8s left out: its one pair would take about %.0f s, more than the time budget leaves\n",
                  c.name.c_str(), pairEstimateMs(rows[i], true) / 1000.0);
      continue;
    }
    const Result r = Measure(c, rows[i].minPairs, maxPairs,
                             [&](double pairMs) { return Now() + pairMs + leastFrom(i + 1) <= end; });
    const double ratio = Median(r.ratios);
    std::printf("%-8s %5zu %13llu %9llu %11.1f %11.1f %7.3f %6.3f..%.3f %7.1f MiB %9.1f MiB\n", c.name.c_str(),
                r.ratios.size(), static_cast<unsigned long long>(r.transactions),
                static_cast<unsigned long long>(r.expected), Median(r.programMs), Median(r.fairFloorMs), ratio,
                r.ratios.empty() ? 0.0 : r.ratios.front(), r.ratios.empty() ? 0.0 : r.ratios.back(),
                static_cast<double>(r.peakBytes) / (1024.0 * 1024.0),
                static_cast<double>(r.fairFloorPeakBytes) / (1024.0 * 1024.0));
    std::printf("  target 1.2: %+.3f; goal 1.1: %+.3f (the ratio less each)\n", ratio - 1.2, ratio - 1.1);
    std::printf("  the other floors: transaction floor %.1f ms (peak %.1f MiB) + UI floor %.1f ms = %.1f ms; "
                "program / their sum %.3f (not judged)\n",
                Median(r.floorMs), static_cast<double>(r.floorPeakBytes) / (1024.0 * 1024.0), Median(r.uiFloorMs),
                Median(r.floorMs) + Median(r.uiFloorMs), Median(r.sumRatios));
    std::printf("  %zu pairs; the UI floor and the fair floor made %d row labels and %d value boxes with %d items in all\n",
                r.ratios.size(), r.labels, r.boxes, r.items);
    if (r.floorTransactions != r.transactions || r.fairFloorTransactions != r.transactions) {
      std::printf("  the transaction floor made %llu transactions and the fair floor %llu, not %llu\n",
                  static_cast<unsigned long long>(r.floorTransactions),
                  static_cast<unsigned long long>(r.fairFloorTransactions),
                  static_cast<unsigned long long>(r.transactions));
    }
    std::fflush(stdout);
    ok = ok && r.ok;
  }
  const double worstEstimateMs =
      RunEstimateMs(bench::ExpectedLoadTransactions(worstProfile), costs.worstMs, kProgramRunCost);
  if (emulated && !defaultOnly && Now() + worstEstimateMs > end) {
    std::printf("worst load (worst-load.json) left out: its run would take about %.0f s, more than the time budget leaves\n",
                worstEstimateMs / 1000.0);
  } else if (!defaultOnly) {
    PrintWorstLoadPeak(bitness);
  }
  std::printf("%s program: %.0f s%s\n", bitness, (Now() - begin) / 1000.0,
              budgetSeconds > 0 ? (Now() <= end ? ", within its time budget" : ", OVER its time budget") : "");
  if (emulated) {
    std::printf("%s program run under emulation: its rows are printed, not judged (%s)\n", bitness,
                ok ? "they would be within targets" : "they would be outside targets");
    return 0;
  }
  std::printf("%s\n", ok ? "within targets (transactions equal, median of program / fair floor <= 1.2)"
                        : "OUTSIDE TARGETS");
  return ok ? 0 : 1;
}
