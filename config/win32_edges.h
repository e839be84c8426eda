#pragma once
// The Windows program's parts of the system (Windows builds only).

#include <windows.h>

#include "config/tool.h"

namespace velmo::config {

// The standard output and error: WriteConsoleW on a console, UTF-8 bytes when redirected
// to a file or a pipe.
class Win32Console : public Console {
 public:
  void Out(const std::u16string& text) override { Write(STD_OUTPUT_HANDLE, text); }
  void Err(const std::u16string& text) override { Write(STD_ERROR_HANDLE, text); }

 private:
  static void Write(DWORD which, const std::u16string& text);
};

class Win32Files : public FileStore {
 public:
  bool Read(const std::u16string& path, std::string& bytes, std::u16string& why) override;
  bool Write(const std::u16string& path, const std::string& bytes, std::u16string& why) override;
  bool CanWrite(const std::u16string& path, std::u16string& why) override;
};

// Takes the tool's marker (kept until the process ends) and looks for the monitor's.
PrinterHolder TakePrinter();

}  // namespace velmo::config
