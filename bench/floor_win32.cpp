// The floor of a load under wine: replays the transactions of a recorded load (a file
// made by wine_load_bench) in a bare loop, then writes its own peak working set (bytes) to
// the second file. Usage: velmo_bench_floor <transactions file> <peak file>
#include <windows.h>
#include <psapi.h>

#include <fstream>
#include <sstream>

#include "bench/replay.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto transactions = velmo::bench::FromText(text.str());
  velmo::bench::Replay(
      transactions, [] { return LoadLibraryW(L"VelmoDotPrinterUSBPort.dll"); },
      [](HMODULE lib, const char* name) { return reinterpret_cast<void*>(GetProcAddress(lib, name)); },
      [](HMODULE lib) { FreeLibrary(lib); });
  if (argc > 2) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    std::ofstream(argv[2]) << counters.PeakWorkingSetSize;
  }
  return 0;
}
