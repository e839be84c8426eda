// VelmoPrinterConfig: the companion console tool of the Velmo printer (dump a printer's
// description and settings, apply settings from a file, show the status, restore the
// factory defaults). Its commands are in config/tool.cpp.
#include <windows.h>

#include <cwchar>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "config/cli.h"
#include "config/texts.h"
#include "config/tool.h"
#include "config/win32_edges.h"
#include "link/library_search.h"
#include "link/port_loader.h"

int wmain(int argc, wchar_t** argv) {
  // The port component by bare name, from the program's folder or the system's only, as
  // the monitor finds it; and no system error box, whatever fails to load.
  velmo::RestrictLibrarySearch();
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i], argv[i] + std::wcslen(argv[i]));

  velmo::config::Win32Console console;
  velmo::config::Win32Files files;
  try {
    std::unique_ptr<velmo::PortLoader> loader = velmo::MakeSystemPortLoader();
    velmo::config::ToolSystem system{*loader, console, files, velmo::config::TakePrinter,
                                     static_cast<int>(::GetACP())};
    return velmo::config::RunTool(args, system);
  } catch (const std::exception&) {
    // Out of memory, in practice: said on the error output, never in a box.
    console.Err(std::u16string(velmo::config::texts::kOutOfMemory) + u"\r\n");
    return velmo::config::kExitNoPrinter;
  }
}
