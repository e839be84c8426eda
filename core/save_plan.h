#pragma once
// What Save and Restore defaults decide: the change log, the new parameter values and the
// bytes that go to the printer. Nothing here touches the printer tables: the link session
// applies a plan only after its write went out (the transaction ran), and otherwise keeps
// the values the printer still holds.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/commands.h"
#include "link/port.h"
#include "printerdata/tables.h"

namespace velmo {

// One row of a parameter page as Save reads it: RowParamIndex(i) and RowSelection(i).
struct SaveRow {
  uint8_t param = 0;
  int32_t selection = -1;  // -1: the value box shows no selection
};

// The rows of the three parameter pages, in the order Save takes them: by group, each
// page's lines under its tag of the page table (system "sys", emulation "sim", vertical
// correction "col"). Every row a page built is visited; a page with no rows adds no line.
using SavePages = std::array<std::vector<SaveRow>, kGroupCount>;

struct SavePlan {
  std::u16string log;           // one line per visited row, for the status-word list (1004)
  bool changed = false;         // a write is due
  std::vector<int32_t> values;  // pnt_params as they are once the write went out
  ControlCommand command{};     // CMD_WRITE_PARAMS
  std::vector<uint8_t> block;   // every entry of values, int32 little-endian, n x 4 bytes
};

// A row is changed when its selection stands for another value than the table holds (the
// default when the table holds -1); its value then becomes explicit, never -1 again. A
// row that shows no selection, whose selection lies outside its limits, or whose parameter
// has no limits or no value, is logged as unchanged and never written.
SavePlan PlanSave(const PrinterData& data, const SavePages& pages);

// The write of a whole value array decided elsewhere (the companion tool's apply), with
// the command and the block exactly as Save sends them.
SavePlan PlanWrite(std::vector<int32_t> values);

// The write: CMD_WRITE_PARAMS, then the value block, in one transaction.
Transaction SendSave(PrinterPort& port, const SavePlan& plan);
// Takes the plan's values into the tables; call it only after SendSave's transaction ran.
void ApplySave(const SavePlan& plan, PrinterData& data);

struct RestorePlan {
  bool nothingToDo = true;      // the value table is empty: nothing is sent, nothing shown
  std::vector<int32_t> values;  // every entry -1, once the command went out
  ControlCommand command{};     // CMD_RESTORE_DEFAULTS, sent alone
};

RestorePlan PlanRestore(const PrinterData& data);
Transaction SendRestore(PrinterPort& port, const RestorePlan& plan);
// Call only after SendRestore's transaction ran.
void ApplyRestore(const RestorePlan& plan, PrinterData& data);

}  // namespace velmo
