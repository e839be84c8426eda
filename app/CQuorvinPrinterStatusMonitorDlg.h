#pragma once
// The main window (template 102): a tab control with the status page and the three
// parameter pages, and the Save and Restore-defaults buttons. It probes the printer when
// it opens, runs the load sequence when the printer answers, and follows USB printer
// arrivals and removals.

#include <windows.h>

#include "app/save_plan.h"
#include "pages/CQuorvinePrinterStatus.h"
#include "pages/CQuorvinePrinterSystem.h"
#include "pages/QuorvinePrinterColAdj.h"
#include "pages/QuorvinePrinterSimultion.h"
#include "ui/controls.h"
#include "ui/dialog.h"

class CQuorvinPrinterStatusMonitorDlg : public ui::Dialog {
 public:
  static constexpr int kPageCount = 4;

  CQuorvinPrinterStatusMonitorDlg();
  // Frees the printer tables, then the pages go, then the tab control.
  ~CQuorvinPrinterStatusMonitorDlg() override;

  BOOL OnInitDialog() override;
  void DoDataExchange() override;

  // The load sequence: reads the printer's tables, fills the status page and builds the
  // three parameter pages, only while LinkState is exactly LINK_PRESENT. Always 0.
  int LoadPrinterData();

  // Button 1011: logs every row of the three parameter pages into the status page's
  // list 1004 and, when a row changed, writes the whole value table to the printer. A
  // write that went out is announced and ends the program; one that did not is reported
  // and leaves the tables and the pages as they were.
  void OnBnClickedSave();
  // Button 1012: after the user's Yes, tells the printer to return to its factory
  // values; announced and ending the program like Save.
  void OnBnClickedRestoreDefaults();

  CQuorvinePrinterStatus& StatusPage() { return m_statusPage; }
  CQuorvinePrinterSystem& SystemPage() { return m_systemPage; }
  QuorvinePrinterSimultion& SimulationPage() { return m_simulationPage; }
  QuorvinePrinterColAdj& ColAdjPage() { return m_colAdjPage; }
  // Page k in tab order: status, system, emulation, vertical correction.
  ui::Dialog& Page(int k);

 private:
  // The load steps after the link check, with arrivals ignored while they run.
  void RunLoadSteps();
  void FitPagesIntoTab();
  void ShowOnlyPage(int k);
  // The three parameter pages' rows, as Save takes them.
  velmo::SavePages SaveRows() const;

  bool OnSysCommand(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnPaint(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnQueryDragIcon(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnDeviceChange(WPARAM wParam, LPARAM lParam, LRESULT& result);
  bool OnMouseWheel(WPARAM wParam, LPARAM lParam, LRESULT& result);
  void OnTcnSelchangeTab(NMHDR* header, LRESULT* result);

  HICON m_hIcon;
  ui::TabCtrl m_tab;
  CQuorvinePrinterStatus m_statusPage;
  CQuorvinePrinterSystem m_systemPage;
  QuorvinePrinterSimultion m_simulationPage;
  QuorvinePrinterColAdj m_colAdjPage;
  // True while the load steps run. They can wait in a message box, whose message loop
  // would otherwise let a device arrival start them a second time, nested in the first.
  bool m_loading = false;

 protected:
  UI_DECLARE_MESSAGE_MAP()
};
