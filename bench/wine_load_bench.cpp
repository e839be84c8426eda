// The real program (x64 or x86, as this benchmark is built) under wine against the
// simulated printer, from its start to the end of its load sequence (its main window shows
// only once the load has run): the transactions it made beside the number the exchange
// rules give, its time beside two floors, and the program's peak memory. The transaction
// floor replays the same transactions in a bare loop of load, open, call and release; the
// UI floor is a bare Win32 program that makes the same window, pages, texts, row labels and
// value boxes with their items and talks to no printer. Each floor is a process started the
// same way as the program, and the ratio is program / (transaction floor + UI floor), the
// median of alternating pairs. Then the program's peak memory with the heaviest load the
// load budget allows.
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
  // One entry per pair: the program's run, and the floors' runs beside it.
  std::vector<double> programMs, floorMs, uiFloorMs, ratios;
  SIZE_T peakBytes = 0;
  SIZE_T floorPeakBytes = 0;
  uint64_t floorTransactions = 0;
  int labels = 0, boxes = 0, items = 0;  // what the UI floor makes
  bool ok = false;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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

// Starts a program and waits for its main window; the time to it, or -1.
double RunToShownWindow(driver::Program& program, const std::wstring& exe, const std::wstring& arguments,
                        HWND& window) {
  const double start = Now();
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

// One run of the program to its shown main window; the transactions it made, from the
// log, and (when asked) what its pages show.
double RunProgram(sim::SimFixture& fixture, Result& r, std::vector<bench::Transaction>& made,
                  std::vector<bench::ControlLayout>* layout = nullptr) {
  driver::Program program;
  HWND window = nullptr;
  const double elapsed = RunToShownWindow(program, driver::ExeFolder() + L"\\" + velmo::monitor::kProgramFile, L"", window);
  if (elapsed < 0) return -1;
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
  if (layout) *layout = ReadLayout(window);
  driver::PostClose(window);
  program.WaitExit();
  return elapsed;
}

// One run of the UI floor to its shown window.
double RunUiFloor(const std::wstring& layoutFile) {
  driver::Program program;
  HWND window = nullptr;
  const double elapsed =
      RunToShownWindow(program, driver::ExeFolder() + L"\\velmo_bench_ui_floor.exe", L"\"" + layoutFile + L"\"", window);
  if (window) driver::PostClose(window);
  program.WaitExit();
  return elapsed;
}

// Every run starts from a printer in the same fresh state, with an empty log.
void Reset(sim::SimFixture& fixture) {
  std::remove((fixture.dir() + "/state.json").c_str());
  fixture.ClearLog();
}

// The program and the floors take turns, at least `minPairs` and at most `maxPairs` times,
// the one that goes first changing from pair to pair: what the machine does meanwhile then
// weighs on the program and on the floors of one pair alike, and each pair gives one ratio,
// program / (transaction floor + UI floor). Pairs beyond the least are made while
// `another(pairMs)` says that one more, of the mean time of those made, fits the time
// budget. A first run of the program records the transactions and the pages the floors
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
  const std::string file = fixture.dir() + "/transactions.txt";
  std::ofstream(file, std::ios::binary) << bench::ToText(made);
  const std::wstring wideFile(file.begin(), file.end());
  const std::wstring layoutFile = wideFile + L".layout";
  for (const bench::ControlLayout& control : layout) {
    r.labels += control.kind == bench::ControlLayout::kLabel ? 1 : 0;
    r.boxes += control.kind == bench::ControlLayout::kValueBox ? 1 : 0;
    r.items += static_cast<int>(control.items.size());
  }
  const std::wstring layoutText = bench::ToText(layout);
  std::ofstream(layoutFile.c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(layoutText.data()), static_cast<std::streamsize>(layoutText.size() * 2));
  bool complete = true;
  const double start = Now();
  for (int pair = 0; pair < maxPairs && complete; ++pair) {
    if (pair >= minPairs && !another((Now() - start) / pair)) break;
    double program = -1, floor = -1, uiFloor = -1;
    auto runProgram = [&] {
      if (pair == 0 && carried > 0) {
        program = carried;
        return;
      }
      Reset(fixture);
      program = RunProgram(fixture, r, made);
    };
    auto runFloors = [&] {
      Reset(fixture);
      SIZE_T peak = 0;
      floor = RunFloor(wideFile, peak);
      r.floorPeakBytes = std::max(r.floorPeakBytes, peak);
      // The floor must have made every transaction, or its time means nothing.
      r.floorTransactions = bench::TransactionsFromLog(fixture.Log()).size();
      uiFloor = RunUiFloor(layoutFile);
    };
    if (pair % 2 == 0) {
      runProgram();
      runFloors();
    } else {
      runFloors();
      runProgram();
    }
    complete = program > 0 && floor > 0 && uiFloor > 0;
    if (!complete) break;
    r.programMs.push_back(program);
    r.floorMs.push_back(floor);
    r.uiFloorMs.push_back(uiFloor);
    r.ratios.push_back(program / (floor + uiFloor));
  }
  std::sort(r.ratios.begin(), r.ratios.end());
  r.ok = complete && static_cast<int>(r.ratios.size()) >= minPairs && r.transactions == r.expected && r.floorTransactions == r.transactions &&
         Median(r.ratios) <= 1.2;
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

// What one run of the program or of the transaction floor takes at least: its transactions
// at the measured cost of one, and the start of a process.
double RunEstimateMs(uint64_t transactions, double transactionMs) {
  return static_cast<double>(transactions) * transactionMs + 1000.0;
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
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--default-only") defaultOnly = true;
    if (arg == "--costs-only") costsOnly = true;
    if (arg == "--emulated") emulated = true;
    if (arg.rfind("--pairs=", 0) == 0) maxPairs = std::max(5, std::atoi(arg.c_str() + 8));
    if (arg.rfind("--budget=", 0) == 0) budgetSeconds = std::atof(arg.c_str() + 9);
  }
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
  // The least the rows from `from` on and the worst load's run still take: each pair a run of
  // the program and one of the floor (the UI floor's run is counted in the start's cost).
  const std::string worstProfile = sim::ProfilesDir() + "/worst-load.json";
  auto leastFrom = [&](std::size_t from) {
    double ms = 0;
    for (std::size_t i = from; i < rows.size(); ++i) {
      ms += 2.0 * rows[i].minPairs * RunEstimateMs(rows[i].expected, costs.largestMs);
    }
    if (!defaultOnly) ms += RunEstimateMs(bench::ExpectedLoadTransactions(worstProfile), costs.worstMs);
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
              "program and floors in alternating pairs (at least %s,\n"
              "at most %d, as the time budget allows), medians of the pairs, the ratio's spread min..max\n",
              bitness, emulated ? " UNDER EMULATION (rows printed, not judged)" : "",
              emulated ? "1 a printer, a printer left out when its pair does not fit"
                       : "5 for the default printer, 3 for the largest",
              maxPairs);
  std::printf("%-8s %5s %13s %9s %11s %14s %11s %7s %13s %13s %13s\n", "profile", "pairs", "transactions", "expected",
              "program ms", "transactions", "UI floor", "ratio", "spread", "peak memory", "floor's peak");
  std::printf("%-8s %5s %13s %9s %11s %14s %11s %7s\n", "", "", "", "", "", "floor ms", "ms", "");
  bool ok = true;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Case& c = rows[i].c;
    // Under emulation a row that is not judged is left out when its one pair no longer fits.
    const double pairEstimateMs = 2.0 * RunEstimateMs(rows[i].expected, costs.largestMs);
    if (emulated && Now() + pairEstimateMs > end) {
      std::printf("%-8s left out: its one pair would take about %.0f s, more than the time budget leaves\n",
                  c.name.c_str(), pairEstimateMs / 1000.0);
      continue;
    }
    const Result r = Measure(c, rows[i].minPairs, maxPairs,
                             [&](double pairMs) { return Now() + pairMs + leastFrom(i + 1) <= end; });
    std::printf("%-8s %5zu %13llu %9llu %11.1f %14.1f %11.1f %7.3f %6.3f..%.3f %9.1f MiB %9.1f MiB\n", c.name.c_str(),
                r.ratios.size(), static_cast<unsigned long long>(r.transactions),
                static_cast<unsigned long long>(r.expected), Median(r.programMs), Median(r.floorMs),
                Median(r.uiFloorMs), Median(r.ratios), r.ratios.empty() ? 0.0 : r.ratios.front(),
                r.ratios.empty() ? 0.0 : r.ratios.back(), static_cast<double>(r.peakBytes) / (1024.0 * 1024.0),
                static_cast<double>(r.floorPeakBytes) / (1024.0 * 1024.0));
    std::printf("  %zu pairs; the UI floor made %d row labels and %d value boxes with %d items in all\n",
                r.ratios.size(), r.labels, r.boxes, r.items);
    if (r.floorTransactions != r.transactions) {
      std::printf("  the floor made %llu transactions, not %llu\n", static_cast<unsigned long long>(r.floorTransactions),
                  static_cast<unsigned long long>(r.transactions));
    }
    std::fflush(stdout);
    ok = ok && r.ok;
  }
  const double worstEstimateMs = RunEstimateMs(bench::ExpectedLoadTransactions(worstProfile), costs.worstMs);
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
  std::printf("%s\n", ok ? "within targets (transactions equal, median of program / (transaction floor + UI floor) <= 1.2)"
                        : "OUTSIDE TARGETS");
  return ok ? 0 : 1;
}
