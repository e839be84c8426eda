/*
 * Keeps the main window's handle in a file-local variable and derives the program's name from its
 * executable path; AppMessageBox joins the two.
 */
#include "ui/app.h"

#include <iterator>


namespace ui {

namespace {
HWND g_mainWindow = nullptr;
}  // namespace

std::wstring AppName() {
  wchar_t path[MAX_PATH * 2] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  // For example "C:\apps\velmo.exe" loses the folder and then ".exe" to give "velmo"; dot > 0
  // leaves a name like ".cfg" whole.
  std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name;
}

void SetMainWindow(HWND hwnd) { g_mainWindow = hwnd; }

// A destroyed main window reads as null, so later boxes have no owner.
HWND MainWindow() { return g_mainWindow && ::IsWindow(g_mainWindow) ? g_mainWindow : nullptr; }

int AppMessageBox(const std::wstring& text, UINT type) {
  return ::MessageBoxW(MainWindow(), text.c_str(), AppName().c_str(), type);
}

}  // namespace ui
