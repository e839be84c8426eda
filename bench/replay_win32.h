#pragma once
// The floors' transactions under Windows: the component loaded by its bare name, as the
// program loads it (the process's search order finds it beside the floor), and the
// recorded load read back from the file the benchmark wrote.

#include <windows.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "bench/replay.h"

namespace velmo::bench {

inline void ReplayWin32(const Transaction& t) {
  ReplayOne(
      t, [] { return LoadLibraryW(L"VelmoDotPrinterUSBPort.dll"); },
      [](HMODULE lib, const char* name) { return reinterpret_cast<void*>(GetProcAddress(lib, name)); },
      [](HMODULE lib) { FreeLibrary(lib); });
}

inline std::vector<Transaction> ReadTransactionsFile(const wchar_t* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return FromText(text.str());
}

}  // namespace velmo::bench
