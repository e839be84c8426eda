/*
 * Takes each page action through the session's port and tables and keeps the result in public
 * fields. The status update writes back through this object's StatusDisplay overrides.
 */
#include "core/loaded_pages.h"

namespace velmo {

void LoadedPages::ShowFirmwareVersion() { firmware = ReadFirmwareCaption(session_.port()); }

void LoadedPages::UpdateStatus() {
  velmo::UpdateStatus(session_.port(), session_.tables(), peekAddress_, session_.State(), *this);
}

void LoadedPages::BuildParamRows(int group, LoadBudget& budget, RowProgress& progress) {
  rows[static_cast<std::size_t>(group)] =
      PlanParamRows(session_.port(), session_.tables(), static_cast<uint8_t>(group), budget, &progress);
}

}  // namespace velmo
