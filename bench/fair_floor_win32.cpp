// The fair floor of a load under wine: one bare Win32 process that makes the program's
// transactions and its windows, interleaved as the program makes them. Inside the main
// window's start, as the program's load runs there, it replays the recorded load one
// transaction at a time (load the component, open, call, release, each transaction
// afresh) and after each makes what the program makes after it: the firmware caption after
// the firmware's transaction, the status texts after the status words', and each page's row
// labels, then its value boxes with their items, after the page's last transaction. The
// windows, pages and controls are those of the UI floor (bench/ui_build.h), from the same
// templates and the same layout file; no code of the program is shared. Then it shows the
// window and waits to be closed.
// Usage: velmo_bench_fair_floor <transactions file> <layout file>
#include <windows.h>

#include <algorithm>
#include <climits>

#include "bench/replay_win32.h"
#include "bench/ui_build.h"

using velmo::bench::ControlLayout;

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::vector<velmo::bench::Transaction> transactions = velmo::bench::ReadTransactionsFile(argv[1]);
  std::vector<ControlLayout> layout = velmo::bench::ReadLayoutFile(argv[2]);
  // In the order the program makes them: by the transaction they follow, and after one
  // transaction the texts, then all row labels, then the value boxes.
  std::stable_sort(layout.begin(), layout.end(), [](const ControlLayout& a, const ControlLayout& b) {
    return a.after != b.after ? a.after < b.after : a.kind < b.kind;
  });
  velmo::bench::MonitorLikeWindow::Run([&](velmo::bench::MonitorLikeWindow& window) {
    std::size_t next = 0;
    auto makeThrough = [&](int transaction) {
      for (; next < layout.size() && layout[next].after <= transaction; ++next) window.Make(layout[next]);
    };
    makeThrough(-1);
    for (std::size_t i = 0; i < transactions.size(); ++i) {
      velmo::bench::ReplayWin32(transactions[i]);
      makeThrough(static_cast<int>(i));
    }
    makeThrough(INT_MAX);
  });
  return 0;
}
