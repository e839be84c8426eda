// What the recorder adds to a transaction under wine: the program's own transactions (a
// status query: load, OpenUSBPort, UsbPrinterGetCmd, free) against a component that answers
// at once (VelmoTrivialPort.dll), loaded directly and then through the recorder in front of
// it, with its trace written. Rounds alternate between the two; it prints the median of the
// rounds' differences per transaction, against the target of 0.3 ms.
//   recorder_cost.exe [TRANSACTIONS_PER_ROUND] [ROUNDS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "link/port.h"

using namespace velmo;

namespace {

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Milliseconds per transaction over `count` status queries through the component at `path`.
double PerTransaction(const std::wstring& path, int count) {
  std::unique_ptr<PortLoader> loader = MakeSystemPortLoader(Narrow(path));
  PrinterPort port(*loader);
  LARGE_INTEGER start, end, frequency;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  for (int i = 0; i < count; ++i) {
    if (port.Query(EncodeQuery(CommandId::CMD_GET_STATUS_WORDS)).status != PortStatus::kSent) return -1;
  }
  QueryPerformanceCounter(&end);
  return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart) / count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int count = argc > 1 ? _wtoi(argv[1]) : 500;
  const int rounds = argc > 2 ? _wtoi(argv[2]) : 7;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring bin = Folder(self);
  const std::wstring trivial = bin + L"\\VelmoTrivialPort.dll";
  // The recorder as a support engineer puts it: under the component's name in a folder of
  // its own, its settings file beside it.
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring stage = std::wstring(temp) + L"velmo-recorder-cost-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring traces = stage + L"\\traces";
  CreateDirectoryW(stage.c_str(), nullptr);
  const std::wstring recorder = stage + L"\\VelmoDotPrinterUSBPort.dll";
  if (!CopyFileW((bin + L"\\VelmoPortRecorder.dll").c_str(), recorder.c_str(), FALSE)) {
    std::fprintf(stderr, "recorder cost: VelmoPortRecorder.dll is missing beside the benchmark\n");
    return 2;
  }
  const std::string ini = "[VelmoPortRecorder]\r\nComponent=" + Narrow(trivial) + "\r\nTraceFolder=" + Narrow(traces) +
                          "\r\nMaxFolderBytes=1000000000\r\n";
  HANDLE file = CreateFileW((stage + L"\\VelmoPortRecorder.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
  CloseHandle(file);

  std::vector<double> direct, behind, added;
  PerTransaction(trivial, 50);  // warm both up: the first loads read the files from disk
  PerTransaction(recorder, 50);
  for (int round = 0; round < rounds; ++round) {
    const bool recorderFirst = round % 2;
    const double a = recorderFirst ? PerTransaction(recorder, count) : PerTransaction(trivial, count);
    const double b = recorderFirst ? PerTransaction(trivial, count) : PerTransaction(recorder, count);
    const double withRecorder = recorderFirst ? a : b, without = recorderFirst ? b : a;
    if (withRecorder < 0 || without < 0) {
      std::fprintf(stderr, "recorder cost: a transaction failed\n");
      return 2;
    }
    direct.push_back(without);
    behind.push_back(withRecorder);
    added.push_back(withRecorder - without);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double cost = median(added);
  std::printf("recorder: %.3f ms a transaction added (trivial component %.3f ms, through the recorder %.3f ms; "
              "%d rounds of %d, median), target 0.300 ms: %s\n",
              cost, median(direct), median(behind), rounds, count, cost <= 0.3 ? "within" : "OVER");
  // The traces go with the stage.
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((traces + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do DeleteFileW((traces + L"\\" + entry.cFileName).c_str());
    while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  RemoveDirectoryW(traces.c_str());
  DeleteFileW((stage + L"\\VelmoPortRecorder.ini").c_str());
  DeleteFileW(recorder.c_str());
  RemoveDirectoryW(stage.c_str());
  return cost <= 0.3 ? 0 : 1;
}
