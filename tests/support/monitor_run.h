#pragma once
// Starting and ending the monitor in the whole-program tests: the program file beside the
// test, and the end a user brings about by closing its window.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"

namespace velmo::monitor {

inline std::wstring ProgramPath() { return driver::ExeFolder() + L"\\" + kProgramFile; }

// Closes the main window; the program must end, with exit code 0.
inline void CloseAndExpectEnd(driver::Program& program, HWND main) {
  driver::PostClose(main);
  DWORD code = 1;
  EXPECT_TRUE(program.WaitExit(driver::kWaitMs, &code));
  EXPECT_EQ(code, 0u);
}

}  // namespace velmo::monitor
