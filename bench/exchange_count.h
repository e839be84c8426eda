#pragma once
// How many port transactions a load makes for a printer profile, from the exchange rules
// alone (not from running the program): the probe; the EDS image, the limits and the
// values; the firmware version; the status words (the memory peek makes none while the
// address box is empty); then per page the group selection, the two lists, one label per
// row and one value text per value of every text-valued row that has limits and a value
// and still fits the load's value-text budget (shared by the pages in build order).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/row_plan.h"
#include "sim/profile.h"

namespace velmo::bench {

inline uint64_t ExpectedLoadTransactions(const sim::Profile& profile) {
  uint64_t count = 1 /* probe */ + 3 /* EDS, limits, values */ + 1 /* firmware */ + 1 /* status */;
  const std::size_t limits = profile.limitsCount.value_or(profile.parameters.size());
  const std::size_t values = profile.valuesCount.value_or(profile.parameters.size());
  int64_t budget = MAX_LOAD_VALUE_TEXTS;
  for (int g = 0; g < 3; ++g) {
    count += 3;  // select, list 0, list 1
    if (g >= static_cast<int>(profile.groups.size())) continue;
    const sim::GroupDef& group = profile.groups[g];
    const uint32_t countByte = group.countByte ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*group.countByte)))
                                               : static_cast<uint32_t>(group.rows.size());
    const std::size_t rows = std::min<std::size_t>({countByte, 30, group.rows.size()});
    count += rows;  // labels
    for (std::size_t i = 0; i < rows; ++i) {
      const sim::RowDef& row = group.rows[i];
      if (row.base == 255 || row.param >= limits || row.param >= values) continue;
      const sim::ParamDef& p = profile.parameters[row.param];
      if (p.maximum < p.minimum) continue;
      const int64_t texts = int64_t{p.maximum} - p.minimum + 1;
      if (texts > budget) continue;  // a damaged row: nothing asked
      budget -= texts;
      count += static_cast<uint64_t>(texts);
    }
  }
  return count;
}

// The same for a profile file (empty: the built-in default printer); 0 when it cannot be read.
inline uint64_t ExpectedLoadTransactions(const std::string& profileFile) {
  sim::Profile profile;
  std::string error;
  std::optional<std::string> path;
  if (!profileFile.empty()) path = profileFile;
  if (!sim::LoadProfile(path, profile, error)) {
    std::fprintf(stderr, "profile %s: %s\n", profileFile.c_str(), error.c_str());
    return 0;
  }
  return ExpectedLoadTransactions(profile);
}

}  // namespace velmo::bench
