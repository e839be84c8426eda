// The three pages of the simulator's built-in default printer, planned and saved through
// the real component.

#include <gtest/gtest.h>

#include "app/save_plan.h"
#include "pages/row_plan.h"
#include "printerdata/readers.h"
#include "sim/sim_testing.h"
#include "stub.h"

using namespace velmo;

TEST(DefaultPrinter, PlansItsThreePagesAndSavesAChange) {
  sim::SimFixture sim;
  RecordingSink sink;
  auto loader = MakeSystemPortLoader(SIM_PORT_PATH);
  PrinterPort port(*loader, sink);
  PrinterData data;
  // The rows' items and selections come from the limits and values, so both are read before any
  // page is planned.
  ReadParamLimits(port, data);
  ReadParamValues(port, data);
  // Clearing the log drops those two reads, so the walk below starts at the first page's select
  // command.
  sim.ClearLog();

  std::array<ParamRowPlan, kGroupCount> plans;
  for (uint8_t g = 0; g < kGroupCount; ++g) plans[g] = PlanParamRows(port, data, g);
  EXPECT_TRUE(sink.messages.empty());

  // Per page: select, list 0, list 1, the labels in row order, then value texts only.
  const std::vector<sim::LogEntry> exchanges = sim.Exchanges();
  // k runs through the whole log across all pages, so each page's exchanges must follow the
  // previous page's directly, and none may be left over at the end.
  std::size_t k = 0;
  for (uint8_t g = 0; g < kGroupCount; ++g) {
    SCOPED_TRACE(g);
    ASSERT_LT(k + 3, exchanges.size());
    // Each page opens with three fixed exchanges: the select control carrying g, then lists 0 and
    // 1.
    EXPECT_EQ(exchanges[k++].bytes, (std::vector<uint8_t>{0x18, 0x00, g, 0x03, 0x04, 0x05, 0x06, 0x07}));
    EXPECT_EQ(exchanges[k++].bytes, (std::vector<uint8_t>{0x17, 0x02, 0x00}));
    EXPECT_EQ(exchanges[k++].bytes, (std::vector<uint8_t>{0x17, 0x02, 0x01}));
    // Labels are asked for by row index, one query per planned row, in row order.
    for (std::size_t i = 0; i < plans[g].rows.size(); ++i, ++k) {
      ASSERT_LT(k, exchanges.size());
      EXPECT_EQ(exchanges[k].bytes, (std::vector<uint8_t>{0x17, 0x03, static_cast<uint8_t>(i)}));
    }
    // Value-text queries (second byte 0x01) run until a call other than UsbPrinterGetCmd, which is
    // the next page's select.
    for (; k < exchanges.size() && exchanges[k].call == "UsbPrinterGetCmd"; ++k) {
      EXPECT_EQ(exchanges[k].bytes[1], 0x01);
    }
  }
  EXPECT_EQ(k, exchanges.size());

  ASSERT_EQ(plans[0].rows.size(), 12u);
  ASSERT_EQ(plans[1].rows.size(), 9u);
  ASSERT_EQ(plans[2].rows.size(), 8u);
  const ParamRow& mode = plans[0].rows[0];
  EXPECT_EQ(mode.label, u"打印模式:");
  EXPECT_EQ(mode.items, (std::vector<std::u16string>{u"高密度", u"高速度", u"超高速"}));
  EXPECT_EQ(mode.selection, 0);
  // The range -10..10 gives 21 items, and the default 0 sits at index 0 - (-10) = 10.
  const ParamRow& tear = plans[0].rows[9];  // -10..10, not set: the default 0
  EXPECT_EQ(tear.items.front(), u"-10");
  EXPECT_EQ(tear.selection, 10);
  // The value -2 in -5..5 sits at index -2 - (-5) = 3.
  const ParamRow& chain = plans[2].rows[3];  // -5..5, value -2
  EXPECT_EQ(chain.label, u"纵向校正(链式进纸):");
  EXPECT_EQ(chain.selection, 3);

  // Left alone, nothing changes; one row moved, the printer gets the whole table.
  SavePages pages;
  for (std::size_t g = 0; g < pages.size(); ++g) {
    for (const ParamRow& row : plans[g].rows) pages[g].push_back({row.param, row.selection});
  }
  EXPECT_FALSE(PlanSave(data, pages).changed);
  pages[2][0].selection = 10;  // value 5
  const SavePlan plan = PlanSave(data, pages);
  ASSERT_TRUE(plan.changed);
  EXPECT_NE(plan.log.find(u"@@col i:0 j:21 ipos:5 pnt_params:1\r\n"), std::u16string::npos);
  ASSERT_EQ(SendSave(port, plan), PortStatus::kSent);
  // The simulator must now hold exactly the whole table the plan sent.
  EXPECT_EQ(sim.ReadState().values, plan.values);
}
