#include "app/CQuorvinPrinterStatusMonitorDlg.h"

#include <dbt.h>
#include <windowsx.h>

#include "app/CAboutDlg.h"
#include "app/resource.h"
#include "pages/resource.h"
#include "core/row_layout.h"
#include "core/save_plan.h"
#include "core/texts.h"
#include "ui/app.h"
#include "ui/wide.h"

using ui::Wide;

namespace {

// The standard device-interface class of USB printers.
const GUID kUsbPrintInterface = {0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

// Status-page controls that stay hidden: the memory peek (address box, result, group box)
// and the status-word list.
const int kHiddenStatusControls[] = {IDC_PEEK_ADDRESS, IDC_PEEK_RESULT, IDC_PEEK_GROUP, IDC_STATUS_WORDS};

}  // namespace

CQuorvinPrinterStatusMonitorDlg::CQuorvinPrinterStatusMonitorDlg(velmo::LinkSession& link)
    : ui::Dialog(IDD_QUORVINPRINTERSTATUSMONITOR_DIALOG),
      m_link(link),
      m_hIcon(::LoadIconW(ui::ResourceModule(), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      m_statusPage(link),
      m_systemPage(link),
      m_simulationPage(link),
      m_colAdjPage(link),
      m_paramPages{&m_systemPage, &m_simulationPage, &m_colAdjPage} {}

CQuorvinPrinterStatusMonitorDlg::~CQuorvinPrinterStatusMonitorDlg() {
  m_link.SetObserver(nullptr);
  m_link.tables().FreeAll();
}

UI_BEGIN_MESSAGE_MAP(CQuorvinPrinterStatusMonitorDlg, ui::Dialog)
  UI_ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
  UI_ON_MESSAGE(WM_PAINT, OnPaint)
  UI_ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
  UI_ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTcnSelchangeTab)
  UI_ON_BN_CLICKED(IDC_BTN_SAVE, OnBnClickedSave)
  UI_ON_BN_CLICKED(IDC_BTN_RESTORE_DEFAULTS, OnBnClickedRestoreDefaults)
  UI_ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
  UI_ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
UI_END_MESSAGE_MAP()

void CQuorvinPrinterStatusMonitorDlg::DoDataExchange() { m_tab.Attach(GetDlgItem(IDC_TAB)); }

ui::Dialog& CQuorvinPrinterStatusMonitorDlg::Page(int k) {
  if (k == velmo::kStatusPage) return m_statusPage;
  return *m_paramPages[velmo::kPages[k].group];
}

BOOL CQuorvinPrinterStatusMonitorDlg::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  HWND hwnd = GetSafeHwnd();
  ui::SetMainWindow(hwnd);

  // The About item at the end of the system menu.
  if (HMENU systemMenu = ::GetSystemMenu(hwnd, FALSE)) {
    const std::wstring about = ui::LoadStringResource(IDS_ABOUTBOX);
    if (!about.empty()) {
      ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
    }
  }

  ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

  // USB printer arrivals and removals. Without the registration the program runs on
  // without notifications; the handle is never needed again.
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  static_assert(sizeof filter == 32, "the filter the system expects");
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = kUsbPrintInterface;
  ::RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);

  for (int k = 0; k < velmo::kPageCount; ++k) m_tab.InsertItem(k, Wide(velmo::kPages[k].tab));
  // The tabs are reached by Tab like the buttons, and come first: the dialog manager gives
  // them the focus when the window opens.
  ::SetWindowLongW(m_tab.hwnd(), GWL_STYLE, ::GetWindowLongW(m_tab.hwnd(), GWL_STYLE) | WS_TABSTOP);

  // The pages live inside the tab control, in tab order.
  for (int k = 0; k < velmo::kPageCount; ++k) Page(k).Create(m_tab.hwnd());
  FitPagesIntoTab();
  ShowOnlyPage(0);
  m_tab.SetCurSel(0);

  for (int id : kHiddenStatusControls) ::ShowWindow(m_statusPage.GetDlgItem(id), SW_HIDE);

  // The probe, then the load sequence; without a printer the window ends before the user
  // sees it, and the program with it. The window shows once the load has run; a long load
  // shows its progress meanwhile.
  m_link.SetObserver(&m_loadProgress);
  TakeTransition(m_link.StartUp());
  return TRUE;
}

void CQuorvinPrinterStatusMonitorDlg::FitPagesIntoTab() {
  // The area under the tabs, in the tab control's own coordinates, its margins at the
  // resolution of the page's window (the tab strip grows with it); the window cannot be
  // resized, so once is enough.
  const RECT client = m_tab.ClientRect();
  for (int k = 0; k < velmo::kPageCount; ++k) {
    HWND page = Page(k).GetSafeHwnd();
    const velmo::RowRect area = velmo::PageArea(client.right - client.left, client.bottom - client.top, ui::WindowDpi(page));
    ui::Window(page).Move(area.left, area.top, area.right - area.left, area.bottom - area.top, true);
  }
}

void CQuorvinPrinterStatusMonitorDlg::ShowOnlyPage(int k) {
  for (int i = 0; i < velmo::kPageCount; ++i) {
    ::ShowWindow(Page(i).GetSafeHwnd(), i == k ? SW_SHOWNORMAL : SW_HIDE);
  }
}

void CQuorvinPrinterStatusMonitorDlg::TakeTransition(const velmo::LinkTransition& t) {
  // Without a printer at start-up the window ends before the user sees it.
  if (t.endWindow) OnOK();
  if (t.buttons != velmo::ButtonChange::kKeep) {
    const BOOL enable = t.buttons == velmo::ButtonChange::kEnable ? TRUE : FALSE;
    ::EnableWindow(GetDlgItem(IDC_BTN_SAVE), enable);
    ::EnableWindow(GetDlgItem(IDC_BTN_RESTORE_DEFAULTS), enable);
  }
  if (t.load) RunLoad();
}

void CQuorvinPrinterStatusMonitorDlg::RunLoad() {
  while (const std::optional<velmo::LoadStep> step = m_link.NextLoadStep()) {
    const int group = velmo::PageGroup(*step);
    if (group >= 0) {
      m_paramPages[group]->BuildParamRows();
    } else if (*step == velmo::LoadStep::kFirmware) {
      m_statusPage.ShowFirmwareVersion();
    } else if (*step == velmo::LoadStep::kStatus) {
      m_statusPage.OnBnClickedUpdateStatus();
    } else {
      m_link.ReadTable(*step);
    }
  }
  // The user stopped the load in its progress window: nothing was written, and the window
  // ends as it does without a printer.
  if (m_link.LoadStopped()) {
    OnOK();
    return;
  }
  // An arrival during the load: its probe now, and the buttons as the session's table has it.
  if (m_link.TakeKeptArrival()) TakeTransition(m_link.OnArrival());
}

void CQuorvinPrinterStatusMonitorDlg::OnTcnSelchangeTab(NMHDR*, LRESULT* result) {
  const int k = m_tab.GetCurSel();
  if (k >= 0 && k < velmo::kPageCount) ShowOnlyPage(k);
  // The focus goes to the tabs: a control of the page just hidden must not keep it. A
  // window without the focus (not the active one) is left as it is.
  HWND focus = ::GetFocus();
  if (focus && focus != m_tab.hwnd() && ::IsChild(GetSafeHwnd(), focus)) ui::FocusControl(m_tab.hwnd());
  *result = 0;
}

ParamPage* CQuorvinPrinterStatusMonitorDlg::ShownParamPage() {
  for (ParamPage* page : m_paramPages) {
    if (page && ::IsWindowVisible(page->GetSafeHwnd())) return page;
  }
  return nullptr;
}

std::vector<HWND> CQuorvinPrinterStatusMonitorDlg::FocusCycle() {
  std::vector<HWND> cycle;
  if (ui::CanFocus(m_tab.hwnd())) cycle.push_back(m_tab.hwnd());
  for (int k = 0; k < velmo::kPageCount; ++k) {
    if (!::IsWindowVisible(Page(k).GetSafeHwnd())) continue;
    for (HWND control : Page(k).TabStops()) cycle.push_back(control);
  }
  for (int id : {IDC_BTN_SAVE, IDC_BTN_RESTORE_DEFAULTS}) {
    if (ui::CanFocus(GetDlgItem(id))) cycle.push_back(GetDlgItem(id));
  }
  return cycle;
}

void CQuorvinPrinterStatusMonitorDlg::MoveFocus(int step) {
  const std::vector<HWND> cycle = FocusCycle();
  if (cycle.empty()) return;
  HWND focus = ::GetFocus();
  const int n = static_cast<int>(cycle.size());
  // The control with the focus, or the one that holds it (not the tab control, which holds
  // the pages).
  int at = -1;
  for (int i = 0; i < n && at < 0; ++i) {
    if (cycle[i] == focus) at = i;
  }
  for (int i = 1; i < n && at < 0; ++i) {
    if (::IsChild(cycle[i], focus)) at = i;
  }
  // Without a focus in the round, Tab starts at its beginning and Shift+Tab at its end.
  const int next = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
  if (at >= 0 && ui::ComboBox(cycle[at]).IsDropped()) ui::ComboBox(cycle[at]).Send(CB_SHOWDROPDOWN, FALSE);
  ui::FocusControl(cycle[next]);
}

void CQuorvinPrinterStatusMonitorDlg::StepTab(int step) {
  HWND focus = ::GetFocus();
  if (focus && ui::ComboBox(focus).IsDropped()) ui::ComboBox(focus).Send(CB_SHOWDROPDOWN, FALSE);
  const int k = m_tab.GetCurSel();
  const int next = ((k < 0 ? 0 : k) + step + velmo::kPageCount) % velmo::kPageCount;
  m_tab.SetCurSel(next);
  ShowOnlyPage(next);
  ui::FocusControl(m_tab.hwnd());
}

bool CQuorvinPrinterStatusMonitorDlg::PreTranslateMessage(MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
  const bool shift = ::GetKeyState(VK_SHIFT) < 0;
  HWND focus = ::GetFocus();
  switch (msg.wParam) {
    case VK_TAB:
      if (ctrl) {
        StepTab(shift ? -1 : 1);
      } else {
        MoveFocus(shift ? -1 : 1);
      }
      return true;
    case VK_PRIOR:
    case VK_NEXT: {
      const bool down = msg.wParam == VK_NEXT;
      if (ctrl) {
        StepTab(down ? 1 : -1);
        return true;
      }
      ParamPage* page = ShownParamPage();
      return page && page->PageKey(down);
    }
    case VK_RETURN: {
      if (!focus) return false;
      // A closed value box keeps its pick; an opened one closes on it by itself.
      ParamPage* page = ShownParamPage();
      if (page && page->RowOf(focus) >= 0) return !ui::ComboBox(focus).IsDropped();
      // A page's push button is pressed where it belongs: its own page hears of it.
      const LRESULT code = ::SendMessageW(focus, WM_GETDLGCODE, 0, 0);
      if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && ::GetParent(focus) != GetSafeHwnd()) {
        ::SendMessageW(::GetParent(focus), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), BN_CLICKED),
                       reinterpret_cast<LPARAM>(focus));
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

bool CQuorvinPrinterStatusMonitorDlg::OnDeviceChange(WPARAM wParam, LPARAM, LRESULT& result) {
  // The event's device data is not looked at: any arrival or removal counts.
  result = TRUE;
  if (wParam == DBT_DEVICEARRIVAL) {
    TakeTransition(m_link.OnArrival());
  } else if (wParam == DBT_DEVICEREMOVECOMPLETE) {
    TakeTransition(m_link.OnRemoval());
  }
  return true;
}

bool CQuorvinPrinterStatusMonitorDlg::OnMouseWheel(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The wheel goes to the window with the focus and, unused, up to us: with the focus on
  // the tabs or a button, a turn over the shown page is still meant for the page.
  const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  HWND under = ::WindowFromPoint(at);
  for (ParamPage* paramPage : m_paramPages) {
    HWND page = paramPage->GetSafeHwnd();
    if (page && ::IsWindowVisible(page) && (under == page || ::IsChild(page, under))) {
      result = ::SendMessageW(page, WM_MOUSEWHEEL, wParam, lParam);
      return true;
    }
  }
  return false;
}

bool CQuorvinPrinterStatusMonitorDlg::OnSysCommand(WPARAM wParam, LPARAM, LRESULT& result) {
  if ((wParam & 0xFFF0) != IDM_ABOUTBOX) return false;  // move, close and the rest
  CAboutDlg about;
  about.DoModal(GetSafeHwnd());
  result = 0;
  return true;
}

bool CQuorvinPrinterStatusMonitorDlg::OnPaint(WPARAM, LPARAM, LRESULT& result) {
  HWND hwnd = GetSafeHwnd();
  if (!::IsIconic(hwnd)) return false;
  // Minimised: the icon, centred in the client area.
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(hwnd, &paint);
  ::SendMessageW(hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  ::GetClientRect(hwnd, &client);
  const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, x, y, m_hIcon);
  ::EndPaint(hwnd, &paint);
  result = 0;
  return true;
}

bool CQuorvinPrinterStatusMonitorDlg::OnQueryDragIcon(WPARAM, LPARAM, LRESULT& result) {
  result = reinterpret_cast<LRESULT>(m_hIcon);
  return true;
}

velmo::SavePages CQuorvinPrinterStatusMonitorDlg::SaveRows() const {
  // Every row a page built, whatever its group's count byte said: a page built from a
  // negative count still shows rows, and the user's changes there must not be lost.
  velmo::SavePages rows;
  for (std::size_t g = 0; g < rows.size(); ++g) {
    const ParamPage& page = *m_paramPages[g];
    for (int i = 0; i < page.RowCount(); ++i) rows[g].push_back({page.RowParamIndex(i), page.RowSelection(i)});
  }
  return rows;
}

void CQuorvinPrinterStatusMonitorDlg::OnBnClickedSave() {
  HWND button = GetDlgItem(IDC_BTN_SAVE);
  ::EnableWindow(button, FALSE);

  const velmo::SavePlan plan = velmo::PlanSave(m_link.tables(), SaveRows());
  ::SetWindowTextW(m_statusPage.GetDlgItem(IDC_STATUS_WORDS), Wide(plan.log).c_str());
  if (!plan.changed) {
    ::EnableWindow(button, TRUE);
    // Disabled, the button lost the focus; the keyboard goes on from it.
    ui::FocusControl(button);
    return;
  }
  m_writeButton = button;
  m_link.Save(plan, *this);
}

void CQuorvinPrinterStatusMonitorDlg::OnBnClickedRestoreDefaults() {
  HWND button = GetDlgItem(IDC_BTN_RESTORE_DEFAULTS);
  ::EnableWindow(button, FALSE);

  const int answer = ::MessageBoxW(GetSafeHwnd(), Wide(velmo::texts::kRestoreConfirm).c_str(),
                                   Wide(velmo::texts::kRestoreCaption).c_str(), MB_YESNO);
  const velmo::RestorePlan plan = velmo::PlanRestore(m_link.tables());
  if (answer != IDYES || plan.nothingToDo) {
    ::EnableWindow(button, TRUE);
    ui::FocusControl(button);
    return;
  }
  m_writeButton = button;
  m_link.RestoreDefaults(plan, *this);
}

void CQuorvinPrinterStatusMonitorDlg::EnableWriteButton() { ::EnableWindow(m_writeButton, TRUE); }

void CQuorvinPrinterStatusMonitorDlg::RunOnAfterWrite() {
  ::EnableWindow(m_writeButton, TRUE);
  // Disabled, the button lost the focus; the keyboard goes on from it.
  ui::FocusControl(m_writeButton);
}

// The program ends; the next start reads what the printer now holds.
void CQuorvinPrinterStatusMonitorDlg::EndAfterWrite() { OnOK(); }
