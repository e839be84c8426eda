#include "core/row_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"

using namespace velmo;

namespace {

// A printer whose label n reads "L<n>" and whose value text n reads "v<n>".
struct RowPlanTest : StubPrinter, ::testing::Test {
  RowPlanTest() { NameEverything(); }

  void NameEverything() {
    for (int n = 0; n < 256; ++n) {
      const uint8_t b = static_cast<uint8_t>(n);
      stub.ReplyTo({0x17, 0x01, b}, Ascii("v" + std::to_string(n)));
      stub.ReplyTo({0x17, 0x03, b}, Ascii("L" + std::to_string(n)));
    }
  }
  // The group's two lists, each reply led by the count byte.
  void Lists(uint8_t count, std::vector<uint8_t> params, std::vector<uint8_t> bases) {
    params.insert(params.begin(), count);
    bases.insert(bases.begin(), count);
    stub.ReplyTo({0x17, 0x02, 0x00}, params);
    stub.ReplyTo({0x17, 0x02, 0x01}, bases);
  }
  static Exchanges Start(uint8_t group) { return SelectGroup(group) + GroupList(0) + GroupList(1); }
  LoadBudget budget;
};

std::u16string U(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::vector<std::u16string> Names(std::initializer_list<int> numbers) {
  std::vector<std::u16string> out;
  for (int n : numbers) out.push_back(U("v" + std::to_string(n)));
  return out;
}

}  // namespace

// The one rule between a value and its box's item, both ways: item = value - minimum, -1
// at the default's item; without limits the minimum is 0 and -1 is itself.
TEST(ValueItems, ItemIsValueLessTheMinimumAndNotSetIsTheDefault) {
  const ParamLimit limit{/*maximum=*/10, /*minimum=*/-3, /*def=*/4};
  struct Case {
    const ParamLimit* limit;
    int64_t value;
    int64_t item;
  } cases[] = {
      {&limit, -3, 0}, {&limit, 0, 3}, {&limit, 10, 13}, {&limit, -1, 7},  // -1: the default 4
      {&limit, 11, 14}, {&limit, -4, -1}, {nullptr, 5, 5}, {nullptr, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + (c.limit ? "" : " without limits"));
    EXPECT_EQ(ItemOfValue(c.limit, c.value), c.item);
    if (c.value != -1 || !c.limit) {
      EXPECT_EQ(ValueOfItem(c.limit, c.item), c.value);
    }
  }
  EXPECT_EQ(ValueOfItem(&limit, ItemOfValue(&limit, -1)), 4);
  const ParamLimit wide{INT32_MAX, INT32_MIN, 0};
  EXPECT_EQ(ItemOfValue(&wide, INT32_MAX), int64_t{UINT32_MAX});
  EXPECT_EQ(ValueOfItem(&wide, int64_t{UINT32_MAX}), INT32_MAX);
}

// The value text of a value: the low byte of base + value, the sum wrapping at 256 either way.
TEST(ValueItems, TheValueTextIsTheLowByteOfBasePlusValue) {
  const struct {
    uint8_t base;
    int32_t v;
    uint8_t n;
  } cases[] = {{10, 2, 12}, {250, 10, 4}, {0, -1, 255}, {3, -5, 254}, {1, INT32_MIN, 1}, {254, INT32_MAX, 253}};
  for (const auto& c : cases) EXPECT_EQ(ValueTextNumber(c.base, c.v), c.n) << int{c.base} << " " << c.v;
}

// The rows a count byte announces, as the page reads it: unsigned, at most 30.
TEST(RowCount, TheCountByteReadUnsignedAtMost30) {
  const struct {
    int32_t count;
    std::size_t announced;
  } cases[] = {{0, 0}, {5, 5}, {30, 30}, {31, 30}, {127, 30}, {255, 30}, {-96, 30}, {-1, 30}, {-128, 30}};
  for (const auto& c : cases) {
    EXPECT_EQ(AnnouncedRowCount(c.count), c.announced) << c.count;
    EXPECT_EQ(ShownRowCount(c.count, 3), std::min<std::size_t>(c.announced, 3)) << c.count;
  }
}

TEST_F(RowPlanTest, ItemsAndSelectionOfOneRow) {
  struct Case {
    const char* name;
    ParamLimit limit;  // maximum, minimum, default
    int32_t value;
    uint8_t base;
    std::vector<uint8_t> asked;  // value texts, in the order asked
    std::vector<std::u16string> items;
    int32_t selection;
  };
  const Case cases[] = {
      {"plain", {3, 1, 1}, 2, PLAIN_NUMBERS, {}, {u"1", u"2", u"3"}, 1},
      {"plain negative, default preselected", {1, -2, 0}, -1, PLAIN_NUMBERS, {}, {u"-2", u"-1", u"0", u"1"}, 2},
      {"named", {2, 0, 0}, 0, 10, {12, 11, 10}, Names({10, 11, 12}), 0},
      {"named, wrapping up",
       {9, 0, 0},
       9,
       250,
       {3, 2, 1, 0, 255, 254, 253, 252, 251, 250},
       Names({250, 251, 252, 253, 254, 255, 0, 1, 2, 3}),
       9},
      {"named, wrapping down", {0, -2, 0}, -2, 0, {0, 255, 254}, Names({254, 255, 0}), 0},
      {"one value", {5, 5, 0}, 5, PLAIN_NUMBERS, {}, {u"5"}, 0},
      {"one value, default outside", {5, 5, 4}, -1, PLAIN_NUMBERS, {}, {u"5"}, -1},
      {"value outside the limits", {3, 0, 0}, 7, PLAIN_NUMBERS, {}, {u"0", u"1", u"2", u"3"}, -1},
      {"value below the limits", {3, 0, 0}, -2, 10, {13, 12, 11, 10}, Names({10, 11, 12, 13}), -1},
      {"maximum below minimum", {0, 2, 1}, 1, 10, {}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stub.Reset();
    NameEverything();
    Lists(1, {3}, {c.base});
    data.ParamLimits = {{}, {}, {}, c.limit};
    data.pnt_params = {0, 0, 0, c.value};

    const ParamRowPlan plan = PlanParamRows(port, data, 1, budget);

    Exchanges exchanges = Start(1) + Label(0);
    for (uint8_t n : c.asked) exchanges += ValueText(n);
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), exchanges));
    ASSERT_EQ(plan.rows.size(), 1u);
    const ParamRow& row = plan.rows[0];
    EXPECT_EQ(row.param, 3);
    EXPECT_EQ(row.label, u"L0:");
    EXPECT_EQ(row.items, c.items);
    EXPECT_EQ(row.selection, c.selection);
    EXPECT_TRUE(row.enabled);
  }
}

TEST_F(RowPlanTest, AWholeBuildAsksLabelsFirstThenEveryRowsTexts) {
  stub.Reset();
  stub.ReplyTo({0x17, 0x03, 0x01}, {0xB4, 0xF2, 0xD3, 0xA1});  // "打印" in the ANSI code page
  NameEverything();  // answers after it
  Lists(3, {1, 2, 1}, {10, PLAIN_NUMBERS, 10});
  data.ParamLimits = {{}, {1, 0, 1}, {2, 0, 0}};
  data.pnt_params = {0, -1, 2};

  const ParamRowPlan plan = PlanParamRows(port, data, 2, budget);

  // Nothing is cached: the third row asks the first row's texts again.
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), Start(2) + Label(0) + Label(1) + Label(2) + ValueText(11) + ValueText(10) +
                            ValueText(11) + ValueText(10)));
  ASSERT_EQ(plan.rows.size(), 3u);
  EXPECT_EQ(plan.rows[0].label, u"L0:");
  EXPECT_EQ(plan.rows[1].label, u"打印:");
  EXPECT_EQ(plan.rows[2].label, u"L2:");
  EXPECT_EQ(plan.rows[0].items, Names({10, 11}));
  EXPECT_EQ(plan.rows[0].selection, 1);  // the default
  EXPECT_EQ(plan.rows[1].items, (std::vector<std::u16string>{u"0", u"1", u"2"}));
  EXPECT_EQ(plan.rows[1].selection, 2);
  EXPECT_EQ(plan.rows[2].param, 1);
  // The page's group table holds what the printer sent.
  EXPECT_EQ(data.ParamGroup[2].count, 3);
  EXPECT_EQ(data.ParamGroup[2].paramIndex, (std::vector<uint8_t>{1, 2, 1}));
  EXPECT_EQ(data.ParamGroup[2].textBase, (std::vector<uint8_t>{10, PLAIN_NUMBERS, 10}));
  EXPECT_TRUE(data.ParamGroup[0].paramIndex.empty());
}

TEST_F(RowPlanTest, RowCountFromTheCountAndTheLists) {
  struct Case {
    const char* name;
    uint8_t count;
    std::size_t params;
    std::size_t bases;
    std::size_t rows;
  };
  const Case cases[] = {
      {"count 0", 0, 5, 5, 0},
      {"count 3", 3, 3, 3, 3},
      {"count 40", 40, 40, 40, 30},
      {"count -40", 0xD8, 40, 40, 30},
      {"count -1, two entries", 0xFF, 2, 2, 2},
      {"bases short", 5, 5, 2, 2},
      {"indices short", 5, 3, 5, 3},
      {"no bases", 3, 3, 0, 0},
  };
  data.ParamLimits = {{0, 0, 0}, {1, 0, 0}};
  data.pnt_params = {0, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stub.Reset();
    NameEverything();
    std::vector<uint8_t> params(c.params), bases(c.bases, PLAIN_NUMBERS);
    for (std::size_t i = 0; i < params.size(); ++i) params[i] = static_cast<uint8_t>(i % 2);
    Lists(c.count, params, bases);

    const ParamRowPlan plan = PlanParamRows(port, data, 0, budget);

    Exchanges exchanges = Start(0);
    for (std::size_t i = 0; i < c.rows; ++i) exchanges += Label(static_cast<uint8_t>(i));
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), exchanges));
    ASSERT_EQ(plan.rows.size(), c.rows);
    for (std::size_t i = 0; i < c.rows; ++i) {
      EXPECT_EQ(plan.rows[i].param, i % 2);
      EXPECT_EQ(plan.rows[i].label, U("L" + std::to_string(i) + ":"));
    }
  }
}

TEST_F(RowPlanTest, UnreadableTextsAndMissingEntries) {
  // Row 0: its label's transaction finds the port not ready.
  // Row 1: parameter 9 has neither limits nor a value.
  // Row 2: value text 11 cannot be converted the second time it is asked.
  // Row 3: parameter 8 has limits but no value.
  Lists(4, {7, 9, 7, 8}, {10, 10, 10, 10});
  for (int i = 0; i < 3; ++i) stub.QueueOpen(1);  // select, list 0, list 1
  stub.QueueOpen(0);                               // label 0
  stub.ReplyTo({0x17, 0x01, 11}, {0x81, 0x20});    // after "v11" has answered once
  data.ParamLimits.assign(9, {2, 0, 0});
  data.pnt_params.assign(8, 1);

  const ParamRowPlan plan = PlanParamRows(port, data, 0, budget);

  EXPECT_TRUE(SameExchanges(stub.Exchanges(), Start(0) + Open() + Label(1) + Label(2) + Label(3) + ValueText(12) + ValueText(11) +
                            ValueText(10) + ValueText(12) + ValueText(11) + ValueText(10)));
  ASSERT_EQ(plan.rows.size(), 4u);
  EXPECT_EQ(plan.rows[0].label, u"参数7:");
  EXPECT_EQ(plan.rows[0].items, Names({10, 11, 12}));
  EXPECT_EQ(plan.rows[0].selection, 1);
  EXPECT_EQ(plan.rows[2].items, (std::vector<std::u16string>{u"v10", u"1", u"v12"}));
  EXPECT_TRUE(plan.rows[2].enabled);
  for (int i : {1, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan.rows[i].label, U("L" + std::to_string(i) + ":"));
    EXPECT_TRUE(plan.rows[i].items.empty());
    EXPECT_EQ(plan.rows[i].selection, -1);
    EXPECT_FALSE(plan.rows[i].enabled);
  }
}

// Rows a load cannot afford are damaged: the label stays, the box is empty and disabled and
// no value text is asked for it; the rows around it are built as usual.
TEST_F(RowPlanTest, RangesTooWideForABoxOrTheLoadAreDamaged) {
  static_assert(MAX_LOAD_VALUE_TEXTS == 23040 && MAX_PLAIN_ROW_ITEMS == 4096);
  Lists(5, {0, 1, 2, 3, 4}, {10, PLAIN_NUMBERS, PLAIN_NUMBERS, 10, 10});
  data.ParamLimits = {{INT32_MAX, INT32_MIN, 0},  // every 32-bit value
                      {4095, 0, 0},               // 4,096 numbers: a box can hold them
                      {4096, 0, 0},               // one more
                      {23040, 0, 0},              // one text more than a whole load may read
                      {999, 0, 0}};               // a thousand named values
  data.pnt_params = {0, 4095, 7, 0, 998};

  const ParamRowPlan plan = PlanParamRows(port, data, 0, budget);

  // Only the thousand texts of row 4, from the maximum down: base 10 + 999 wraps to text 241.
  Exchanges exchanges = Start(0) + Label(0) + Label(1) + Label(2) + Label(3) + Label(4);
  for (int v = 999; v >= 0; --v) exchanges += ValueText(static_cast<uint8_t>(10 + v));
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), exchanges));
  EXPECT_EQ(budget.valueTexts, MAX_LOAD_VALUE_TEXTS - 1000);
  ASSERT_EQ(plan.rows.size(), 5u);
  for (int i : {0, 2, 3}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(plan.rows[i].label, U("L" + std::to_string(i) + ":"));
    EXPECT_FALSE(plan.rows[i].enabled);
    EXPECT_TRUE(plan.rows[i].items.empty());
    EXPECT_EQ(plan.rows[i].selection, -1);
  }
  const ParamRow& plain = plan.rows[1];
  EXPECT_TRUE(plain.enabled);
  ASSERT_EQ(plain.items.size(), 4096u);
  EXPECT_EQ(plain.items.back(), u"4095");
  EXPECT_EQ(plain.selection, 4095);
  const ParamRow& named = plan.rows[4];
  EXPECT_TRUE(named.enabled);
  ASSERT_EQ(named.items.size(), 1000u);
  for (std::size_t k = 0; k < named.items.size(); ++k) {
    ASSERT_EQ(named.items[k], U("v" + std::to_string((10 + k) % 256))) << k;
  }
  EXPECT_EQ(named.selection, 998);
}

// The three pages share one budget, first come first served: a row past what is left is
// damaged, while a later row that still fits is built, on the same page or a later one.
TEST_F(RowPlanTest, ThePagesOfOneLoadShareTheBudget) {
  budget.valueTexts = 100;  // what the earlier pages of this load have left
  data.ParamLimits = {{59, 0, 0}, {40, 0, 0}, {9, 0, 0}, {39, 0, 0}, {5, 5, 5}};
  data.pnt_params = {1, 2, 3, 4, -1};

  Lists(4, {0, 1, 2, 3}, {0, 0, PLAIN_NUMBERS, 0});
  const ParamRowPlan first = PlanParamRows(port, data, 0, budget);
  Exchanges exchanges = Start(0) + Label(0) + Label(1) + Label(2) + Label(3);
  for (int v = 59; v >= 0; --v) exchanges += ValueText(static_cast<uint8_t>(v));  // 40 left
  for (int v = 39; v >= 0; --v) exchanges += ValueText(static_cast<uint8_t>(v));  // row 1's 41 did not fit
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), exchanges));
  EXPECT_EQ(budget.valueTexts, 0);
  ASSERT_EQ(first.rows.size(), 4u);
  EXPECT_EQ(first.rows[0].items.size(), 60u);
  EXPECT_FALSE(first.rows[1].enabled);
  EXPECT_TRUE(first.rows[1].items.empty());
  EXPECT_EQ(first.rows[1].selection, -1);
  EXPECT_EQ(first.rows[2].items.size(), 10u);  // plain numbers cost no transaction
  EXPECT_EQ(first.rows[3].items.size(), 40u);
  EXPECT_EQ(first.rows[3].selection, 4);
  for (int i : {0, 2, 3}) EXPECT_TRUE(first.rows[i].enabled) << i;

  stub.Reset();
  NameEverything();
  Lists(2, {4, 2}, {0, PLAIN_NUMBERS});
  const ParamRowPlan second = PlanParamRows(port, data, 1, budget);
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), Start(1) + Label(0) + Label(1)));
  ASSERT_EQ(second.rows.size(), 2u);
  EXPECT_FALSE(second.rows[0].enabled);  // even one named value is past the budget now
  EXPECT_TRUE(second.rows[0].items.empty());
  EXPECT_TRUE(second.rows[1].enabled);
  EXPECT_EQ(second.rows[1].selection, 3);
}

TEST(RowGeometry, RowsAre25PixelsApart) {
  EXPECT_EQ(ROW_BOX_ID_BASE + 5, 0x1106);
  constexpr RowRect label1 = RowLabelRect(1);
  static_assert(RowLabelRect(0).top == 10 && RowLabelRect(0).bottom == 100);
  EXPECT_EQ(label1.top, 35);
  EXPECT_EQ(label1.bottom, 125);
  const RowRect box = RowBoxRect(29);
  EXPECT_EQ(box.left, 160);
  EXPECT_EQ(box.right, 260);
  EXPECT_EQ(box.top, 10 + 25 * 29);
}
