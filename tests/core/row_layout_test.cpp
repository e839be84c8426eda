#include "core/row_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace velmo;

namespace {

std::string Show(const RowRect& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

}  // namespace

// Rounded to the nearest, halves away from zero; -1 for a zero divisor or a result that
// does not fit.
TEST(RowLayout, MulDivRoundsAsTheSystemDoes) {
  struct Case {
    int a, b, c, result;
  };
  const Case cases[] = {
      {35, 144, 96, 53},     {125, 144, 96, 188},   {25, 144, 96, 38},    {10, 144, 96, 15},
      {-35, 144, 96, -53},   {35, -144, 96, -53},   {35, 144, -96, -53},  {-35, -144, -96, -53},
      {1, 1, 2, 1},          {-1, 1, 2, -1},        {1, 1, 3, 0},         {2, 1, 3, 1},
      {7, 120, 96, 9},       {14, 120, 96, 18},     {0, 144, 96, 0},      {5, 0, 96, 0},
      {1, 1, 0, -1},         {INT_MAX, 2, 1, -1},   {INT_MIN, 1, 1, INT_MIN}, {INT_MIN, -1, 1, -1},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDivRounded(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
  }
}

// At 96 DPI every value is the unscaled one; at 144 each coordinate is scaled on its own,
// so row 1's label is (0, 53, 225, 188), not its height added to a scaled top.
TEST(RowLayout, EveryPixelConstantScalesOnItsOwn) {
  const RowLayout base(96);
  for (int i = 0; i < MAX_PARAM_ROWS; ++i) {
    EXPECT_EQ(Show(base.Label(i)), Show(RowLabelRect(i)));
    EXPECT_EQ(Show(base.Box(i)), Show(RowBoxRect(i)));
  }
  EXPECT_EQ(base.BoxResizedHeight(), 50);
  EXPECT_EQ(base.ItemHeight(), 20);
  EXPECT_EQ(base.LabelFontHeight(), 14);

  const RowLayout large(144);
  EXPECT_EQ(Show(large.Label(1)), "(0,53,225,188)");
  EXPECT_EQ(Show(large.Box(1)), "(240,53,390,188)");
  EXPECT_EQ(Show(large.Label(0)), "(0,15,225,150)");
  EXPECT_EQ(large.BoxResizedHeight(), 75);
  EXPECT_EQ(large.ItemHeight(), 30);
  EXPECT_EQ(large.LabelFontHeight(), 21);
  // Row 3's top is the scaled 85 (127.5 rounds up to 128), not three scaled steps of 38
  // after row 0's 15.
  EXPECT_EQ(large.RowTop(3), 128);

  EXPECT_EQ(Show(RowLayout(120).Label(1)), "(0,44,188,156)");
  // A resolution the system could not tell: taken as 96.
  EXPECT_EQ(RowLayout(0).Dpi(), 96);
}

// The page area inside the tab control: at 96 DPI the fixed margins (a 600 x 400 client
// area puts every page at 1,25 with 589 x 355), at other resolutions each margin scaled
// on its own, so the page stays below a tab strip that grew with the resolution.
TEST(PageArea, MarginsScaleWithTheResolution) {
  const struct {
    int width, height, dpi;
    const char* area;
  } cases[] = {
      {600, 400, 96, "(1,25,590,380)"},     // 589 x 355
      {614, 464, 96, "(1,25,604,444)"},
      {921, 696, 144, "(2,38,906,666)"},   // 1.5, 37.5 and 15 round away from zero
      {600, 400, 120, "(1,31,587,375)"},   // 1.25 and 12.5 round to 1 and 13
      {600, 400, 192, "(2,50,580,360)"},
      {600, 400, 0, "(1,25,590,380)"},     // a resolution the system could not tell
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Show(PageArea(c.width, c.height, c.dpi)), c.area) << c.width << "x" << c.height << " at " << c.dpi;
  }
}

// Whether the rows fit: their band, 10 + 25 n at 96 DPI, against the client height.
TEST(RowScroll, ThePageScrollsOnlyWhenItsRowsDoNotFit) {
  struct Case {
    int rows, height, dpi;
    bool needed;
    int maxPosition;
  };
  const Case cases[] = {
      {0, 10, 96, false, 0},    {12, 310, 96, false, 0},  {12, 309, 96, true, 1},  {16, 410, 96, false, 0},
      {17, 410, 96, true, 1},   {30, 410, 96, true, 14},  {30, 760, 96, false, 0}, {30, 759, 96, true, 1},
      {30, 615, 144, true, 14}, {12, 465, 144, false, 0}, {12, 464, 144, true, 1},
      // Not even one row fits: every row is a position of its own.
      {5, 20, 96, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.height) + " px at " + std::to_string(c.dpi));
    const RowScroll scroll(c.rows, c.height, RowLayout(c.dpi));
    EXPECT_EQ(scroll.Needed(), c.needed);
    EXPECT_EQ(scroll.MaxPosition(), c.maxPosition);
    EXPECT_EQ(scroll.PageRows(), c.rows - c.maxPosition);
    EXPECT_EQ(scroll.Offset(0), 0);
  }
}

// Positions count whole rows: at position k row k stands where row 0 stood, and from the
// last position on, the last row is in view and nothing lies further down.
TEST(RowScroll, PositionsAreWholeRows) {
  for (int dpi : {96, 120, 144, 192}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    const RowLayout layout(dpi);
    const int height = layout.Scale(410);
    const RowScroll scroll(30, height, layout);
    ASSERT_TRUE(scroll.Needed());
    for (int k = 0; k <= scroll.MaxPosition(); ++k) {
      EXPECT_EQ(layout.RowTop(k) - scroll.Offset(k), layout.RowTop(0));
      // The rows in view are wholly in view, and one more would not be.
      const int shown = scroll.RowsInView(k);
      EXPECT_LE(layout.RowTop(k + shown) - scroll.Offset(k), height);
      if (k + shown < 30) {
        EXPECT_GT(layout.RowTop(k + shown + 1) - scroll.Offset(k), height);
      }
    }
    const int last = scroll.MaxPosition();
    EXPECT_EQ(last + scroll.RowsInView(last), 30);
    EXPECT_LT(last - 1 + scroll.RowsInView(last - 1), 30) << "the last position is the first that shows row 30";
    EXPECT_EQ(scroll.Clamp(last + 5), last);
    EXPECT_EQ(scroll.Clamp(-3), 0);
    EXPECT_EQ(scroll.Offset(last + 5), scroll.Offset(last));
  }
}

TEST(RowScroll, ScrollBarRequests) {
  const RowScroll scroll(30, 410, RowLayout(96));  // 16 rows in view, positions 0 to 14
  ASSERT_EQ(scroll.RowsInView(0), 16);
  struct Case {
    ScrollRequest request;
    int from, thumb, to;
  };
  const Case cases[] = {
      {ScrollRequest::LineDown, 0, 0, 1},    {ScrollRequest::LineDown, 14, 0, 14}, {ScrollRequest::LineUp, 1, 0, 0},
      {ScrollRequest::LineUp, 0, 0, 0},      {ScrollRequest::PageDown, 0, 0, 14},  {ScrollRequest::PageUp, 14, 0, 0},
      {ScrollRequest::PageUp, 5, 0, 0},      {ScrollRequest::Top, 9, 0, 0},        {ScrollRequest::Bottom, 3, 0, 14},
      {ScrollRequest::Thumb, 0, 7, 7},       {ScrollRequest::Thumb, 0, 99, 14},    {ScrollRequest::Thumb, 3, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scroll.Target(c.request, c.from, c.thumb), c.to)
        << static_cast<int>(c.request) << " from " << c.from << " thumb " << c.thumb;
  }
  // A page of a longer list: the old first row ends up last, and back.
  const RowScroll small(30, 110, RowLayout(96));  // 4 rows in view
  EXPECT_EQ(small.Target(ScrollRequest::PageDown, 2, 0), 6);
  EXPECT_EQ(small.Target(ScrollRequest::PageUp, 6, 0), 3);
}

// A row that gets the focus out of view: the least scrolling that shows it whole.
TEST(RowScroll, AFocusedRowComesIntoView) {
  const RowScroll scroll(30, 410, RowLayout(96));  // 16 rows in view
  struct Case {
    int row, from, to;
  };
  const Case cases[] = {
      {0, 0, 0},  {15, 0, 0},  {16, 0, 1}, {29, 0, 14}, {20, 3, 5}, {5, 3, 3},
      {2, 3, 2},  {0, 14, 0},  {18, 3, 3}, {-1, 4, 4},  {30, 4, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(scroll.Showing(c.row, c.from), c.to) << "row " << c.row << " from " << c.from;
  // A page whose rows fit never moves.
  EXPECT_EQ(RowScroll(12, 410, RowLayout(96)).Showing(11, 0), 0);
}

// A notch of 120 moves rowsPerNotch rows; a finer wheel's parts add up to whole rows.
TEST(RowScroll, TheWheelMovesWholeRows) {
  int carry = 0;
  EXPECT_EQ(WheelPositionChange(-120, 3, carry), 3);
  EXPECT_EQ(WheelPositionChange(120, 3, carry), -3);
  EXPECT_EQ(carry, 0);
  // Thirds of a notch of 3 rows: a row each.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(WheelPositionChange(-40, 3, carry), 1);
  // Quarters of a notch of one row: nothing until the fourth.
  EXPECT_EQ(WheelPositionChange(-30, 1, carry), 0);
  EXPECT_EQ(WheelPositionChange(-30, 1, carry), 0);
  EXPECT_EQ(WheelPositionChange(-30, 1, carry), 0);
  EXPECT_EQ(WheelPositionChange(-30, 1, carry), 1);
  EXPECT_EQ(carry, 0);
  // No scrolling set for the wheel; an enormous turn stays within the rows there are.
  EXPECT_EQ(WheelPositionChange(-120, 0, carry), 0);
  EXPECT_EQ(WheelPositionChange(-32768, 100, carry), MAX_PARAM_ROWS);
  EXPECT_EQ(WheelPositionChange(32767, 100, carry), -MAX_PARAM_ROWS);
}

TEST(DroppedList, AsWideAsItsLongestItemWithinTheScreen) {
  struct Case {
    int widest, extras, box, screen, width;
  };
  const Case cases[] = {
      {89, 27, 100, 1280, 116},  // a name wider than its box's list
      {6, 27, 100, 1280, 100},   // short items: the box's own width
      {0, 27, 100, 1280, 100},   // an empty box
      {3000, 27, 100, 1280, 1280},
      {INT_MAX, INT_MAX, 100, 1920, 1920},
  };
  for (const Case& c : cases) EXPECT_EQ(DroppedListWidth(c.widest, c.extras, c.box, c.screen), c.width) << c.widest;
}

// The numbers measured for a plain-number row in place of all its items.
TEST(DroppedList, PlainNumbersAreMeasuredByTheirWidestShape) {
  EXPECT_TRUE(WidestNumberCandidates(1, 0).empty());
  const auto candidates = WidestNumberCandidates(-2, 1);
  ASSERT_EQ(candidates.size(), 20u);
  EXPECT_EQ(candidates[0], u"-0");
  EXPECT_EQ(candidates[1], u"0");
  EXPECT_EQ(candidates[19], u"9");
  EXPECT_EQ(WidestNumberCandidates(0, 100).size(), 10u);
  EXPECT_EQ(WidestNumberCandidates(0, 100)[8], u"888");
  EXPECT_EQ(WidestNumberCandidates(-5, 100).front(), u"-0");
  EXPECT_EQ(WidestNumberCandidates(-5, 100)[1], u"000");
  EXPECT_EQ(WidestNumberCandidates(-100, -5).size(), 10u);
  EXPECT_EQ(WidestNumberCandidates(-100, -5)[3], u"-333");
  EXPECT_EQ(WidestNumberCandidates(INT32_MIN, INT32_MAX)[0], u"-0000000000");
  EXPECT_EQ(WidestNumberCandidates(INT32_MIN, INT32_MAX)[1], u"0000000000");
  // Every number of a range is no longer than the candidates of its sign.
  const auto shape = WidestNumberCandidates(-1000, 1000);
  for (int32_t v = -1000; v <= 1000; ++v) {
    const std::string text = std::to_string(v);
    EXPECT_LE(text.size(), shape[v < 0 ? 0 : 1].size()) << v;
  }
}
