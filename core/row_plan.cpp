#include "core/row_plan.h"

#include <algorithm>
#include <cassert>

#include "core/texts.h"
#include "printerdata/format.h"
#include "printerdata/readers.h"

namespace velmo {

namespace {

// A label the printer did not hand over still names its row, by parameter index.
std::u16string LabelText(const TextResult& text, uint8_t param) {
  if (text.text) return *text.text + texts::kRowLabelEnd;
  return texts::kUnnamedRowLabel + Decimal(param) + texts::kRowLabelEnd;
}

// Whether a row of `count` values fits what the load may still spend; a text-valued row
// that fits takes its texts from the budget.
bool TakeFromBudget(int64_t count, uint8_t base, LoadBudget& budget) {
  if (base == PLAIN_NUMBERS) return count <= MAX_PLAIN_ROW_ITEMS;
  if (count > budget.valueTexts) return false;
  budget.valueTexts -= count;
  return true;
}

void PlanItems(PrinterPort& port, const PrinterData& data, uint8_t base, ParamRow& row, LoadBudget& budget,
               RowProgress& progress) {
  const ParamLimit* limit = data.Limit(row.param);
  const int32_t* value = data.Value(row.param);
  if (!limit || !value) {
    // Nothing to list or compare with: the label stays, the box is empty and disabled.
    row.enabled = false;
    return;
  }
  if (limit->maximum < limit->minimum) return;  // an empty box with no selection
  const int64_t count = int64_t{limit->maximum} - limit->minimum + 1;
  if (!TakeFromBudget(count, base, budget)) {
    // A damaged limits record: the label stays, the box is empty and disabled.
    row.enabled = false;
    return;
  }
  row.plainNumbers = base == PLAIN_NUMBERS;
  row.minimum = limit->minimum;
  row.maximum = limit->maximum;
  // Asked from the maximum down, as each text is put in front of the list.
  row.items.resize(static_cast<std::size_t>(count));
  for (int64_t k = count - 1; k >= 0; --k) {
    const int32_t v = static_cast<int32_t>(ValueOfItem(limit, k));
    std::u16string& item = row.items[static_cast<std::size_t>(k)];
    if (base == PLAIN_NUMBERS) {
      item = Decimal(v);
      continue;
    }
    const uint8_t n = ValueTextNumber(base, v);
    progress.AtValueText(n);
    TextResult text = ReadValueText(port, n);
    // An unnamed value still takes its place, so item k keeps standing for minimum + k.
    item = text.text ? std::move(*text.text) : Decimal(v);
  }
  const int64_t selection = ItemOfValue(limit, *value);
  row.selection = selection >= 0 && selection < count ? static_cast<int32_t>(selection) : -1;
}

}  // namespace

std::size_t AnnouncedRowCount(int32_t count) {
  // The count byte is signed; a negative one reads as a huge unsigned count.
  return std::min<std::size_t>(static_cast<uint32_t>(count), MAX_PARAM_ROWS);
}

std::size_t ShownRowCount(int32_t count, std::size_t entries) { return std::min(AnnouncedRowCount(count), entries); }

ParamRowPlan PlanRowLabels(PrinterPort& port, PrinterData& data, uint8_t group, RowProgress* progress) {
  assert(group < kGroupCount);
  RowProgress none;
  RowProgress& told = progress ? *progress : none;
  told.AtRow(-1);
  ParamGroupTable& table = data.ParamGroup[group];
  ParamRowPlan plan;
  plan.select = SelectParamGroup(port, group);
  plan.lists[0] = ReadGroupList(port, 0, table);
  plan.lists[1] = ReadGroupList(port, 1, table);

  // Only rows that have both their parameter index and their base can be shown.
  const std::size_t n = ShownRowCount(table.count, std::min(table.paramIndex.size(), table.textBase.size()));

  told.RowsKnown(static_cast<int>(n));

  plan.rows.resize(n);
  // All labels are read before the first value box is filled.
  for (std::size_t i = 0; i < n; ++i) {
    ParamRow& row = plan.rows[i];
    row.param = table.paramIndex[i];
    told.AtRow(static_cast<int>(i));
    row.labelRead = ReadParamLabel(port, static_cast<uint8_t>(i));
    row.label = LabelText(row.labelRead, row.param);
  }
  return plan;
}

ParamRowPlan PlanParamRows(PrinterPort& port, PrinterData& data, uint8_t group, LoadBudget& budget,
                           RowProgress* progress) {
  RowProgress none;
  RowProgress& told = progress ? *progress : none;
  ParamRowPlan plan = PlanRowLabels(port, data, group, &told);
  const ParamGroupTable& table = data.ParamGroup[group];
  for (std::size_t i = 0; i < plan.rows.size(); ++i) {
    told.AtRow(static_cast<int>(i));
    PlanItems(port, data, table.textBase[i], plan.rows[i], budget, told);
    told.RowDone(static_cast<int>(i));
  }
  return plan;
}

}  // namespace velmo
