#pragma once
// What the three parameter pages share: one build procedure that makes a row label and a
// value box for every parameter of the page's group, and the row operations that Save
// reads the rows through. The pages differ only in template and group. What a page shows
// is decided by the core's row plan; the page makes the windows.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/link_session.h"
#include "core/row_layout.h"
#include "core/row_plan.h"
#include "ui/controls.h"
#include "ui/dialog.h"

class ParamPage : public ui::Dialog {
 public:
  static constexpr int MAX_PARAM_ROWS = velmo::MAX_PARAM_ROWS;    // the most rows a page shows
  static constexpr int ROW_BOX_ID_BASE = velmo::ROW_BOX_ID_BASE;  // control ID of row 0's value box

  // The parameter page on dialog template `templateId`, showing the group the page table
  // gives that template. Its printer operations go through `link`'s port, on its tables.
  ParamPage(int templateId, velmo::LinkSession& link);
  // Deletes every row label and value box the page made, then the label font.
  ~ParamPage() override;

  // Selects the page's group on the printer, reads the group's two lists and builds the
  // rows. Called once, by the load sequence, after the limits and values were read; the
  // page window must exist. A page is built at most once: later calls do nothing. The
  // value texts it reads come out of the load's budget, which the three pages share.
  void BuildParamRows();
  // Rows built: 0 before the build, at most MAX_PARAM_ROWS.
  int RowCount() const { return m_rowCount; }
  // The parameter index shown in row i (0 <= i < RowCount()); 0 outside.
  uint8_t RowParamIndex(int i) const;
  // The selection of row i's value box, -1 when nothing is selected (and for a row
  // without a box).
  int32_t RowSelection(int i) const;
  // The font of the row labels; null before the build.
  HFONT LabelFont() const { return m_labelFont; }
  // The first row in view: the page's scroll position, 0 where the page starts.
  int ScrollRow() const { return m_scrollRow; }

  // The row whose value box `control` is, or -1.
  int RowOf(HWND control) const;
  // Tab goes down the rows' value boxes, then to the page's other controls (the test
  // print).
  std::vector<HWND> TabStops() const override;
  // PgUp (`down` false) or PgDn: with the focus on a closed value box of the page, the
  // focus moves by the rows of a page, and a page that scrolls shows the next or the
  // previous page of rows. True when the key was taken; an opened list keeps it.
  bool PageKey(bool down);

 protected:
  velmo::LinkSession& m_link;
  uint8_t m_group;
  std::unique_ptr<ui::Window> m_rowLabel[MAX_PARAM_ROWS];
  std::unique_ptr<ui::ComboBox> m_rowBox[MAX_PARAM_ROWS];
  uint8_t m_rowParam[MAX_PARAM_ROWS] = {};
  int m_rowCount = 0;

 private:
  void MakeLabel(int i, const velmo::ParamRow& row);
  void MakeValueBox(int i, const velmo::ParamRow& row);
  // Once every row exists: each row's label stands just before its value box in the
  // window order, where the system looks for the box's name.
  void PairLabelsWithBoxes();
  // Lets the opened list show the box's longest item.
  void WidenList(const ui::ComboBox& box, const velmo::ParamRow& row) const;

  // Rows that do not fit the page scroll: the page's own vertical scroll bar, shown only
  // then, the wheel, and a box that gets the focus out of view comes into view.
  void UpdateScroll();
  void ScrollToRow(int position);
  bool OnVScroll(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnMouseWheel(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnSize(WPARAM wParam, LPARAM lParam, LRESULT& result);
  // A value box's own messages, before the box sees them.
  static LRESULT CALLBACK ValueBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR page);

  HFONT m_labelFont = nullptr;  // one per page; it outlives every label that uses it
  bool m_built = false;
  velmo::RowLayout m_layout;    // the row geometry at the page's resolution
  velmo::RowScroll m_scroll;    // how the rows fit the page
  int m_scrollRow = 0;
  int m_scrollOffset = 0;       // pixels the rows stand above their place at position 0
  int m_wheelCarry = 0;         // a finer wheel's turn short of a whole row
  bool m_updatingScroll = false;

 protected:
  UI_DECLARE_MESSAGE_MAP()
};
