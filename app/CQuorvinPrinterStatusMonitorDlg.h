#pragma once
// The main window (template 102): a tab control with the status page and the three
// parameter pages, and the Save and Restore-defaults buttons. When it opens, the link
// session probes the printer and the window takes the load's steps, each shown by its page;
// USB printer arrivals and removals go to the session too.

#include <windows.h>

#include <vector>

#include "app/load_progress_window.h"
#include "core/link_session.h"
#include "core/page_table.h"
#include "core/save_plan.h"
#include "pages/CQuorvinePrinterStatus.h"
#include "pages/CQuorvinePrinterSystem.h"
#include "pages/QuorvinePrinterColAdj.h"
#include "pages/QuorvinePrinterSimultion.h"
#include "ui/controls.h"
#include "ui/dialog.h"

class CQuorvinPrinterStatusMonitorDlg : public ui::Dialog, private velmo::WriteWindow {
 public:
  // Every printer operation goes through `link`, which the pages share.
  explicit CQuorvinPrinterStatusMonitorDlg(velmo::LinkSession& link);
  // Frees the printer tables, then the pages go, then the tab control.
  ~CQuorvinPrinterStatusMonitorDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange() override;
  // The keys the dialog manager would get wrong or a closed value box would swallow: Tab
  // and Shift+Tab through the tabs, the shown page and the buttons; Ctrl+Tab, Ctrl+PgDn
  // and their reverses through the tabs; PgUp and PgDn on a parameter page; Enter in a
  // value box (nothing) and on a page's button (presses it).
  bool PreTranslateMessage(MSG& msg) override;

  // Button 1011: logs every row of the three parameter pages into the status page's
  // list 1004 and, when a row changed, has the link session write the whole value table
  // and do what follows (LinkSession::Save).
  void OnBnClickedSave();
  // Button 1012: after the user's Yes, has the link session tell the printer to return to
  // its factory values (LinkSession::RestoreDefaults).
  void OnBnClickedRestoreDefaults();

  // Page k in tab order, as the page table has them: the status page, then the parameter
  // page of each group.
  ui::Dialog& Page(int k);

 private:
  // Does what the session's transition for an event says: ends the window, enables or
  // disables Save and Restore defaults, and takes the load's steps, each shown by its page
  // before the next is asked for.
  void TakeTransition(const velmo::LinkTransition& t);
  void RunLoad();
  // What the session's Save and Restore defaults do with the window once they have written.
  void EnableWriteButton() override;
  void RunOnAfterWrite() override;
  void EndAfterWrite() override;

  void FitPagesIntoTab();
  void ShowOnlyPage(int k);
  // Tab's round: the tab control, the shown page's controls, Save, Restore defaults.
  std::vector<HWND> FocusCycle();
  // The focus to the next (`step` 1) or previous (-1) control of the round.
  void MoveFocus(int step);
  // The next or previous tab, around the end; the focus on the tab control.
  void StepTab(int step);
  // The parameter page shown, or null.
  ParamPage* ShownParamPage();
  // The three parameter pages' rows, as Save takes them.
  velmo::SavePages SaveRows() const;

  bool OnSysCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnPaint(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnQueryDragIcon(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnDeviceChange(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnMouseWheel(WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnTcnSelchangeTab(NMHDR* header, LRESULT* result);

  velmo::LinkSession& m_link;  // LinkState, the port and the printer tables
  // Told how every load goes: paints between its transactions, shows its progress when long.
  velmo::LoadProgressDisplay m_loadProgress;
  HICON m_hIcon;
  HWND m_writeButton = nullptr;  // the button of the write under way, Save or Restore defaults
  ui::TabCtrl m_tab;
  CQuorvinePrinterStatus m_statusPage;
  CQuorvinePrinterSystem m_systemPage;
  QuorvinePrinterSimultion m_simulationPage;
  QuorvinePrinterColAdj m_colAdjPage;
  // The parameter pages by their group.
  ParamPage* const m_paramPages[velmo::kGroupCount];

 protected:
  UI_DECLARE_MESSAGE_MAP()
};
