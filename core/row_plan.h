#pragma once
// The rows of a parameter page, decided from what the printer describes: which label each
// row shows, which items its value box lists and which one is selected. The page's
// dialog creates one label and one value box per planned row, at the places given here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/port.h"
#include "printerdata/readers.h"
#include "printerdata/tables.h"

namespace velmo {

// The most rows a page shows.
inline constexpr int MAX_PARAM_ROWS = 30;
// The value box of row i has control ID ROW_BOX_ID_BASE + i; row labels have the static ID.
inline constexpr int ROW_BOX_ID_BASE = 0x1101;
inline constexpr int ROW_LABEL_ID = 0xFFFF;

// Row geometry in pixels of the page's client area at 96 DPI, at scroll position 0;
// RowLayout (row_layout.h) scales it to the display.
struct RowRect {
  int left;
  int top;
  int right;
  int bottom;
};
// The label's rectangle is 90 pixels tall and reaches into the next rows; its text sits at
// the top, right-aligned against x = 150.
constexpr RowRect RowLabelRect(int row) { return {0, 10 + 25 * row, 150, 100 + 25 * row}; }
// The value box as created; it is then resized to ROW_BOX_RESIZED_HEIGHT.
constexpr RowRect RowBoxRect(int row) { return {160, 10 + 25 * row, 260, 100 + 25 * row}; }
inline constexpr int ROW_BOX_RESIZED_HEIGHT = 50;
// CB_SETITEMHEIGHT is sent with these.
inline constexpr int ROW_ITEM_HEIGHT_WPARAM = 1;
inline constexpr int ROW_ITEM_HEIGHT = 20;

// The row labels' font, created once per build.
inline constexpr int ROW_LABEL_FONT_HEIGHT = 14;
inline constexpr int ROW_LABEL_FONT_WEIGHT = 700;
inline constexpr int ROW_LABEL_FONT_PITCH_FAMILY = 0x20;  // swiss, default pitch
inline constexpr char16_t ROW_LABEL_FONT_FACE[] = u"宋体";

// What one load may spend on value boxes, whatever the printer describes. Value names are
// numbered 0 to 255, so three full pages of text-valued rows name at most 3 x 30 x 256
// values: a load reads at most that many value texts, shared by the three pages in the
// order they are built. A text-valued row whose texts would take the load past what is
// left is taken as a damaged limits record, as is a plain-number row over more values than
// anyone can pick from a drop-down list. A damaged row keeps its label; its box is empty
// and disabled, and no value text is read for it. So a load makes at most 23,145
// transactions (15 for the tables, the status and the three groups' lists, 90 labels,
// 23,040 value texts; two more for the memory peek), and no box lists over 4,096 numbers.
inline constexpr int64_t MAX_LOAD_VALUE_TEXTS = 3 * MAX_PARAM_ROWS * 256;  // 23,040
inline constexpr int64_t MAX_PLAIN_ROW_ITEMS = 4096;

// The value texts one load may still read. The load sequence makes one and hands it to the
// three page builds in turn.
struct LoadBudget {
  int64_t valueTexts = MAX_LOAD_VALUE_TEXTS;
};

// A parameter's value box lists the values of its limits from the minimum up: item k stands
// for the value minimum + k. A value of -1 means "not set": the default applies, and stands
// at the default's item. Without a limits record the minimum counts as 0 and -1 stands for
// nothing but itself. The page build selects by the first; Save reads a selection back by
// the second.
inline int64_t ItemOfValue(const ParamLimit* limit, int64_t value) {
  if (!limit) return value;
  return (value == -1 ? int64_t{limit->def} : value) - limit->minimum;
}
inline int64_t ValueOfItem(const ParamLimit* limit, int64_t item) { return item + (limit ? limit->minimum : 0); }

// The value text that names value v of a row whose base (its entry of group list 1) is
// `base`, when the base is not PLAIN_NUMBERS: the low byte of base + v, the sum wrapping at
// 256.
constexpr uint8_t ValueTextNumber(uint8_t base, int32_t v) {
  return static_cast<uint8_t>(uint32_t{base} + static_cast<uint32_t>(v));
}

struct ParamRow {
  uint8_t param = 0;                  // the parameter index shown (into pnt_params, ParamLimits)
  std::u16string label;               // "%s:" of the label text
  bool plainNumbers = false;          // the items are the decimal numbers minimum to maximum
  int32_t minimum = 0;                // the values listed, when there are items
  int32_t maximum = -1;
  std::vector<std::u16string> items;  // item k stands for minimum + k
  int32_t selection = -1;             // the item of the current value, -1 for none
  bool enabled = true;                // false when the printer gave no limits or value for param,
                                      // or limits that the load's budget cannot list
  TextResult labelRead;               // the label's read, with the bytes the printer sent
};

struct ParamRowPlan {
  std::vector<ParamRow> rows;  // at most MAX_PARAM_ROWS
  // The outcomes of the page's own transactions: its group selection and its two lists.
  Transaction select;
  std::array<ReadOutcome, 2> lists;
};

// What a page build tells while it runs, for a load's progress: how many rows the page gets,
// which row the transactions that follow read for, and when a row's items are complete.
class RowProgress {
 public:
  virtual ~RowProgress() = default;
  // After the group's two lists: the rows the page gets (0 to MAX_PARAM_ROWS).
  virtual void RowsKnown(int /*rows*/) {}
  // The transactions that follow read for row `row` (its label, then its value texts); -1:
  // for the page itself (its group selection and lists).
  virtual void AtRow(int /*row*/) {}
  // The transaction that follows reads value text n for the row.
  virtual void AtValueText(uint8_t /*n*/) {}
  // Row `row` has every item of its value box.
  virtual void RowDone(int /*row*/) {}
};

// The rows a list's count byte announces, as the page reads it (`count` signed, as the tables
// keep it): the count as an unsigned number, at most MAX_PARAM_ROWS.
std::size_t AnnouncedRowCount(int32_t count);
// The rows a page shows of a group whose count byte reads `count` and whose two lists both
// hold `entries` entries: the rows announced, at most `entries`.
std::size_t ShownRowCount(int32_t count, std::size_t entries);

// The first part of a page build, for a caller that needs the rows but not their value
// boxes: select group g, group list 0, group list 1, then the label texts of the rows
// shown, exactly as PlanParamRows begins. The rows have their parameter and label, no items.
ParamRowPlan PlanRowLabels(PrinterPort& port, PrinterData& data, uint8_t group, RowProgress* progress = nullptr);

// The exchanges of one page build, for group 0, 1 or 2, in this order: select group g; group list 0; group
// list 1 (both into data.ParamGroup[g]); the label texts of rows 0..n-1; then row by row
// the value texts of every row whose base is not PLAIN_NUMBERS, from the maximum value down
// to the minimum. Each text is its own port transaction; nothing is cached.
// n is the group's count (as an unsigned number) capped at MAX_PARAM_ROWS and at the
// entries both lists actually hold. The value texts read are taken from `budget`; rows
// that do not fit it, and plain-number rows over MAX_PLAIN_ROW_ITEMS values, are damaged.
// `progress`, when given, hears how the build goes.
ParamRowPlan PlanParamRows(PrinterPort& port, PrinterData& data, uint8_t group, LoadBudget& budget,
                           RowProgress* progress = nullptr);

}  // namespace velmo
