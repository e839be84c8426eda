#pragma once
// VelmoPrinterConfig's commands, run against the port component through the core's
// transactions, portable: the system's parts it needs come in through the interfaces
// below (the Windows program gives its console, its files, the monitor's marker and the
// ANSI code page; the native tests give recorders).

#include <cstdint>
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
  // A folder for new files: made when it does not exist (its parent must), taken when it
  // exists and is empty. False with the reason.
  virtual bool TakeFolder(const std::u16string& path, std::u16string& why) = 0;
};

// Who else works on the printer when the tool takes its marker.
enum class PrinterHolder { kNobody, kMonitor, kAnotherTool };

// What report says of the system beside the printer (environment.json).
struct ComponentFile {
  std::u16string path;  // the full path the tool loads it from; empty when there is none
  std::u16string why;   // why there is none, or why the file could not be read; empty: read
  std::u16string fileVersion;  // "1.2.3.4"; empty without a version resource
  uint16_t machine = 0;        // its PE machine; 0: no image of a DLL
  uint64_t size = 0;
  std::string sha256;          // lower-case hex
  bool recorder = false;       // it exports the recorder's marker
};
struct SystemFacts {
  std::u16string windowsVersion;  // "10.0.19045", as the system is, whatever the manifest
  int windowsBits = 0;            // 0: not known
  bool wow64 = false;             // the tool runs as a 32-bit program on 64-bit Windows
  ComponentFile component;
};

struct ToolSystem {
  PortLoader& loader;                    // the port component, loaded by bare name
  Console& console;
  FileStore& files;
  // Takes the tool's machine-wide marker, held until the process ends, then looks for a
  // running monitor's marker: who else, if anyone, works on the printer.
  std::function<PrinterHolder()> takePrinter;
  int codePage = 0;                      // the ANSI code page printer texts are read in
  std::function<SystemFacts()> facts;    // for report; none: nothing known
};

// The facts as the Windows program finds them (environment_win32.cpp).
SystemFacts FindSystemFacts();

// Runs the command line (the arguments after the program's name); the exit code.
int RunTool(const std::vector<std::u16string>& args, ToolSystem& system);

}  // namespace velmo::config
