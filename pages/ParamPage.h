#pragma once
// What the three parameter pages share: one build procedure that makes a row label and a
// value box for every parameter of the page's group, and the row operations that Save
// reads the rows through. The pages differ only in template and group.

#include <cstdint>
#include <memory>

#include "ui/controls.h"
#include "ui/dialog.h"

class ParamPage : public ui::Dialog {
 public:
  static constexpr int MAX_PARAM_ROWS = 30;        // the most rows a page shows
  static constexpr int ROW_BOX_ID_BASE = 0x1101;   // control ID of row 0's value box

  ParamPage(UINT templateId, uint8_t group);
  ~ParamPage() override;

  uint8_t Group() const { return m_group; }

  // Selects the page's group on the printer, reads the group's two lists and builds the
  // rows. Called once, by the load sequence, after the limits and values were read.
  void BuildParamRows();
  // Rows built: 0 before the build, at most MAX_PARAM_ROWS.
  int RowCount() const { return m_rowCount; }
  // The parameter index shown in row i (0 <= i < RowCount()).
  uint8_t RowParamIndex(int i) const { return m_rowParam[i]; }
  // The selection of row i's value box, -1 when nothing is selected.
  int32_t RowSelection(int i) const;

 protected:
  uint8_t m_group;
  std::unique_ptr<ui::Window> m_rowLabel[MAX_PARAM_ROWS];
  std::unique_ptr<ui::ComboBox> m_rowBox[MAX_PARAM_ROWS];
  uint8_t m_rowParam[MAX_PARAM_ROWS] = {};
  int m_rowCount = 0;
};
