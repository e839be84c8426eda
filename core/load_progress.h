#pragma once
// What the progress window of a long load shows: a bar over the load's eight steps (the
// EDS image, the limits, the values, the firmware version, the status, the three pages),
// each page's step divided by its rows, and one line saying what is being read: the status
// ("打印机状态") until the pages, then the page's tab name with its rows done and its rows
// ("针式打印机系统参数 12/30"). It is told how the load goes and decides nothing about it.

#include <cstdint>
#include <string>

#include "core/link_session.h"

namespace velmo {

// The window shows once the load has run for longer than this.
inline constexpr uint32_t kLoadProgressDelayMs = 1000;
// The bar's range: thousandths of the whole load.
inline constexpr int kLoadProgressRange = 1000;

class LoadProgress {
 public:
  static constexpr int kSteps = kLoadStepCount;
  static constexpr int kFirstPageStep = static_cast<int>(LoadStep::kFirstPage);

  // Step `step` (0 to 7, in the load's order) begins.
  void StepStarted(int step);
  // The page step `step` knows its rows (0 to 30).
  void PageRows(int step, int rows);
  // A row of the page step `step` has its items.
  void RowDone(int step, int row);
  void Ended();

  // The bar's position, 0 to kLoadProgressRange: every finished step counts an eighth, the
  // page step under way the share of its rows done.
  int Position() const;
  // The line under the caption.
  std::u16string Line() const;
  bool ended() const { return ended_; }

 private:
  int step_ = 0;
  int rows_ = -1;  // -1: not known yet
  int rowsDone_ = 0;
  bool ended_ = false;
};

}  // namespace velmo
