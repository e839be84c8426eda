/*
 * Checks how a save is planned from three pages of (parameter, selection) rows, then sent and
 * applied, and the same for a restore. PlanSave reads the limits and current values of a
 * PrinterData and returns a log, a changed flag, the new value table and a byte block. It leaves
 * the data untouched. SendSave and SendRestore talk to the port, and only a later ApplySave or
 * ApplyRestore copies the planned values into the data, so a failed send keeps the tables as they
 * were read.
 */
#include "core/save_plan.h"

#include <gtest/gtest.h>

#include <map>

#include "harness.h"
#include "core/row_plan.h"

using namespace velmo;

namespace {

// Parameters 0..12 have limits; 13 has a value but no limits; 14 has neither.
PrinterData Tables() {
  // Each limits entry acts as {max, min, default} in these cases. Parameter 12 spans -5..5 with
  // default 0, so selection 5 gives ipos 0, and selection 11 lands past its maximum.
  PrinterData data;
  data.ParamLimits.assign(13, {0, 0, 0});
  data.ParamLimits[0] = {3, 0, 1};
  data.ParamLimits[1] = {9, 0, 0};
  data.ParamLimits[5] = {10, 0, 2};
  data.ParamLimits[12] = {5, -5, 0};
  data.pnt_params.assign(14, 0);
  data.pnt_params[0] = 1;
  data.pnt_params[1] = -1;
  data.pnt_params[5] = 3;
  data.pnt_params[12] = -1;
  data.pnt_params[13] = 7;
  return data;
}

// Widens each ASCII byte to one char16_t, so the expected logs can be written as narrow literals.
std::u16string U(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

}  // namespace

// The log lines follow one shape. An unchanged sys or sim row logs only "page i:row param". A col
// row always logs j, ipos and the value held. A changed row is logged in full behind "@@". ipos is
// the selection plus the minimum: parameter 12 with selection 6 gives 6 + -5 = 1.
TEST(SavePlan, LogAndNewValues) {
  struct Case {
    const char* name;
    SavePages pages;
    std::string log;
    std::map<std::size_t, int32_t> written;  // entries that change
  };
  // A row is a change when its ipos differs from the value held, except that a held -1 matches the
  // default. Parameter 12 holds -1, so selection 5 (ipos 0) is unchanged, while selection 6 writes
  // 1. Parameter 5 holds 3, so selection 2 writes 2 even though 2 is its default. In the two-page
  // case the col rows compare against the 4 the sys row set.
  const Case cases[] = {
      {"system row 2 changed",
       {{{{0, 1}, {1, 0}, {5, 4}}, {}, {}}},
       "sys i:0 0\r\nsys i:1 1\r\n@@sys i:2 j:5 ipos:4 pnt_params:3\r\n",
       {{5, 4}}},
      {"system row 2 left alone", {{{{0, 1}, {1, 0}, {5, 3}}, {}, {}}}, "sys i:0 0\r\nsys i:1 1\r\nsys i:2 5\r\n", {}},
      {"correction row at its default", {{{}, {}, {{12, 5}}}}, "col i:0 j:12 ipos:0 pnt_params:-1\r\n", {}},
      {"correction row moved off its default", {{{}, {}, {{12, 6}}}}, "@@col i:0 j:12 ipos:1 pnt_params:-1\r\n", {{12, 1}}},
      {"moved to the default: written as an explicit value",
       {{{}, {{5, 2}}, {}}},
       "@@sim i:0 j:5 ipos:2 pnt_params:3\r\n",
       {{5, 2}}},
      {"all three pages, in order",
       {{{{1, 3}}, {{0, 1}}, {{12, 5}, {0, 0}}}},
       "@@sys i:0 j:1 ipos:3 pnt_params:-1\r\nsim i:0 0\r\ncol i:0 j:12 ipos:0 pnt_params:-1\r\n"
       "@@col i:1 j:0 ipos:0 pnt_params:1\r\n",
       {{1, 3}, {0, 0}}},
      {"a parameter on two pages is judged against the first one's change",
       {{{{5, 4}}, {}, {{5, 4}, {5, 6}}}},
       "@@sys i:0 j:5 ipos:4 pnt_params:3\r\ncol i:0 j:5 ipos:4 pnt_params:4\r\n@@col i:1 j:5 ipos:6 pnt_params:4\r\n",
       {{5, 6}}},
      // Rows with nothing to write are logged as unchanged and never written.
      {"no selection", {{{{5, -1}}, {}, {{12, -1}}}}, "sys i:0 5\r\ncol i:0 j:12 ipos:-6 pnt_params:-1\r\n", {}},
      {"selection past the maximum", {{{{5, 11}}, {}, {{12, 11}}}}, "sys i:0 5\r\ncol i:0 j:12 ipos:6 pnt_params:-1\r\n", {}},
      {"no limits, no value",
       {{{{13, 2}}, {{14, 0}}, {{13, 2}, {14, 0}}}},
       "sys i:0 13\r\nsim i:0 14\r\ncol i:0 j:13 ipos:2 pnt_params:7\r\ncol i:1 j:14 ipos:0 pnt_params:-1\r\n",
       {}},
      {"no rows", {}, "", {}},
  };
  // written lists only the entries that differ from the read table. The expected values are that
  // table with those entries patched, and changed must hold exactly when the map is non-empty.
  const PrinterData data = Tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SavePlan plan = PlanSave(data, c.pages);
    EXPECT_EQ(plan.log, U(c.log));
    EXPECT_EQ(plan.changed, !c.written.empty());
    std::vector<int32_t> expected = data.pnt_params;
    for (const auto& [j, value] : c.written) expected[j] = value;
    EXPECT_EQ(plan.values, expected);
  }
}

// With 200 parameters the block is 800 bytes, four little-endian bytes per parameter, holding
// every value rather than only the changed one.
TEST(SavePlan, WritesTheWholeTableAndAppliesOnlyWhenSent) {
  StubPrinter printer;
  PrinterData& data = printer.data;
  data.ParamLimits.assign(200, {9, 0, 0});
  data.pnt_params.resize(200);
  // Every third parameter holds -1 and the rest hold j % 10, so the block is checked for unchanged
  // entries of both kinds.
  for (int32_t j = 0; j < 200; ++j) data.pnt_params[j] = j % 3 == 0 ? -1 : j % 10;
  const std::vector<int32_t> read = data.pnt_params;

  const SavePlan plan = PlanSave(data, {{{}, {{7, 9}}, {}}});
  ASSERT_TRUE(plan.changed);
  ASSERT_EQ(plan.block.size(), 800u);
  for (std::size_t j = 0; j < 200; ++j) {
    const int32_t expected = j == 7 ? 9 : read[j];
    const uint8_t* b = &plan.block[4 * j];
    // b[3] is widened to uint32_t before the shift by 24, because shifting a promoted int into its
    // sign bit would overflow.
    EXPECT_EQ(static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24), expected) << j;
  }

  // A write that did not go out leaves the tables as the printer still has them.
  printer.stub.Open(0);
  // stub.Open(0) makes the port fail to open, so SendSave reports kPortNotReady, and with no
  // ApplySave the data keep the values read.
  ASSERT_EQ(SendSave(printer.port, plan).status, PortStatus::kPortNotReady);
  EXPECT_EQ(data.pnt_params, read);

  printer.stub.Reset();
  ASSERT_EQ(SendSave(printer.port, plan).status, PortStatus::kSent);
  // A sent save is one control command with 0x00 as its third byte, followed by the whole block as
  // data. The restore test expects the same command with 0x01 and no data.
  EXPECT_TRUE(SameExchanges(printer.stub.Exchanges(),
                            {Open(), Control({0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C}), Data(plan.block)}));
  // ApplySave runs only after kSent and copies plan.values into the data.
  ApplySave(plan, data);
  EXPECT_EQ(data.pnt_params, plan.values);
  EXPECT_EQ(data.pnt_params[7], 9);
}

TEST(SavePlan, VisitsEveryRowThePagesBuilt) {
  // 40 parameters in a group: the page builds 30 rows, whatever the sign of the count byte,
  // and Save visits exactly those.
  for (uint8_t count : {uint8_t{40}, uint8_t{0xD8}}) {
    SCOPED_TRACE(count);
    StubPrinter printer;
    // Each list reply is 41 bytes: the count byte, then 40 entries. Both replies carry the same
    // count, once as 40 and once as 0xD8, which is -40 as a signed byte.
    std::vector<uint8_t> list(41, 0);
    list[0] = count;
    printer.stub.ReplyTo({0x17, 0x02, 0x00}, list);
    list.assign(41, PLAIN_NUMBERS);
    list[0] = count;
    printer.stub.ReplyTo({0x17, 0x02, 0x01}, list);
    printer.data.ParamLimits = {{4, 0, 2}};
    printer.data.pnt_params = {3};

    LoadBudget budget;
    const ParamRowPlan rows = PlanParamRows(printer.port, printer.data, 1, budget);
    SavePages pages;
    // Feeding every built row back unchanged must give 30 unchanged log lines for parameter 0 and
    // no change.
    for (const ParamRow& row : rows.rows) pages[1].push_back({row.param, row.selection});
    const SavePlan plan = PlanSave(printer.data, pages);

    std::string log;
    for (int i = 0; i < 30; ++i) log += "sim i:" + std::to_string(i) + " 0\r\n";
    EXPECT_EQ(plan.log, U(log));
    EXPECT_FALSE(plan.changed);
  }
}

// Empty data gives nothing to do. Otherwise the plan sets every value to -1, and the data keep
// their values until ApplyRestore runs after a successful send.
TEST(RestorePlan, SendsTheCommandAloneAndEmptiesTheValues) {
  PrinterData empty;
  EXPECT_TRUE(PlanRestore(empty).nothingToDo);

  StubPrinter printer;
  printer.data.pnt_params = {4, -1, 0, 7};
  const RestorePlan plan = PlanRestore(printer.data);
  EXPECT_FALSE(plan.nothingToDo);
  EXPECT_EQ(plan.values, (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(printer.data.pnt_params[0], 4);  // not until the command went out

  ASSERT_EQ(SendRestore(printer.port, plan).status, PortStatus::kSent);
  EXPECT_TRUE(SameExchanges(printer.stub.Exchanges(), {Open(), Control({0x18, 0x01, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C})}));
  ApplyRestore(plan, printer.data);
  EXPECT_EQ(printer.data.pnt_params, plan.values);
}
