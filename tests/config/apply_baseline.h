#pragma once
// What `apply --json` printed for every apply of the tool's tests and every plan of the
// plan's tests, recorded once and compared byte for byte ever since, so that a change of
// structure in the reading of a settings file or in the planning of the write shows every
// output it moves.
//
// The recording is tests/config/apply_json_baseline.txt. To record it again (only where a
// change of what the tool prints is meant, and said in the commit), run the config tests
// with VELMO_APPLY_BASELINE_UPDATE=1: every case that runs then replaces its entry.

#include <string>

namespace velmo::config::baseline {

// Checks `output` against the entry recorded under `what` for the running test (the n-th
// call with the same `what` in that test has an entry of its own), or records it.
void CheckBaseline(const std::string& what, const std::string& output);

// FNV-1a, 64 bits, in hex: names a file's bytes in an entry's key.
std::string Fingerprint(const std::string& bytes);

}  // namespace velmo::config::baseline
