// The three pages of the simulator's built-in default printer, planned and saved through
// the real component; whole loads of the largest printer and of a damaged one.

#include <gtest/gtest.h>

#include "core/port_messages.h"
#include "core/save_plan.h"
#include "bench/exchange_count.h"
#include "link/port_api.h"
#include "core/row_plan.h"
#include "core/status_view.h"
#include "printerdata/readers.h"
#include "sim/printer.h"
#include "sim/sim_testing.h"
#include "sim/state.h"
#include "stub.h"

using namespace velmo;
using namespace velmo::expect;

TEST(DefaultPrinter, PlansItsThreePagesAndSavesAChange) {
  sim::SimFixture sim;
  RecordingSink sink;
  PortMessages messages(sink);
  auto loader = MakeSystemPortLoader(SIM_PORT_PATH);
  PrinterPort port(*loader);
  port.SetListener(&messages);
  PrinterData data;
  messages.Show(ReadParamLimits(port, data).warnings);
  ReadParamValues(port, data);
  sim.ClearLog();

  std::array<ParamRowPlan, kGroupCount> plans;
  LoadBudget budget;
  for (uint8_t g = 0; g < kGroupCount; ++g) plans[g] = PlanParamRows(port, data, g, budget);
  EXPECT_TRUE(sink.messages.empty());

  // Per page: select, list 0, list 1, the labels in row order, then value texts only.
  const std::vector<sim::LogEntry> exchanges = sim.Exchanges();
  std::size_t k = 0;
  for (uint8_t g = 0; g < kGroupCount; ++g) {
    SCOPED_TRACE(g);
    ASSERT_LT(k + 3, exchanges.size());
    Exchanges page = {Control({0x18, 0x00, g, 0x03, 0x04, 0x05, 0x06, 0x07}), Query({0x17, 0x02, 0x00}, 1960),
                      Query({0x17, 0x02, 0x01}, 1960)};
    for (std::size_t i = 0; i < plans[g].rows.size(); ++i) page.push_back(Query({0x17, 0x03, static_cast<uint8_t>(i)}, 1960));
    ASSERT_LE(k + page.size(), exchanges.size());
    EXPECT_TRUE(SameExchanges({exchanges.begin() + k, exchanges.begin() + k + page.size()}, page));
    k += page.size();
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
  const ParamRow& tear = plans[0].rows[9];  // -10..10, not set: the default 0
  EXPECT_EQ(tear.items.front(), u"-10");
  EXPECT_EQ(tear.selection, 10);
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
  ASSERT_EQ(SendSave(port, plan).status, PortStatus::kSent);
  EXPECT_EQ(sim.ReadState().values, plan.values);
}

namespace {

// The simulated printer's model behind an in-process component: the same answers as the
// simulator's library, without its files, so a load of 23,000 transactions takes moments.
// Counts the loads: one per port transaction.
class ModelLoader : public PortLoader {
 public:
  explicit ModelLoader(const std::string& profileFile) {
    std::string error;
    EXPECT_TRUE(sim::LoadProfile(profileFile, profile_, error)) << error;
    state_ = sim::FreshState(profile_);
    current_ = this;
  }
  ~ModelLoader() override { current_ = nullptr; }
  std::unique_ptr<PortLibrary> Load() override {
    ++loads;
    memory_ = {};
    return std::make_unique<Library>();
  }
  uint64_t loads = 0;
  uint64_t valueTexts = 0;

 private:
  struct Library : PortLibrary {
    void* Find(const char* name) override {
      const std::string n = name;
      if (n == kOpenUSBPort) return reinterpret_cast<void*>(&Open);
      if (n == kUsbPrinterGetCmd) return reinterpret_cast<void*>(&Get);
      if (n == kUsbPrinterSetCmd) return reinterpret_cast<void*>(&Set);
      return nullptr;
    }
  };
  sim::Printer Model() { return sim::Printer(profile_, state_, memory_); }
  static int Open() { return current_->Model().Open().result; }
  static int Get(const unsigned char* command, int length, unsigned char* reply, int capacity, unsigned* replyLength) {
    if (length == 3 && command[1] == 0x01) ++current_->valueTexts;
    const sim::Outcome o = current_->Model().Query(command, length, capacity);
    std::copy(o.reply.begin(), o.reply.end(), reply);
    *replyLength = o.replyLength;
    return o.result;
  }
  static int Set(const unsigned char* command, int length) { return current_->Model().Control(command, length).result; }

  static ModelLoader* current_;
  sim::Profile profile_;
  sim::PrinterState state_;
  sim::LoadMemory memory_;
};
ModelLoader* ModelLoader::current_ = nullptr;

}  // namespace

// A whole load, from the probe to the third page, on the printer that names the most values
// the command set allows, and on a damaged one whose every row spans 65,536 named values.
TEST(LoadBudget, TheLargestPrinterIsBuiltInFullADamagedOneReadsNoValueText) {
  struct Case {
    const char* profile;
    uint64_t transactions;
    std::size_t items;  // of every row
    bool enabled;
    int64_t budgetLeft;
  };
  const Case cases[] = {
      {"largest.json", 15 + 90 + 23040, 256, true, 0},
      {"damaged-wide-ranges.json", 15 + 90, 0, false, MAX_LOAD_VALUE_TEXTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    const std::string file = sim::ProfilesDir() + "/" + c.profile;
    RecordingSink sink;
    PortMessages messages(sink);
    ModelLoader loader(file);
    PrinterPort port(loader);
    port.SetListener(&messages);
    PrinterData data;
    ASSERT_EQ(port.Probe().ProbeResult(), 1);
    messages.Show(ReadEdsImage(port, data).warnings);
    messages.Show(ReadParamLimits(port, data).warnings);
    ReadParamValues(port, data);
    ReadFirmwareCaption(port);
    ReadStatusWords(port, data);
    LoadBudget budget;
    std::array<ParamRowPlan, kGroupCount> plans;
    for (uint8_t g = 0; g < kGroupCount; ++g) plans[g] = PlanParamRows(port, data, g, budget);

    EXPECT_EQ(loader.loads, c.transactions);
    EXPECT_EQ(loader.valueTexts, c.transactions - 105);
    EXPECT_EQ(budget.valueTexts, c.budgetLeft);
    EXPECT_TRUE(sink.messages.empty());
    for (uint8_t g = 0; g < kGroupCount; ++g) {
      ASSERT_EQ(plans[g].rows.size(), 30u);
      for (const ParamRow& row : plans[g].rows) {
        EXPECT_FALSE(row.label.empty());
        EXPECT_EQ(row.items.size(), c.items);
        EXPECT_EQ(row.enabled, c.enabled);
        if (!c.enabled) {
          EXPECT_EQ(row.selection, -1);
        }
      }
    }
    // The benchmark's count from the exchange rules agrees.
    EXPECT_EQ(bench::ExpectedLoadTransactions(file), c.transactions);
  }
}
