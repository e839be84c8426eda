#pragma once
// What the whole program shares about its windows: its name, its main window and the
// message boxes that carry that name.

#include <windows.h>

#include <string>

namespace ui {

// The executable's file name without folder and extension: the caption of every
// message box that has none of its own.
std::wstring AppName();

// The program's main window, once it exists (null before and after).
void SetMainWindow(HWND hwnd);
HWND MainWindow();

// A message box captioned with AppName(), owned by the main window when there is one.
int AppMessageBox(const std::wstring& text, UINT type = MB_OK);

}  // namespace ui
