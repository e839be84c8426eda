// The floor of a load under wine: replays the transactions of a recorded load (a file
// made by wine_load_bench) in a bare loop, then writes its own peak working set (bytes) to
// the second file. Usage: velmo_bench_floor <transactions file> <peak file>
#include <windows.h>
#include <psapi.h>

#include <fstream>

#include "bench/replay_win32.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  for (const velmo::bench::Transaction& t : velmo::bench::ReadTransactionsFile(argv[1])) velmo::bench::ReplayWin32(t);
  if (argc > 2) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::ofstream(argv[2]) << counters.PeakWorkingSetSize;
  }
  return 0;
}
