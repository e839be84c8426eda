#pragma once
// The few services of the operating system that the simulated printer needs: the
// environment, the temp folder, whole-file reads, appends and replacements, a pause, and
// the conversion of UTF-8 profile texts into the printer's code page. Paths are UTF-8
// everywhere; the Windows side widens them.

#include <cstdint>
#include <optional>
#include <string>

namespace velmo::sim {

// The variable's value as UTF-8, or nothing when it is not set. On Windows this reads the
// process environment block, so a value set with SetEnvironmentVariableW by the host
// program is seen even though every module has its own C runtime.
std::optional<std::string> GetEnv(const char* name);

// The system's temp folder, without a trailing separator.
std::string TempFolder();

// Joins a folder and a file name with the platform's separator.
std::string JoinPath(const std::string& folder, const std::string& name);

// Creates the folder (and its parents) when it does not exist; false on failure.
bool MakeFolder(const std::string& path);

std::optional<std::string> ReadWholeFile(const std::string& path);

// A file kept open for appending: the log lines of one load of the component go through
// one open file instead of one open and close each. Every line is still appended, whole,
// as it is written.
class AppendingFile {
 public:
  AppendingFile() = default;
  ~AppendingFile() { Close(); }
  AppendingFile(const AppendingFile&) = delete;
  AppendingFile& operator=(const AppendingFile&) = delete;
  // Opens `path` on first use (and again when the path changes); false on failure.
  bool Append(const std::string& path, const std::string& text);
  void Close();

 private:
  std::string path_;
  void* file_ = nullptr;  // the platform's open file
};
// Writes the text to a temporary file beside the target, then moves it over the target,
// so a reader never sees half a file.
bool StoreFile(const std::string& path, const std::string& text);

void SleepMilliseconds(uint32_t ms);

// The system's monotonic clock in microseconds, one clock for every process of the machine
// (QueryPerformanceCounter on Windows, CLOCK_MONOTONIC natively).
int64_t MonotonicMicroseconds();
// Writes the text to the process's error output as it stands (nothing when there is none).
void WriteErrorOutput(const std::string& text);

#if defined(_WIN32)
// UTF-8 to the UTF-16 of the Windows calls.
std::wstring WidenUtf8(const std::string& utf8);
#endif

// UTF-8 to the given code page (936 = GBK). A character the code page cannot hold becomes
// '?', as the system conversion does; nothing is dropped silently.
std::string Utf8ToCodePage(const std::string& utf8, int codePage);

}  // namespace velmo::sim
