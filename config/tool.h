#pragma once
// VelmoPrinterConfig's commands, run against the port component through the core's
// transactions, portable: the system's parts it needs come in through the interfaces
// below (the Windows program gives its console, its files, the monitor's marker and the
// ANSI code page; the native tests give recorders).

#include <functional>
#include <string>
#include <vector>

#include "link/port_loader.h"

namespace velmo::config {

// Where the tool's texts go. Each text carries its own line ends (CRLF).
class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(const std::u16string& text) = 0;  // results: status, changes, documents
  virtual void Err(const std::u16string& text) = 0;  // everything else
};

// Whole-file access by the path the user gave.
class FileStore {
 public:
  virtual ~FileStore() = default;
  // False with the reason (a text for the user) when the file cannot be read.
  virtual bool Read(const std::u16string& path, std::string& bytes, std::u16string& why) = 0;
  // Replaces the file at once: a reader never sees half of it. False with the reason.
  virtual bool Write(const std::u16string& path, const std::string& bytes, std::u16string& why) = 0;
  // Whether Write could write there, asked before any work: its folder exists, and the file,
  // if it exists, is no folder and not read-only. False with the reason.
  virtual bool CanWrite(const std::u16string& path, std::u16string& why) = 0;
};

// Who else works on the printer when the tool takes its marker.
enum class PrinterHolder { kNobody, kMonitor, kAnotherTool };

struct ToolSystem {
  PortLoader& loader;                    // the port component, loaded by bare name
  Console& console;
  FileStore& files;
  // Takes the tool's machine-wide marker, held until the process ends, then looks for a
  // running monitor's marker: who else, if anyone, works on the printer.
  std::function<PrinterHolder()> takePrinter;
  int codePage = 0;                      // the ANSI code page printer texts are read in
};

// Runs the command line (the arguments after the program's name); the exit code.
int RunTool(const std::vector<std::u16string>& args, ToolSystem& system);

}  // namespace velmo::config
