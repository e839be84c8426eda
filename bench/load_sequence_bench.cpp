// The load sequence against the simulated printer, natively: the transactions it makes
// beside the number the exchange rules give, its time beside a floor (the same
// transactions of the same component replayed in a bare loop of load, open, call and
// release), and the peak memory of the process.

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/exchange_count.h"
#include "bench/replay.h"
#include "core/link_session.h"
#include "core/loaded_pages.h"
#include "link/port.h"
#include "link/port_api.h"
#include "sim/profile.h"
#include "sim/sim_testing.h"

using namespace velmo;

namespace {

struct NullSink : MessageSink {
  void ShowMessage(const std::u16string&) override {}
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
  LinkSession session(port, data);
  LoadedPages pages(session);
  session.StartUp(pages);
  benchmark::DoNotOptimize(pages.rows);
}

std::map<std::string, uint64_t> g_transactions;

void BM_LoadSequence(benchmark::State& state, Case c) {
  auto sim = MakeSim(c);
  NullSink sink;
  CountingLoader loader(MakeSystemPortLoader(VELMO_SIM_LIBRARY));
  PrinterPort port(loader, sink);
  for (auto _ : state) {
    PrinterData data;
    loader.loads = 0;
    LoadSequence(port, data);
    sim->ClearLog();
  }
  g_transactions[c.name] = loader.loads;
  state.counters["transactions"] = static_cast<double>(loader.loads);
  state.counters["expected"] = static_cast<double>(Expected(c));
}

// The floor: the same transactions, recorded from one load and replayed in a bare loop of
// load, open, call and release, with no program logic around them.
void BM_Floor(benchmark::State& state, Case c) {
  auto sim = MakeSim(c);
  std::vector<bench::Transaction> transactions;
  {
    NullSink sink;
    auto loader = MakeSystemPortLoader(VELMO_SIM_LIBRARY);
    PrinterPort port(*loader, sink);
    PrinterData data;
    LoadSequence(port, data);
    transactions = bench::TransactionsFromLog(sim->Log());
    sim->ClearLog();
  }
  for (auto _ : state) {
    bench::Replay(
        transactions, [] { return dlopen(VELMO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL); },
        [](void* lib, const char* name) { return dlsym(lib, name); }, [](void* lib) { dlclose(lib); });
    sim->ClearLog();
  }
  state.counters["transactions"] = static_cast<double>(transactions.size());
}

// Keeps each benchmark's best repetition, for the summary: what else the machine does
// then weighs on neither side more than on the other.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.function_name;
      const double time = run.GetAdjustedRealTime();
      if (!times.count(name) || time < times[name]) times[name] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // milliseconds, by benchmark name
};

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
  const Case cases[] = {
      {"default", ""},
      {"largest", sim::ProfilesDir() + "/largest.json"},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(("load/" + c.name).c_str(), BM_LoadSequence, c)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
    benchmark::RegisterBenchmark(("floor/" + c.name).c_str(), BM_Floor, c)
        ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(3);
  }
  benchmark::Initialize(&argc, argv);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("\nnative load sequence against the simulated printer (libVelmoDotPrinterUSBPort.so)\n");
  std::printf("%-8s %13s %9s %12s %10s %7s\n", "profile", "transactions", "expected", "sequence ms", "floor ms", "ratio");
  bool ok = true;
  for (const Case& c : cases) {
    const double load = reporter.times["load/" + c.name];
    const double floor = reporter.times["floor/" + c.name];
    const uint64_t made = g_transactions[c.name];
    const uint64_t expected = Expected(c);
    const double ratio = floor > 0 ? load / floor : 0;
    std::printf("%-8s %13llu %9llu %12.2f %10.2f %7.3f\n", c.name.c_str(), static_cast<unsigned long long>(made),
                static_cast<unsigned long long>(expected), load, floor, ratio);
    ok = ok && made == expected && ratio <= 1.2;
  }
  std::printf("peak memory of the process: %ld KiB\n", usage.ru_maxrss);
  std::printf("%s\n", ok ? "within targets (transactions equal, ratio <= 1.2)" : "OUTSIDE TARGETS");
  return ok ? 0 : 1;
}
