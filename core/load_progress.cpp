/*
 * Turns the load's reports into a bar position and a caption line. StepStarted resets the row
 * count, and PageRows then RowDone fill in the page step under way. Reports for any other step are
 * ignored, and RowDone stops counting at the known row total.
 */
#include "core/load_progress.h"

#include <algorithm>

#include "core/page_table.h"
#include "printerdata/format.h"

namespace velmo {

void LoadProgress::StepStarted(int step) {
  step_ = std::clamp(step, 0, kSteps - 1);
  rows_ = -1;
  rowsDone_ = 0;
}

void LoadProgress::PageRows(int step, int rows) {
  if (step != step_) return;
  rows_ = std::max(rows, 0);
  rowsDone_ = 0;
}

void LoadProgress::RowDone(int step, int /*row*/) {
  if (step != step_ || rows_ < 0) return;
  rowsDone_ = std::min(rowsDone_ + 1, rows_);
}

void LoadProgress::Ended() { ended_ = true; }

int LoadProgress::Position() const {
  if (ended_) return kLoadProgressRange;
  const int stepStart = step_ * kLoadProgressRange / kSteps;
  if (step_ < kFirstPageStep || rows_ <= 0) return stepStart;
  // Each step takes an eighth of 1000. For example, step 6 with 12 of 30 rows gives 750 plus
  // 12000/240 = 50, so 800.
  return stepStart + rowsDone_ * kLoadProgressRange / (kSteps * rows_);
}

std::u16string LoadProgress::Line() const {
  if (step_ < kFirstPageStep) return kPages[kStatusPage].tab;
  std::u16string line = ParamPageEntry(step_ - kFirstPageStep).tab;
  if (rows_ >= 0) line += u" " + Decimal(rowsDone_) + u"/" + Decimal(rows_);
  return line;
}

}  // namespace velmo
