#pragma once
// Where a parameter page's rows stand on the display: the row geometry scaled to the
// display's resolution, whether the rows fit the page or the page scrolls (by whole rows),
// and how wide a value box's opened list must be for its longest item. The page's dialog
// asks these and only carries them out.

#include <cstdint>
#include <string>
#include <vector>

#include "core/row_plan.h"

namespace velmo {

// The resolution the row geometry is given for; at it every value is the unscaled one.
inline constexpr int BASE_DPI = 96;

// a * b / c rounded to the nearest integer, halves away from zero, as the system's MulDiv
// does; -1 when c is 0 or the result does not fit an int.
int MulDivRounded(int a, int b, int c);

// The row geometry at one resolution. Every pixel constant of the rows goes through
// MulDiv(v, dpi, 96) on its own: each coordinate of a rectangle (so row i's top is the
// scaled 10 + 25 i, not a scaled step added up), the box's height after the resize, the
// item height and the label font's height.
class RowLayout {
 public:
  explicit RowLayout(int dpi = BASE_DPI) : dpi_(dpi > 0 ? dpi : BASE_DPI) {}
  int Dpi() const { return dpi_; }
  int Scale(int pixels) const { return MulDivRounded(pixels, dpi_, BASE_DPI); }

  RowRect Label(int row) const { return ScaleRect(RowLabelRect(row)); }
  RowRect Box(int row) const { return ScaleRect(RowBoxRect(row)); }
  int BoxResizedHeight() const { return Scale(ROW_BOX_RESIZED_HEIGHT); }
  int ItemHeight() const { return Scale(ROW_ITEM_HEIGHT); }
  int LabelFontHeight() const { return Scale(ROW_LABEL_FONT_HEIGHT); }
  // The top of row `row` at scroll position 0; RowTop(n) is where the band of n rows
  // ends, one row step below the last row's top.
  int RowTop(int row) const { return Scale(RowLabelRect(row).top); }

 private:
  RowRect ScaleRect(const RowRect& r) const { return {Scale(r.left), Scale(r.top), Scale(r.right), Scale(r.bottom)}; }
  int dpi_;
};

// The page area inside the tab control: its client rectangle (width x height pixels, from
// 0,0) less a margin on each side, so that the pages leave the tab strip above them and the
// control's border around them uncovered. The margins are 96-DPI pixels (left 1, top 25,
// right 10, bottom 20), each scaled on its own to `dpi` as the rows are; at 96 DPI the
// area is x 1, y 25, width - 11, height - 45.
RowRect PageArea(int width, int height, int dpi);

// What a scroll bar asks for.
enum class ScrollRequest { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };

// How `rows` rows show in a page whose client area is `clientHeight` pixels tall. The rows
// fit when their band, from the top margin to one row step below the last row's top, is
// no taller than the client area; otherwise the page scrolls. A scroll position counts
// whole rows: at position k, row k stands where row 0 stands at position 0, and every row
// has moved up by Offset(k). Position 0 is where the page starts.
class RowScroll {
 public:
  RowScroll() = default;
  RowScroll(int rows, int clientHeight, const RowLayout& layout);

  // The rows do not fit: the page shows a vertical scroll bar.
  bool Needed() const { return needed_; }
  int Rows() const { return rows_; }
  // The last position: from it on, the last row is in view.
  int MaxPosition() const { return maxPosition_; }
  // The rows in view at the last position; as the scroll bar's page, it makes the bar's
  // last position MaxPosition().
  int PageRows() const { return rows_ - maxPosition_; }
  int Clamp(int position) const;
  // Pixels that every row has moved up at `position`.
  int Offset(int position) const;
  // Whole rows in view from `position` down, at least 1 (a row taller than the page
  // still counts as the one in view).
  int RowsInView(int position) const;
  // Where a scroll bar request leads from `position`; `thumb` is where the user dragged
  // the bar's thumb to (ScrollRequest::Thumb only).
  int Target(ScrollRequest request, int position, int thumb = 0) const;
  // The position nearest to `position` at which `row` is wholly in view.
  int Showing(int row, int position) const;

 private:
  int rows_ = 0;
  int clientHeight_ = 0;
  RowLayout layout_;
  bool needed_ = false;
  int maxPosition_ = 0;
};

// The wheel moves the page by whole rows: `rowsPerNotch` rows for each notch of 120, and a
// finer wheel's partial notches add up in `carry` until they make a whole row. Answers
// the change of the scroll position (a turn away from the user, a positive delta, scrolls
// up: the position falls).
inline constexpr int WHEEL_NOTCH = 120;
int WheelPositionChange(int delta, int rowsPerNotch, int& carry);

// The width of a value box's opened list: at least the widest item plus what the list
// itself takes beside the text (`extras`: borders, margins, its scroll bar), never below
// the box's own width and never above the screen's.
int DroppedListWidth(int widestItem, int extras, int boxWidth, int screenWidth);
// A plain-number row lists every number from minimum to maximum; rather than measure them
// all, measure these: for each digit, the longest negative number of the range and the
// longest other one, written with that digit only. The widest of them is at least as wide
// as any number of the range, whichever digit the font draws widest. Empty for an empty
// range.
std::vector<std::u16string> WidestNumberCandidates(int32_t minimum, int32_t maximum);

}  // namespace velmo
