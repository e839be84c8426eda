#include "pages/ParamPage.h"

#include <string>

#include "printerdata/session.h"

namespace {

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

RECT ToRect(const velmo::RowRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

ParamPage::ParamPage(UINT templateId, uint8_t group) : ui::Dialog(templateId), m_group(group) {}

ParamPage::~ParamPage() {
  // While the page window lives, so do the rows it holds; once it is gone, they went
  // with it and their handles must not be touched again.
  const bool windowsLive = GetSafeHwnd() != nullptr;
  for (int i = 0; i < MAX_PARAM_ROWS; ++i) {
    if (m_rowLabel[i] && windowsLive && ::IsWindow(m_rowLabel[i]->hwnd())) m_rowLabel[i]->Destroy();
    if (m_rowBox[i] && windowsLive && ::IsWindow(m_rowBox[i]->hwnd())) m_rowBox[i]->Destroy();
    m_rowLabel[i].reset();
    m_rowBox[i].reset();
  }
  // Only now that no label is left to draw with it.
  if (m_labelFont) ::DeleteObject(m_labelFont);
  m_labelFont = nullptr;
}

void ParamPage::BuildParamRows(velmo::LoadBudget& budget) {
  if (m_built || !GetSafeHwnd()) return;
  m_built = true;

  // Every printer exchange of the build happens here, in the order the printer needs:
  // the group, its two lists, the labels, then each row's value texts.
  const velmo::ParamRowPlan plan = velmo::PlanParamRows(velmo::ThePort(), velmo::TheTables(), m_group, budget);

  m_labelFont = ::CreateFontW(velmo::ROW_LABEL_FONT_HEIGHT, 0, 0, 0, velmo::ROW_LABEL_FONT_WEIGHT, FALSE, FALSE,
                              FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              velmo::ROW_LABEL_FONT_PITCH_FAMILY,
                              reinterpret_cast<const wchar_t*>(velmo::ROW_LABEL_FONT_FACE));

  const int n = static_cast<int>(plan.rows.size());
  m_rowCount = n;
  for (int i = 0; i < n; ++i) m_rowParam[i] = plan.rows[i].param;
  // All labels exist before the first value box is made.
  for (int i = 0; i < n; ++i) MakeLabel(i, plan.rows[i]);
  for (int i = 0; i < n; ++i) MakeValueBox(i, plan.rows[i]);
}

void ParamPage::MakeLabel(int i, const velmo::ParamRow& row) {
  // A control the system refuses leaves its slot empty; the build goes on.
  ui::Window label = ui::CreateChild(L"STATIC", Wide(row.label), WS_CHILD | WS_VISIBLE | SS_RIGHT,
                                     ToRect(velmo::RowLabelRect(i)), GetSafeHwnd(), velmo::ROW_LABEL_ID);
  if (!label) return;
  label.SetFont(m_labelFont, true);
  m_rowLabel[i] = std::make_unique<ui::Window>(label);
}

void ParamPage::MakeValueBox(int i, const velmo::ParamRow& row) {
  HWND page = GetSafeHwnd();
  ui::ComboBox box(ui::CreateChild(L"COMBOBOX", L"",
                                   WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                   ToRect(velmo::RowBoxRect(i)), page, ROW_BOX_ID_BASE + i)
                       .hwnd());
  if (!box) return;
  m_rowBox[i] = std::make_unique<ui::ComboBox>(box);

  // The page's own dialog font; a page without one passes none and the box keeps the
  // system font.
  box.SetFont(ui::Window(page).GetFont(), true);
  const RECT created = box.RectInParent();
  box.Move(created.left, created.top, created.right - created.left, velmo::ROW_BOX_RESIZED_HEIGHT, true);
  box.SetItemHeight(velmo::ROW_ITEM_HEIGHT_WPARAM, velmo::ROW_ITEM_HEIGHT);

  // Each item goes in front, from the maximum down, so item k ends up standing for
  // minimum + k.
  for (auto item = row.items.rbegin(); item != row.items.rend(); ++item) box.InsertString(0, Wide(*item));
  box.SetCurSel(row.selection);
  // A row whose parameter the printer gave no limits or value for offers nothing to pick.
  if (!row.enabled) box.Enable(false);
}

uint8_t ParamPage::RowParamIndex(int i) const {
  return i >= 0 && i < m_rowCount ? m_rowParam[i] : 0;
}

int32_t ParamPage::RowSelection(int i) const {
  if (i < 0 || i >= m_rowCount) return -1;
  HWND box = GetDlgItem(ROW_BOX_ID_BASE + i);
  if (!box) return -1;
  return static_cast<int32_t>(::SendMessageW(box, CB_GETCURSEL, 0, 0));
}
