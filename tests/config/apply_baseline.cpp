/*
 * Records outputs in a text file and compares later runs against them, keyed by test name,
 * caller's description and a per-test call count. The whole file is parsed into a map on first
 * use. CheckBaseline builds the key and then either records the output and rewrites the file, or
 * compares it with the stored entry. Fingerprint turns bytes into 16 hex digits for use in keys.
 */
#include "tests/config/apply_baseline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace velmo::config::baseline {

namespace {

// The file: for each entry, "@@ KEY\n", the output's length in decimal and "\n", the
// output's bytes and "\n"; entries in the order of their keys.
struct Baseline {
  std::map<std::string, std::string> entries;
  std::map<std::string, int> calls;  // the calls of each key in the running test
  std::string test;                  // the running test, whose calls are counted
  bool update = false;

  Baseline() {
    const char* flag = std::getenv("VELMO_APPLY_BASELINE_UPDATE");
    update = flag && std::string(flag) == "1";
    std::ifstream in(VELMO_APPLY_BASELINE_FILE, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t keyEnd = text.find('\n', pos);
      const std::size_t lengthEnd = keyEnd == std::string::npos ? keyEnd : text.find('\n', keyEnd + 1);
      // Parsing stops at the first malformed header, and entries after it are not loaded; a
      // missing file reads as empty.
      if (text.compare(pos, 3, "@@ ") != 0 || lengthEnd == std::string::npos) break;
      // The entry's bytes are taken by count, so outputs may hold newlines; "@@ k\n3\nabc\n" gives
      // key "k" and output "abc".
      const std::size_t length = std::strtoul(text.c_str() + keyEnd + 1, nullptr, 10);
      entries[text.substr(pos + 3, keyEnd - pos - 3)] = text.substr(lengthEnd + 1, length);
      pos = lengthEnd + 1 + length + 1;
    }
  }

  void Store() const {
    std::ofstream out(VELMO_APPLY_BASELINE_FILE, std::ios::binary | std::ios::trunc);
    for (const auto& [key, output] : entries) out << "@@ " << key << "\n" << output.size() << "\n" << output << "\n";
  }
};

Baseline& TheBaseline() {
  static Baseline baseline;
  return baseline;
}

}  // namespace

std::string Fingerprint(const std::string& bytes) {
  // FNV-1a 64-bit offset basis; the multiplier below is its prime.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

void CheckBaseline(const std::string& what, const std::string& output) {
  Baseline& baseline = TheBaseline();
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "";
  // Call counts restart whenever a different test calls.
  if (test != baseline.test) {
    baseline.test = test;
    baseline.calls.clear();
  }
  std::string key = test + " | " + what;
  for (char& c : key) {
    // Line breaks become spaces so the key stays on its header line.
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Two calls with "plan" in one test get keys ending " #1" and " #2".
  key += " #" + std::to_string(++baseline.calls[key]);
  if (baseline.update) {
    baseline.entries[key] = output;
    // The whole file is rewritten on every record.
    baseline.Store();
    return;
  }
  const auto recorded = baseline.entries.find(key);
  if (recorded == baseline.entries.end()) {
    ADD_FAILURE() << "no recorded output for " << key << " (VELMO_APPLY_BASELINE_UPDATE=1 records it)";
    return;
  }
  EXPECT_EQ(output, recorded->second) << "the output of " << key << " is not the one recorded";
}

}  // namespace velmo::config::baseline
