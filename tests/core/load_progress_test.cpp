// The progress display of a long load: the bar over the eight steps with each page's step
// divided by its rows, and the line of what is being read.
#include <gtest/gtest.h>

#include "core/load_progress.h"

using velmo::LoadProgress;

TEST(LoadProgress, StatusStepsThenEachPageRowByRow) {
  LoadProgress p;
  struct Expect {
    int position;
    const char16_t* line;
  };
  // The first five steps read the status page's data.
  for (int step = 0; step < 5; ++step) {
    p.StepStarted(step);
    EXPECT_EQ(p.Position(), step * 125) << step;
    EXPECT_EQ(p.Line(), u"打印机状态") << step;
  }
  // The system page: its name alone until its lists tell its rows, then row by row.
  p.StepStarted(5);
  EXPECT_EQ(p.Position(), 625);
  EXPECT_EQ(p.Line(), u"针式打印机系统参数");
  p.PageRows(5, 30);
  EXPECT_EQ(p.Line(), u"针式打印机系统参数 0/30");
  for (int row = 0; row < 12; ++row) p.RowDone(5, row);
  EXPECT_EQ(p.Line(), u"针式打印机系统参数 12/30");
  EXPECT_EQ(p.Position(), 625 + 12 * 1000 / (8 * 30));
  for (int row = 12; row < 30; ++row) p.RowDone(5, row);
  EXPECT_EQ(p.Position(), 750);
  // A page without rows counts as its step begun; another step's rows are not counted.
  p.StepStarted(6);
  p.PageRows(6, 0);
  p.RowDone(5, 3);
  EXPECT_EQ(p.Line(), u"针式打印机仿真参数 0/0");
  EXPECT_EQ(p.Position(), 750);
  p.StepStarted(7);
  p.PageRows(7, 8);
  for (int row = 0; row < 9; ++row) p.RowDone(7, row);  // never past the page's rows
  EXPECT_EQ(p.Line(), u"针式打印机纵向校正参数 8/8");
  EXPECT_EQ(p.Position(), 1000);
  EXPECT_FALSE(p.ended());
  p.Ended();
  EXPECT_TRUE(p.ended());
  EXPECT_EQ(p.Position(), velmo::kLoadProgressRange);
}

TEST(LoadProgress, RowsBeforeTheirCountAndStepsOutOfRange) {
  LoadProgress p;
  p.StepStarted(5);
  p.RowDone(5, 0);  // before the lists: nothing to count against
  p.PageRows(5, 4);
  EXPECT_EQ(p.Line(), u"针式打印机系统参数 0/4");
  p.PageRows(5, -3);
  EXPECT_EQ(p.Line(), u"针式打印机系统参数 0/0");
  p.StepStarted(42);
  EXPECT_EQ(p.Line(), u"针式打印机纵向校正参数");
  EXPECT_LE(p.Position(), 1000);
  p.StepStarted(-1);
  EXPECT_EQ(p.Position(), 0);
}
