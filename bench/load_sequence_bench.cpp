// The load sequence against the simulated printer, natively: the transactions it makes
// beside the number the exchange rules give, its time beside a floor (the same
// transactions of the same component replayed in a bare loop of load, open, call and
// release) as the median of alternating pairs with their spread, and the peak memory of
// the process.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/exchange_count.h"
#include "bench/replay.h"
#include "core/link_session.h"
#include "link/port.h"
#include "link/port_api.h"
#include "sim/profile.h"
#include "sim/sim_testing.h"

using namespace velmo;

namespace {

struct NullSink : MessageSink {
  void ShowMessage(const Message&) override {}
};

// Counts the component's loads: one per port transaction.
class CountingLoader : public PortLoader {
 public:
  explicit CountingLoader(std::unique_ptr<PortLoader> inner) : inner_(std::move(inner)) {}
  std::unique_ptr<PortLibrary> Load() override {
    ++loads;
    return inner_->Load();
  }
  uint64_t loads = 0;

 private:
  std::unique_ptr<PortLoader> inner_;
};

struct Case {
  std::string name;
  std::string profileFile;  // empty: the built-in default printer
};

std::unique_ptr<sim::SimFixture> MakeSim(const Case& c) {
  if (c.profileFile.empty()) return std::make_unique<sim::SimFixture>();
  return std::make_unique<sim::SimFixture>(sim::SimFixture::FromProfileFile(c.profileFile));
}

uint64_t Expected(const Case& c) { return bench::ExpectedLoadTransactions(c.profileFile); }

// What the program does from the probe to DATA_LOADED: the core's own load order, with
// the pages' steps taken without windows (the address box empty, so no memory peek).
void LoadSequence(PrinterPort& port, PrinterData& data) {
  NullSink sink;
  LinkSession session(port, data, sink);
  const LoadedPrinter pages = StartUpAndLoad(session);
  benchmark::DoNotOptimize(pages.rows);
}

// What one side of a pair runs once: a whole load, or its floor.
using Side = std::function<void()>;

double NowMs() {
  using Clock = std::chrono::steady_clock;
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The mean time of one run of `side`, run back to back for at least `minMs`.
double TimeOf(const Side& side, double minMs) {
  const double start = NowMs();
  uint64_t runs = 0;
  double elapsed = 0;
  do {
    side();
    ++runs;
    elapsed = NowMs() - start;
  } while (elapsed < minMs);
  return elapsed / static_cast<double>(runs);
}

struct Pairs {
  std::vector<double> ratios;  // program / floor, one per pair, sorted
  double loadMs = 0, floorMs = 0;  // the medians of the two sides
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program's load and its floor take turns, `count` pairs, the side that goes first
// changing from pair to pair: what else the machine does meanwhile then weighs on both
// sides of a pair alike, and one pair's ratio says how the two compare at that moment.
Pairs MeasurePairs(const Side& load, const Side& floor, int count, double minMs) {
  Pairs p;
  std::vector<double> loads, floors;
  load();
  floor();  // warm both up: the component's first load and the page cache
  for (int i = 0; i < count; ++i) {
    double l = 0, f = 0;
    if (i % 2 == 0) {
      l = TimeOf(load, minMs);
      f = TimeOf(floor, minMs);
    } else {
      f = TimeOf(floor, minMs);
      l = TimeOf(load, minMs);
    }
    loads.push_back(l);
    floors.push_back(f);
    p.ratios.push_back(l / f);
  }
  std::sort(p.ratios.begin(), p.ratios.end());
  p.loadMs = Median(loads);
  p.floorMs = Median(floors);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  // The simulator builds its whole printer afresh at every load of the component and frees
  // it at the end of the transaction. With glibc's default policy the heap's top is then
  // given back to the kernel and taken again at the next transaction whenever the program's
  // own texts lie below it (3.7 brk calls a transaction against 0.6 in the floor's bare
  // loop), and the largest printer's ratio swings between 1.4 and 1.8 by heap layout alone.
  // Both sides run with the heap grown and shrunk in 16 MiB steps, so that neither pays for
  // that.
  mallopt(M_TOP_PAD, 16 << 20);
  int pairs = 7;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--pairs=", 0) == 0) pairs = std::max(5, std::atoi(arg.c_str() + 8));
  }
  const Case cases[] = {
      {"default", ""},
      {"largest", sim::ProfilesDir() + "/largest.json"},
  };
  std::printf("native load sequence against the simulated printer (libVelmoDotPrinterUSBPort.so),\n"
              "program and floor in %d alternating pairs, each side run for at least 0.5 s\n", pairs);
  std::printf("%-8s %5s %13s %9s %12s %10s %7s %17s\n", "profile", "pairs", "transactions", "expected", "sequence ms",
              "floor ms", "ratio", "spread (min..max)");
  bool ok = true;
  for (const Case& c : cases) {
    auto sim = MakeSim(c);
    CountingLoader loader(MakeSystemPortLoader(VELMO_SIM_LIBRARY));
    PrinterPort port(loader);
    uint64_t made = 0;
    const Side load = [&] {
      PrinterData data;
      loader.loads = 0;
      LoadSequence(port, data);
      made = loader.loads;
      sim->ClearLog();
    };
    // The floor: the same transactions, recorded from one load and replayed in a bare loop
    // of load, open, call and release, with no program logic around them.
    const std::vector<bench::Transaction> transactions = bench::TransactionsFromLog([&] {
      PrinterData data;
      LoadSequence(port, data);
      return sim->Log();
    }());
    sim->ClearLog();
    const Side floor = [&] {
      bench::Replay(
          transactions, [] { return dlopen(VELMO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL); },
          [](void* lib, const char* name) { return dlsym(lib, name); }, [](void* lib) { dlclose(lib); });
      sim->ClearLog();
    };
    const Pairs p = MeasurePairs(load, floor, pairs, 500);
    const uint64_t expected = Expected(c);
    const double ratio = Median(p.ratios);
    std::printf("%-8s %5zu %13llu %9llu %12.2f %10.2f %7.3f %8.3f..%.3f\n", c.name.c_str(), p.ratios.size(),
                static_cast<unsigned long long>(made), static_cast<unsigned long long>(expected), p.loadMs,
                p.floorMs, ratio, p.ratios.front(), p.ratios.back());
    std::fflush(stdout);
    ok = ok && made == expected && transactions.size() == made && ratio <= 1.2;
  }

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory of the process: %ld KiB\n", usage.ru_maxrss);
  std::printf("%s\n", ok ? "within targets (transactions equal, median ratio <= 1.2)" : "OUTSIDE TARGETS");
  return ok ? 0 : 1;
}
