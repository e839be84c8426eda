// What VelmoPrinterConfig's reading of a settings file costs on the largest file it takes
// (16 MiB), natively, as a 64-bit program and as a 32-bit one (-m32): for files of several
// shapes, the time to read and check the file as `apply` and `diff` do, and the memory it
// takes (the peak of a process that reads only that file, less the same process before it),
// beside the file's size. Each shape runs in a process of its own, so that no reading
// inherits another's heap.
//
//   near-limit   a dump whose warnings hold short texts up to 16 MiB: about one value for
//                every 16 bytes, the most values a file of its size may hold (accepted)
//   short-keys   the worst shape found: a file whose comment (free text, which may be any
//                value) is an object of the most members a 16 MiB file may hold (1,114,109
//                keys of 10 characters, each with its value 0), every one of them a member
//                and its key (accepted)
//   short-keys-4M, -1M  the same shape at 4 MiB and 1 MiB, where the 65,536 values any file
//                may hold beyond one for every 16 bytes weigh more
//   many-keys    an object of 750,000 distinct keys of 13 characters (accepted)
//   rows         the most rows a 16 MiB file may hold, {"param": 0} each, in one group: the
//                worst shape for the typed document, each row a typed row too (accepted)
//   utf16        the near-limit file in UTF-16 with its byte-order mark (32 MiB on disk
//                would be refused; this one is 16 MiB, half the values)
//   too-many     16 MiB of [0,0,0,...]: eight times the values a file may hold (refused
//                after the first reading)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/settings_file.h"
#include "config/utf.h"
#include "printerfile/document.h"

using namespace velmo::config;

namespace {

constexpr std::size_t kFileBytes = 16 * 1024 * 1024;

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// What the process holds now (VmRSS).
long ResidentKiB() {
  long kib = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "VmRSS: %ld", &kib) == 1) break;
    }
    std::fclose(status);
  }
  return kib;
}

std::string NearLimit(std::size_t bytes) {
  std::string text = "{\"groups\": [{\"rows\": [{\"param\": 0, \"label\": \"打印模式\", \"value\": 1}]}], \"warnings\": [";
  for (std::size_t i = 0; text.size() + 20 < bytes; ++i) text += i ? ",\"abcdefghijklm\"" : "\"abcdefghijklm\"";
  return text + "]}";
}

std::string ManyKeys() {
  std::string text = "{\"groups\": [], \"comment\": {";
  char key[32];
  for (int i = 0; i < 750000; ++i) {
    std::snprintf(key, sizeof key, "%s\"k%012d\": 0", i ? "," : "", i);
    text += key;
  }
  return text + "}}";
}

// An object of as many members as a file of `bytes` may hold, their keys as long as fills
// it: {"groups": [], "comment": {"0000000000": 0, ...}}.
std::string ShortKeys(std::size_t bytes) {
  std::string text = "{\"groups\": [], \"comment\": {";
  // The document, "groups" and "comment" are values too.
  const std::size_t members = static_cast<std::size_t>(velmo::printerfile::MaxValues(bytes)) - 3;
  const std::size_t room = (bytes - text.size() - 2) / members;  // "key":0, takes 5 more than the key
  int keyLength = 1;  // as long as fills the file, but no shorter than distinct keys need
  for (std::size_t keys = 62; keys < members; keys *= 62) ++keyLength;
  keyLength = std::max(keyLength, static_cast<int>(room) - 5);
  text.reserve(bytes);
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string key(static_cast<std::size_t>(keyLength), '0');
  for (std::size_t i = 0; i < members; ++i) {
    // i in base 62, as wide as the key: every key distinct.
    std::size_t n = i;
    for (int d = keyLength - 1; d >= 0; --d, n /= 62) key[static_cast<std::size_t>(d)] = kDigits[n % 62];
    if (i) text += ',';
    text += '"' + key + "\":0";
  }
  // Blanks up to the size, so that the file may hold every one of its values.
  if (text.size() + 2 < bytes) text.append(bytes - text.size() - 2, ' ');
  return text + "}}";
}

// As many rows as a file of `bytes` may hold: each row an object and its number.
std::string Rows(std::size_t bytes) {
  std::string text = "{\"groups\": [{\"count\": 0, \"rows\": [";
  const std::size_t rows = (static_cast<std::size_t>(velmo::printerfile::MaxValues(bytes)) - 5) / 2;
  for (std::size_t i = 0; i < rows; ++i) text += i ? ",{\"param\":0}" : "{\"param\":0}";
  if (text.size() + 4 < bytes) text.append(bytes - text.size() - 4, ' ');
  return text + "]}]}";
}

std::string TooMany(std::size_t bytes) {
  std::string text = "[0";
  while (text.size() + 3 < bytes) text += ",0";
  return text + "]";
}

std::string Utf16(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : FromUtf8(utf8)) bytes += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return bytes;
}

void Measure(const char* name, std::string (*make)()) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    // The file as the tool holds it: read whole into a string of its size.
    std::string file;
    {
      const std::string made = make();
      file.reserve(made.size());
      file = made;
    }
    // The reader's code paged in first, by a small file of the same kinds of values, so that
    // what is measured is what the file takes, not the program's own code.
    {
      SettingsFile warm;
      std::u16string why;
      ReadSettingsFile(NearLimit(4096), warm, why);
      ReadSettingsFile(R"({"groups": [{"count": 0, "rows": [{"param": 0}]}], "comment": {"a": 0}})", warm, why);
    }
    const long before = ResidentKiB();
    const auto start = std::chrono::steady_clock::now();
    SettingsFile settings;
    std::u16string error;
    const bool read = ReadSettingsFile(file, settings, error);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long taken = PeakKiB() - before;
    std::printf("%-13s %6.1f MiB  %-8s %7.2f s  reading took %7.1f MiB: %5.2f x the file\n", name,
                file.size() / 1048576.0, read ? "accepted" : "refused", seconds, taken / 1024.0,
                taken * 1024.0 / static_cast<double>(file.size()));
    if (!read) std::printf("            (%s)\n", ToUtf8(error).c_str());
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

}  // namespace

int main() {
  std::printf("settings file of at most 16 MiB: time and memory of ReadSettingsFile (%s, native)\n",
              sizeof(void*) == 8 ? "x64" : "x86, -m32");
  Measure("near-limit", [] { return NearLimit(kFileBytes); });
  Measure("short-keys", [] { return ShortKeys(kFileBytes); });
  Measure("short-keys-4M", [] { return ShortKeys(kFileBytes / 4); });
  Measure("short-keys-1M", [] { return ShortKeys(kFileBytes / 16); });
  Measure("many-keys", [] { return ManyKeys(); });
  Measure("rows", [] { return Rows(kFileBytes); });
  Measure("utf16", [] { return Utf16(NearLimit(kFileBytes / 2)); });
  Measure("too-many", [] { return TooMany(kFileBytes); });
  return 0;
}
