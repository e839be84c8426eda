#include "pages/ParamPage.h"

#include <commctrl.h>

#include <algorithm>
#include <cassert>
#include <string>

#include "core/page_table.h"
#include "pages/resource.h"
#include "ui/wide.h"

using ui::Wide;

namespace {

RECT ToRect(const velmo::RowRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// The opened list's room beside its text: a margin on each side, at 96 DPI.
constexpr int kListTextMargins = 8;

}  // namespace

ParamPage::ParamPage(int templateId, velmo::LinkSession& link)
    : ui::Dialog(static_cast<UINT>(templateId)),
      m_link(link),
      m_group(static_cast<uint8_t>(velmo::PageOfTemplate(templateId).group)) {
  assert(velmo::PageOfTemplate(templateId).group >= 0 && "a parameter page's template");
}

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

UI_BEGIN_MESSAGE_MAP(ParamPage, ui::Dialog)
  UI_ON_MESSAGE(WM_VSCROLL, OnVScroll)
  UI_ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  UI_ON_MESSAGE(WM_SIZE, OnSize)
UI_END_MESSAGE_MAP()

void ParamPage::BuildParamRows() {
  if (m_built || !GetSafeHwnd()) return;
  m_built = true;

  // Every printer exchange of the build happens here, in the order the printer needs:
  // the page's group, its two lists, the labels, then each row's value texts. A load that
  // the user stopped meanwhile makes no row: the window ends at once.
  const std::optional<velmo::ParamRowPlan> read = m_link.ReadPageRows(m_group);
  if (!read) return;
  const velmo::ParamRowPlan& plan = *read;

  m_layout = velmo::RowLayout(ui::WindowDpi(GetSafeHwnd()));
  m_labelFont = ::CreateFontW(m_layout.LabelFontHeight(), 0, 0, 0, velmo::ROW_LABEL_FONT_WEIGHT, FALSE, FALSE,
                              FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              velmo::ROW_LABEL_FONT_PITCH_FAMILY,
                              reinterpret_cast<const wchar_t*>(velmo::ROW_LABEL_FONT_FACE));

  const int n = static_cast<int>(plan.rows.size());
  m_rowCount = n;
  for (int i = 0; i < n; ++i) m_rowParam[i] = plan.rows[i].param;
  // All labels exist before the first value box is made.
  for (int i = 0; i < n; ++i) MakeLabel(i, plan.rows[i]);
  for (int i = 0; i < n; ++i) MakeValueBox(i, plan.rows[i]);
  PairLabelsWithBoxes();
  UpdateScroll();
}

void ParamPage::PairLabelsWithBoxes() {
  // The labels were made first, all of them; now each moves to just after the box of the
  // row before. Their order among themselves stays, and so does every pixel: a label and
  // a box never overlap.
  HWND previous = nullptr;
  for (int i = 0; i < m_rowCount; ++i) {
    for (HWND hwnd : {m_rowLabel[i] ? m_rowLabel[i]->hwnd() : nullptr, m_rowBox[i] ? m_rowBox[i]->hwnd() : nullptr}) {
      if (!hwnd) continue;
      if (previous) {
        ::SetWindowPos(hwnd, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
      }
      previous = hwnd;
    }
  }
}

void ParamPage::MakeLabel(int i, const velmo::ParamRow& row) {
  // A control the system refuses leaves its slot empty; the build goes on.
  ui::Window label = ui::CreateChild(L"STATIC", Wide(row.label), WS_CHILD | WS_VISIBLE | SS_RIGHT,
                                     ToRect(m_layout.Label(i)), GetSafeHwnd(), velmo::ROW_LABEL_ID);
  if (!label) return;
  label.SetFont(m_labelFont, true);
  m_rowLabel[i] = std::make_unique<ui::Window>(label);
}

void ParamPage::MakeValueBox(int i, const velmo::ParamRow& row) {
  HWND page = GetSafeHwnd();
  ui::ComboBox box(ui::CreateChild(L"COMBOBOX", L"",
                                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS,
                                   ToRect(m_layout.Box(i)), page, ROW_BOX_ID_BASE + i)
                       .hwnd());
  if (!box) return;
  m_rowBox[i] = std::make_unique<ui::ComboBox>(box);

  // The page's own dialog font; a page without one passes none and the box keeps the
  // system font.
  box.SetFont(ui::Window(page).GetFont(), true);
  const RECT created = box.RectInParent();
  box.Move(created.left, created.top, created.right - created.left, m_layout.BoxResizedHeight(), true);
  box.SetItemHeight(velmo::ROW_ITEM_HEIGHT_WPARAM, m_layout.ItemHeight());

  // Each item goes in front, from the maximum down, so item k ends up standing for
  // minimum + k. The box repaints once, after the last item: a repaint and scroll-bar update
  // after each of thousands of items made one load take a minute under wine.
  box.SetRedraw(false);
  for (auto item = row.items.rbegin(); item != row.items.rend(); ++item) box.InsertString(0, Wide(*item));
  box.SetRedraw(true);
  box.SetCurSel(row.selection);
  // A row whose parameter the printer gave no limits or value for offers nothing to pick.
  if (!row.enabled) box.Enable(false);
  WidenList(box, row);
  // The wheel scrolls the page rather than change a closed box's pick, and a box that
  // gets the focus comes into view.
  ::SetWindowSubclass(box.hwnd(), &ParamPage::ValueBoxProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

void ParamPage::WidenList(const ui::ComboBox& box, const velmo::ParamRow& row) const {
  // A plain-number row is measured by its widest possible number, not item by item.
  const std::vector<std::u16string> numbers =
      row.plainNumbers ? velmo::WidestNumberCandidates(row.minimum, row.maximum) : std::vector<std::u16string>{};
  const std::vector<std::u16string>& texts = row.plainNumbers ? numbers : row.items;

  int widest = 0;
  if (HDC dc = ::GetDC(box.hwnd())) {
    HFONT font = box.GetFont();
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(SYSTEM_FONT));
    for (const std::u16string& text : texts) {
      SIZE size{};
      if (::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.c_str()), static_cast<int>(text.size()),
                                  &size)) {
        widest = std::max(widest, static_cast<int>(size.cx));
      }
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(box.hwnd(), dc);
  }
  // Beside the text the list has its border, its margins and, with more items than it
  // shows, its scroll bar.
  const int extras = 2 * ::GetSystemMetrics(SM_CXBORDER) + m_layout.Scale(kListTextMargins) +
                     ::GetSystemMetrics(SM_CXVSCROLL);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  if (::GetMonitorInfoW(::MonitorFromWindow(box.hwnd(), MONITOR_DEFAULTTONEAREST), &monitor)) {
    screenWidth = monitor.rcMonitor.right - monitor.rcMonitor.left;
  }
  const RECT rect = box.RectInParent();
  box.SetDroppedWidth(velmo::DroppedListWidth(widest, extras, rect.right - rect.left, screenWidth));
}

void ParamPage::UpdateScroll() {
  // Showing or hiding the bar resizes the client area, which brings us back here.
  if (m_updatingScroll) return;
  m_updatingScroll = true;
  HWND hwnd = GetSafeHwnd();
  const RECT client = ui::Window(hwnd).ClientRect();
  m_scroll = velmo::RowScroll(m_rowCount, client.bottom - client.top, m_layout);
  if (!m_scroll.Needed()) {
    ScrollToRow(0);
    if (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) ::ShowScrollBar(hwnd, SB_VERT, FALSE);
  } else {
    // The bar counts rows: its page is the rows in view at the last position, so that
    // its last position is the page's.
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = m_scroll.Rows() - 1;
    info.nPage = static_cast<UINT>(m_scroll.PageRows());
    info.nPos = m_scroll.Clamp(m_scrollRow);
    ::SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    ::ShowScrollBar(hwnd, SB_VERT, TRUE);
    ScrollToRow(info.nPos);
  }
  m_updatingScroll = false;
}

void ParamPage::ScrollToRow(int position) {
  const int to = m_scroll.Clamp(position);
  const int offset = m_scroll.Offset(to);
  if (to == m_scrollRow && offset == m_scrollOffset) return;
  HWND hwnd = GetSafeHwnd();
  // Every child of the page moves by the same whole number of pixels, so each row is
  // always exactly its position-0 rectangle moved up by the offset. The children are
  // moved one by one rather than scrolled with the page's pixels: a hidden page does not
  // scroll its pixels, and its children must move all the same.
  const int dy = m_scrollOffset - offset;
  m_scrollRow = to;
  m_scrollOffset = offset;
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    const RECT at = ui::Window(child).RectInParent();
    ::SetWindowPos(child, nullptr, at.left, at.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  if (m_scroll.Needed()) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = to;
    ::SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
  }
}

bool ParamPage::OnVScroll(WPARAM wParam, LPARAM, LRESULT& result) {
  result = 0;
  if (!m_scroll.Needed()) return true;
  velmo::ScrollRequest request;
  int thumb = 0;
  switch (LOWORD(wParam)) {
    case SB_LINEUP: request = velmo::ScrollRequest::LineUp; break;
    case SB_LINEDOWN: request = velmo::ScrollRequest::LineDown; break;
    case SB_PAGEUP: request = velmo::ScrollRequest::PageUp; break;
    case SB_PAGEDOWN: request = velmo::ScrollRequest::PageDown; break;
    case SB_TOP: request = velmo::ScrollRequest::Top; break;
    case SB_BOTTOM: request = velmo::ScrollRequest::Bottom; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The 32-bit track position rather than the message's 16 bits.
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      ::GetScrollInfo(GetSafeHwnd(), SB_VERT, &info);
      request = velmo::ScrollRequest::Thumb;
      thumb = info.nTrackPos;
      break;
    }
    default:
      return true;  // SB_ENDSCROLL
  }
  ScrollToRow(m_scroll.Target(request, m_scrollRow, thumb));
  return true;
}

bool ParamPage::OnMouseWheel(WPARAM wParam, LPARAM, LRESULT& result) {
  // The page takes every wheel turn that reaches it, scrolling or not: passed on, it
  // would come back from the main window.
  result = 0;
  if (!m_scroll.Needed()) return true;
  UINT lines = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int rowsPerNotch =
      lines == WHEEL_PAGESCROLL ? m_scroll.RowsInView(m_scrollRow) : static_cast<int>(std::min<UINT>(lines, MAX_PARAM_ROWS));
  ScrollToRow(m_scrollRow + velmo::WheelPositionChange(GET_WHEEL_DELTA_WPARAM(wParam), rowsPerNotch, m_wheelCarry));
  return true;
}

bool ParamPage::OnSize(WPARAM, LPARAM, LRESULT&) {
  if (m_built) UpdateScroll();
  return false;
}

LRESULT CALLBACK ParamPage::ValueBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR page) {
  switch (message) {
    case WM_MOUSEWHEEL:
      // A closed box would step its pick; the turn scrolls the page instead. An opened
      // list scrolls itself.
      if (!ui::ComboBox(box).IsDropped()) return ::SendMessageW(::GetParent(box), message, wParam, lParam);
      break;
    case WM_SETFOCUS: {
      const LRESULT result = ::DefSubclassProc(box, message, wParam, lParam);
      auto* self = reinterpret_cast<ParamPage*>(page);
      self->ScrollToRow(self->m_scroll.Showing(::GetDlgCtrlID(box) - ROW_BOX_ID_BASE, self->m_scrollRow));
      return result;
    }
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(box, &ParamPage::ValueBoxProc, id);
      break;
    default:
      break;
  }
  return ::DefSubclassProc(box, message, wParam, lParam);
}

int ParamPage::RowOf(HWND control) const {
  if (!control) return -1;
  for (int i = 0; i < m_rowCount; ++i) {
    if (m_rowBox[i] && m_rowBox[i]->hwnd() == control) return i;
  }
  return -1;
}

std::vector<HWND> ParamPage::TabStops() const {
  std::vector<HWND> stops;
  for (int i = 0; i < m_rowCount; ++i) {
    if (m_rowBox[i] && ui::CanFocus(m_rowBox[i]->hwnd())) stops.push_back(m_rowBox[i]->hwnd());
  }
  for (HWND control : ui::Dialog::TabStops()) {
    if (RowOf(control) < 0) stops.push_back(control);
  }
  return stops;
}

bool ParamPage::PageKey(bool down) {
  const int row = RowOf(::GetFocus());
  if (row >= 0 && ui::ComboBox(m_rowBox[row]->hwnd()).IsDropped()) return false;
  const int from = m_scrollRow;
  if (m_scroll.Needed()) {
    ScrollToRow(m_scroll.Target(down ? velmo::ScrollRequest::PageDown : velmo::ScrollRequest::PageUp, m_scrollRow));
  }
  if (row < 0) return m_scroll.Needed();
  // A page of rows: those in view, or all of them on a page that does not scroll. The
  // focus goes to the row that far on, or the nearest one before it that takes the focus.
  const int step = m_scroll.Needed() ? m_scroll.RowsInView(from) : m_rowCount;
  const int way = down ? 1 : -1;
  int target = std::clamp(row + way * step, 0, m_rowCount - 1);
  while (target != row && !(m_rowBox[target] && ui::CanFocus(m_rowBox[target]->hwnd()))) target -= way;
  if (target != row) ui::FocusControl(m_rowBox[target]->hwnd());
  return true;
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
