#include "core/save_plan.h"

#include "core/page_table.h"
#include "core/row_plan.h"
#include "link/bytes.h"
#include "printerdata/format.h"

namespace velmo {

namespace {

// "%s i:%lld j:%lld ipos:%lld pnt_params:%lld\r\n"
std::u16string LongLine(const char16_t* tag, int64_t i, int64_t j, int64_t ipos, int64_t v) {
  return tag + (u" i:" + Decimal(i)) + u" j:" + Decimal(j) + u" ipos:" + Decimal(ipos) + u" pnt_params:" +
         Decimal(v) + u"\r\n";
}

// The vertical-correction page logs its unchanged rows in the long form too; the others
// as "%s i:%lld %lld\r\n".
std::u16string UnchangedLine(const PageEntry& page, int64_t i, int64_t j, int64_t ipos, int64_t v) {
  if (page.saveLogsEveryRowInFull) return LongLine(page.saveTag, i, j, ipos, v);
  return page.saveTag + (u" i:" + Decimal(i)) + u" " + Decimal(j) + u"\r\n";
}

std::vector<uint8_t> ValueBlock(const std::vector<int32_t>& values) {
  std::vector<uint8_t> block;
  block.reserve(values.size() * 4);
  for (int32_t value : values) AppendLe32(block, static_cast<uint32_t>(value));
  return block;
}

}  // namespace

SavePlan PlanSave(const PrinterData& data, const SavePages& pages) {
  SavePlan plan;
  plan.values = data.pnt_params;
  plan.command = EncodeControl(CommandId::CMD_WRITE_PARAMS);
  for (std::size_t group = 0; group < pages.size(); ++group) {
    const PageEntry& page = ParamPageEntry(static_cast<int>(group));
    const std::vector<SaveRow>& rows = pages[group];
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const uint8_t j = rows[i].param;
      const int64_t s = rows[i].selection;
      const ParamLimit* limit = data.Limit(j);
      // Compared with the table as the rows before this one left it: a parameter shown
      // twice is judged against its first row's change.
      const bool hasValue = j < plan.values.size();
      const int64_t v = hasValue ? plan.values[j] : -1;
      const int64_t shown = ValueOfItem(limit, s);
      // Only a selection that stands for a value within the limits can be written.
      const bool usable = limit && hasValue && s >= 0 && shown <= limit->maximum;
      const int64_t reference = ItemOfValue(limit, v);
      if (!usable || s == reference) {
        plan.log += UnchangedLine(page, static_cast<int64_t>(i), j, shown, v);
        continue;
      }
      plan.log += u"@@" + LongLine(page.saveTag, static_cast<int64_t>(i), j, shown, v);
      plan.values[j] = static_cast<int32_t>(shown);
      plan.changed = true;
    }
  }
  plan.block = ValueBlock(plan.values);
  return plan;
}

SavePlan PlanWrite(std::vector<int32_t> values) {
  SavePlan plan;
  plan.values = std::move(values);
  plan.changed = true;
  plan.command = EncodeControl(CommandId::CMD_WRITE_PARAMS);
  plan.block = ValueBlock(plan.values);
  return plan;
}

Transaction SendSave(PrinterPort& port, const SavePlan& plan) {
  return port.Write(plan.command, plan.block.data(), static_cast<uint32_t>(plan.block.size()));
}

void ApplySave(const SavePlan& plan, PrinterData& data) { data.pnt_params = plan.values; }

RestorePlan PlanRestore(const PrinterData& data) {
  RestorePlan plan;
  plan.nothingToDo = data.pnt_params.empty();
  plan.values.assign(data.pnt_params.size(), -1);
  plan.command = EncodeControl(CommandId::CMD_RESTORE_DEFAULTS);
  return plan;
}

Transaction SendRestore(PrinterPort& port, const RestorePlan& plan) { return port.Control(plan.command); }

void ApplyRestore(const RestorePlan& plan, PrinterData& data) { data.pnt_params = plan.values; }

}  // namespace velmo
