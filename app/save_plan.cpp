/*
 * Turns the settings pages' rows into a new parameter table, a log line per row and a write
 * command, and plans a restore to defaults. PlanSave works on a copy of data.pnt_params and leaves
 * data alone. SendSave writes the plan's block through the port, and ApplySave copies the planned
 * values into data. PlanRestore sets every value to -1, which a later PlanSave reads as the
 * limit's default.
 */
#include "app/save_plan.h"

#include <cstdio>

#include "printerdata/readers.h"

namespace velmo {

namespace {

// One tag per page, indexed by page number, so PlanSave's pages must number at most kGroupCount.
constexpr const char* kPageTags[kGroupCount] = {"sys", "sim", "col"};
constexpr std::size_t kColPage = 2;

// Formats into a fixed 160-char buffer; snprintf cuts a longer line short rather than overflowing.
std::u16string Line(const char* format, const char* tag, long long i, long long j, long long ipos, long long v) {
  char text[160];
  std::snprintf(text, sizeof text, format, tag, i, j, ipos, v);
  return Widen(text);
}

std::u16string ChangedLine(const char* tag, long long i, long long j, long long ipos, long long v) {
  return Line("@@%s i:%lld j:%lld ipos:%lld pnt_params:%lld\r\n", tag, i, j, ipos, v);
}

// The vertical-correction page logs its unchanged rows in the long form too.
std::u16string UnchangedLine(std::size_t page, long long i, long long j, long long ipos, long long v) {
  if (page == kColPage) return Line("%s i:%lld j:%lld ipos:%lld pnt_params:%lld\r\n", kPageTags[page], i, j, ipos, v);
  char text[64];
  std::snprintf(text, sizeof text, "%s i:%lld %lld\r\n", kPageTags[page], i, j);
  return Widen(text);
}

// Each value becomes four bytes, low byte first: 0x01020304 gives 04 03 02 01.
std::vector<uint8_t> ValueBlock(const std::vector<int32_t>& values) {
  std::vector<uint8_t> block;
  block.reserve(values.size() * 4);
  for (int32_t value : values) {
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
  }
  return block;
}

}  // namespace

SavePlan PlanSave(const PrinterData& data, const SavePages& pages) {
  SavePlan plan;
  plan.values = data.pnt_params;
  plan.command = EncodeControl(CommandId::CMD_WRITE_PARAMS);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    const std::vector<SaveRow>& rows = pages[page];
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const uint8_t j = rows[i].param;
      const int64_t s = rows[i].selection;
      const ParamLimit* limit = data.Limit(j);
      // Compared with the table as the rows before this one left it: a parameter shown
      // twice is judged against its first row's change.
      const bool hasValue = j < plan.values.size();
      const int64_t v = hasValue ? plan.values[j] : -1;
      const int64_t minimum = limit ? limit->minimum : 0;
      const int64_t shown = s + minimum;
      // Only a selection that stands for a value within the limits can be written.
      const bool usable = limit && hasValue && s >= 0 && shown <= limit->maximum;
      // A stored -1 stands for the default, so the selection is compared with def instead. For
      // example, minimum 5 and value 8 give reference 3: selection 3 leaves the row unchanged,
      // while selection 7 writes 12.
      const int64_t reference = (v == -1 && limit ? limit->def : v) - minimum;
      if (!usable || s == reference) {
        // A row that is not usable is logged as unchanged and never written.
        plan.log += UnchangedLine(page, static_cast<long long>(i), j, shown, v);
        continue;
      }
      plan.log += ChangedLine(kPageTags[page], static_cast<long long>(i), j, shown, v);
      plan.values[j] = static_cast<int32_t>(shown);
      plan.changed = true;
    }
  }
  plan.block = ValueBlock(plan.values);
  return plan;
}

PortStatus SendSave(PrinterPort& port, const SavePlan& plan) {
  return port.Write(plan.command, plan.block.data(), static_cast<uint32_t>(plan.block.size()));
}

void ApplySave(const SavePlan& plan, PrinterData& data) { data.pnt_params = plan.values; }

RestorePlan PlanRestore(const PrinterData& data) {
  RestorePlan plan;
  plan.nothingToDo = data.pnt_params.empty();
  // Keeps the table's size, so a later ValueBlock still has one entry per parameter.
  plan.values.assign(data.pnt_params.size(), -1);
  plan.command = EncodeControl(CommandId::CMD_RESTORE_DEFAULTS);
  return plan;
}

PortStatus SendRestore(PrinterPort& port, const RestorePlan& plan) { return port.Control(plan.command); }

void ApplyRestore(const RestorePlan& plan, PrinterData& data) { data.pnt_params = plan.values; }

}  // namespace velmo
