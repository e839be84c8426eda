// The UI floor of a load under wine: a bare Win32 program that makes what the monitor's
// window shows once its load has run, and talks to no printer. It creates the main window
// from the same template, its four tabs and the four pages from the same templates, and
// on them the same texts, row labels and value boxes with the same items (from a layout
// file the benchmark read off the running monitor), with the same system calls the
// monitor makes (bench/ui_build.h); then it shows the window and waits to be closed.
// Usage: velmo_bench_ui_floor <layout file>
#include <windows.h>

#include "bench/ui_build.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::vector<velmo::bench::ControlLayout> layout = velmo::bench::ReadLayoutFile(argv[1]);
  velmo::bench::MonitorLikeWindow::Run([&](velmo::bench::MonitorLikeWindow& window) {
    for (const velmo::bench::ControlLayout& c : layout) window.Make(c);
  });
  return 0;
}
