// Shows the program working with nobody at the keyboard: starts it, waits for its main
// window, selects each tab in turn and saves a picture of the window, then closes it.
//
//   velmo_screenshots PROGRAM.exe FOLDER
//
// Prints the path of each picture (FOLDER\tab0.bmp ... tab3.bmp). Exit code 0 when all
// four pictures were saved and the program ended; 1 otherwise (a message box of the
// program is reported with its text).
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::monitor::kMainCaption;
using velmo::monitor::kTab;

namespace {

void Report(const std::wstring& text) {
  // The console may not take Chinese text: UTF-8 bytes go out as they are.
  std::fputs(velmo::probe::Utf8(text).c_str(), stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    Report(L"usage: velmo_screenshots PROGRAM.exe FOLDER");
    return 2;
  }
  drv::Program program;
  if (!program.Start(argv[1])) {
    Report(L"cannot start " + std::wstring(argv[1]));
    return 1;
  }
  HWND main = drv::WaitTopWindow(program.pid(), kMainCaption);
  if (!main) {
    if (auto box = drv::WaitMessageBox(program.pid(), {}, 1000)) {
      Report(L"the program shows a message: " + box->text);
    } else {
      Report(L"the main window did not appear");
    }
    return 1;
  }
  HWND tab = drv::FindControl(main, kTab);
  int saved = 0;
  for (int k = 0; k < 4; ++k) {
    drv::SelectTab(tab, k);
    ::RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::Sleep(300);  // let the program finish painting before the picture is taken
    const std::wstring path = std::wstring(argv[2]) + L"\\tab" + std::to_wstring(k) + L".bmp";
    if (drv::SaveScreenshot(main, path)) {
      Report(path);
      ++saved;
    }
  }
  drv::PostClose(main);
  DWORD code = 0;
  const bool ended = program.WaitExit(drv::kWaitMs, &code);
  return saved == 4 && ended ? 0 : 1;
}
