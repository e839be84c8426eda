#pragma once
// The load sequence without windows: the steps that the program's pages take, taken by the
// same portable decisions, with what the pages would show kept as data. The benchmark and
// the fuzz target load a printer through it, as can any tool that reads a printer: the
// same exchanges, in the same order, as the program's own load.
//
//   LinkSession session(port, tables, sink);
//   LoadedPages pages(session);
//   session.StartUp(pages);   // the probe, then the whole load sequence
//   ... pages.firmware, pages.status, pages.rows[g] ...

#include <array>
#include <optional>
#include <string>

#include "core/link_session.h"
#include "core/row_plan.h"
#include "core/status_view.h"

namespace velmo {

class LoadedPages : public LinkWindows, private StatusDisplay {
 public:
  // `peekAddress`: what the status page's address box (1016) holds; empty: no memory peek.
  explicit LoadedPages(LinkSession& session, std::u16string peekAddress = {})
      : session_(session), peekAddress_(std::move(peekAddress)) {}

  // What the status page would show.
  FirmwareResult firmware;                   // the firmware version's read: its code and caption
  std::u16string printMode;                  // box 1020
  std::optional<std::u16string> memoryWord;  // box 1018, when a word came back
  StatusTexts status;                        // the other boxes
  // The rows of the system, emulation and vertical-correction pages.
  std::array<ParamRowPlan, kGroupCount> rows;
  // Save and Restore defaults, as the device changes left them (enabled at the start).
  bool writeButtonsEnabled = true;
  // The start-up probe found no printer: the main window would have ended.
  bool ended = false;

  void ShowFirmwareVersion() override;
  void UpdateStatus() override;
  void BuildParamRows(int group, LoadBudget& budget, RowProgress& progress) override;
  void EnableWriteButtons(bool enable) override { writeButtonsEnabled = enable; }
  void EndForNoPrinter() override { ended = true; }

 private:
  void ShowPrintMode(const std::u16string& text) override { printMode = text; }
  void ShowMemoryWord(const std::u16string& text) override { memoryWord = text; }
  void ShowStatus(const StatusTexts& texts) override { status = texts; }

  LinkSession& session_;
  std::u16string peekAddress_;
};

}  // namespace velmo
