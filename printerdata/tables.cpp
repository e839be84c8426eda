/*
 * Releases the printer tables' storage: swapping each vector with an empty one frees its capacity,
 * which clear() would keep.
 */
#include "printerdata/tables.h"

namespace velmo {

template <typename T>
static void Free(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

void PrinterData::FreeAll() {
  Free(EdsImage);
  Free(StatusWords);
  Free(ParamLimits);
  Free(pnt_params);
  for (ParamGroupTable& group : ParamGroup) {
    Free(group.paramIndex);
    Free(group.textBase);
  }
}

}  // namespace velmo
