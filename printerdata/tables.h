#pragma once
// The printer's tables, read from the printer and shared by the status page, the three
// parameter pages and Save/Restore defaults. Each successful read replaces a table's
// array; an empty reply keeps the count and the values it had. Consumers go through the
// bounded accessors, so nothing that was never received can reach a page or the printer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velmo {

struct ParamLimit {
  int32_t maximum = 0;
  int32_t minimum = 0;
  int32_t def = 0;  // the default
};

// One page group: group 0 system, 1 emulation, 2 vertical correction.
struct ParamGroupTable {
  int32_t count = 0;                 // from the list reply's count byte, signed
  std::vector<uint8_t> paramIndex;   // list 0: the parameter shown in row i
  std::vector<uint8_t> textBase;     // list 1: value-text base of row i; 255 = plain numbers
};

inline constexpr int kGroupCount = 3;
inline constexpr uint8_t PLAIN_NUMBERS = 255;

struct PrinterData {
  std::vector<int32_t> pnt_params;        // -1 = not set, the parameter's default applies
  std::vector<ParamLimit> ParamLimits;    // indexed like pnt_params
  std::vector<int32_t> StatusWords;
  std::array<ParamGroupTable, kGroupCount> ParamGroup;
  std::vector<uint8_t> EdsImage;

  // Bounded accessors: null when the printer sent no such entry.
  const int32_t* Value(std::size_t param) const {
    return param < pnt_params.size() ? &pnt_params[param] : nullptr;
  }
  const ParamLimit* Limit(std::size_t param) const {
    return param < ParamLimits.size() ? &ParamLimits[param] : nullptr;
  }
  const int32_t* StatusWord(std::size_t index) const {
    return index < StatusWords.size() ? &StatusWords[index] : nullptr;
  }

  // Frees every array, in the order the main window does when it goes: the EDS image,
  // the status words, the limits, the values, then the lists of groups 0, 1 and 2.
  void FreeAll();
};

}  // namespace velmo
