/*
 * Computes where a parameter page's rows sit at a given DPI, how the page scrolls, and how wide
 * two kinds of value-box list must be. MulDivRounded is the one scaling step: RowLayout::Scale and
 * PageArea pass every 96-DPI constant through it. RowScroll keeps its own copy of a RowLayout. The
 * constructor fixes maxPosition_ by stepping forward with RowsInView, and every later position
 * query clamps into 0..maxPosition_. WheelPositionChange keeps the unused part of a notch in the
 * caller's carry, so the same int must be passed on every wheel event.
 */
#include "core/row_layout.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace velmo {

namespace {

// Digits of the magnitude of `value` in decimal.
int DecimalDigits(int64_t value) {
  // Zero counts as one digit, and the sign is not counted: -305 gives 3.
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  int digits = 1;
  while (magnitude >= 10) {
    magnitude /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

int MulDivRounded(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * b;
  const int64_t divisor = c;
  // Round the magnitude, halves away from zero, then give it its sign.
  const bool negative = (product < 0) != (divisor < 0);
  const uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
  const uint64_t d = divisor < 0 ? static_cast<uint64_t>(-divisor) : static_cast<uint64_t>(divisor);
  // Adding half the divisor rounds the result: 25*144/96 is 37.5, and (3600+48)/96 gives 38. Here
  // p stays below 2^62, so the sum cannot wrap.
  const uint64_t q = (p + d / 2) / d;
  // A negative result may reach INT_MAX+1 in magnitude, which is INT_MIN, so that case is let
  // through.
  if (q > static_cast<uint64_t>(INT_MAX) + (negative ? 1 : 0)) return -1;
  return negative ? static_cast<int>(-static_cast<int64_t>(q)) : static_cast<int>(q);
}

RowRect PageArea(int width, int height, int dpi) {
  const RowLayout scale(dpi);
  return {scale.Scale(1), scale.Scale(25), width - scale.Scale(10), height - scale.Scale(20)};
}

RowScroll::RowScroll(int rows, int clientHeight, const RowLayout& layout)
    : rows_(std::max(rows, 0)), clientHeight_(clientHeight), layout_(layout) {
  // Example at 96 DPI with 10 rows and a 200-pixel client area: RowTop(10) is 260, so the page
  // scrolls. RowsInView is 7 at positions 0 to 3, so the loop below stops with maxPosition_ at 3
  // and PageRows at 7.
  needed_ = rows_ > 0 && layout_.RowTop(rows_) > clientHeight_;
  if (!needed_) return;
  // The first position from which every remaining row is in view.
  while (maxPosition_ < rows_ - 1 && maxPosition_ + RowsInView(maxPosition_) < rows_) ++maxPosition_;
}

int RowScroll::Clamp(int position) const { return std::min(std::max(position, 0), maxPosition_); }

int RowScroll::Offset(int position) const {
  return layout_.RowTop(Clamp(position)) - layout_.RowTop(0);
}

int RowScroll::RowsInView(int position) const {
  const int first = Clamp(position);
  const int offset = Offset(first);
  int count = 0;
  while (first + count < rows_ && layout_.RowTop(first + count + 1) - offset <= clientHeight_) ++count;
  // A row taller than the client area gives count 0; it is raised to 1 so that paging still moves.
  return std::max(count, 1);
}

int RowScroll::Target(ScrollRequest request, int position, int thumb) const {
  const int from = Clamp(position);
  switch (request) {
    case ScrollRequest::LineUp: return Clamp(from - 1);
    case ScrollRequest::LineDown: return Clamp(from + 1);
    case ScrollRequest::PageUp: {
      // Back by as many rows as one page shows, so the old first row ends up last.
      int to = from;
      while (to > 0 && to - 1 + RowsInView(to - 1) > from) --to;
      // The loop walks back while the page starting at to-1 still shows the old row `from`. If
      // even one step back loses that row, the position moves back by one anyway. In the 10-row
      // example, PageUp from 3 reaches 0.
      return Clamp(to == from ? from - 1 : to);
    }
    case ScrollRequest::PageDown: return Clamp(from + RowsInView(from));
    case ScrollRequest::Top: return 0;
    case ScrollRequest::Bottom: return maxPosition_;
    case ScrollRequest::Thumb: return Clamp(thumb);
  }
  // This line is reached only for a request value outside the enumerators.
  return from;
}

int RowScroll::Showing(int row, int position) const {
  const int from = Clamp(position);
  if (row < 0 || row >= rows_) return from;
  if (row < from) return Clamp(row);
  int to = from;
  while (to < maxPosition_ && row >= to + RowsInView(to)) ++to;
  return to;
}

int WheelPositionChange(int delta, int rowsPerNotch, int& carry) {
  if (rowsPerNotch <= 0) {
    carry = 0;
    return 0;
  }
  // Rows are counted in 120ths, so that no partial notch is lost.
  const int64_t sum = int64_t{carry} + int64_t{delta} * std::min(rowsPerNotch, MAX_PARAM_ROWS);
  // Division truncates toward zero, so carry keeps the sign of what is left over. At 3 rows per
  // notch, a delta of 30 leaves 90; the next 30 makes 180, which is one row with 60 left.
  const int64_t rows = sum / WHEEL_NOTCH;
  carry = static_cast<int>(std::clamp<int64_t>(sum - rows * WHEEL_NOTCH, -WHEEL_NOTCH, WHEEL_NOTCH));
  return static_cast<int>(-std::clamp<int64_t>(rows, -MAX_PARAM_ROWS, MAX_PARAM_ROWS));
}

int DroppedListWidth(int widestItem, int extras, int boxWidth, int screenWidth) {
  // The sum is taken in int64 so it cannot overflow, and negative widths count as 0.
  const int64_t wanted = std::max<int64_t>(int64_t{std::max(widestItem, 0)} + std::max(extras, 0), boxWidth);
  return static_cast<int>(std::min<int64_t>(wanted, std::max(screenWidth, 0)));
}

std::vector<std::u16string> WidestNumberCandidates(int32_t minimum, int32_t maximum) {
  std::vector<std::u16string> candidates;
  // Example for -50..300: each digit adds a string like "-00" and one like "000", 20 strings in
  // all.
  if (maximum < minimum) return candidates;
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
    // The longest negative number of the range is its minimum.
    if (minimum < 0) candidates.push_back(u"-" + std::u16string(DecimalDigits(minimum), digit));
    // The longest other number is the maximum.
    if (maximum >= 0) candidates.push_back(std::u16string(DecimalDigits(maximum), digit));
  }
  return candidates;
}

}  // namespace velmo
