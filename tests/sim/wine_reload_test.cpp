// The program loads and frees the port component for every transaction, thousands of
// times in one process. The real VelmoDotPrinterUSBPort.dll, with its statically linked
// runtime, must stand that under wine: keep answering, and give back what each load took.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "link/port.h"
#include "printerdata/readers.h"
#include "sim/sim_testing.h"
#include "core/port_messages.h"
#include "tests/support/recording_sink.h"

using namespace velmo;

namespace {

SIZE_T PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
  return counters.PeakWorkingSetSize;
}

// The bytes committed in the process's own address space, region by region. Under an
// emulator of 32-bit programs the working set that wine reports is the host process's,
// the emulator's translated code included, which grows with every load of a DLL; the
// regions the program sees are its own alone.
SIZE_T CommittedBytes() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  SIZE_T committed = 0;
  auto address = static_cast<const char *>(info.lpMinimumApplicationAddress);
  MEMORY_BASIC_INFORMATION region{};
  while (address < info.lpMaximumApplicationAddress &&
         VirtualQuery(address, &region, sizeof region) == sizeof region && region.RegionSize != 0) {
    if (region.State == MEM_COMMIT) committed += region.RegionSize;
    address = static_cast<const char *>(region.BaseAddress) + region.RegionSize;
  }
  return committed;
}

}  // namespace

TEST(SimReloadUnderWine, TwoThousandTransactionsKeepAnsweringAndKeepNoMemory) {
  velmo::sim::SimFixture sim;  // the built-in default profile
  const std::unique_ptr<PortLoader> loader = MakeSystemPortLoader();
  RecordingSink sink;
  PortMessages messages(sink);
  PrinterPort port(*loader);
  port.SetListener(&messages);
  // One transaction first, so that what any first load sets up once is already there.
  ASSERT_EQ(ReadValueText(port, 11).text, u"高密度");
  const SIZE_T peak_before = PeakWorkingSet();
  const SIZE_T committed_before = CommittedBytes();
  SIZE_T committed_most = committed_before;
  for (int i = 0; i < 2000; ++i) {
    const TextResult text = ReadValueText(port, 11);
    ASSERT_EQ(text.status, kTextOk) << "transaction " << i;
    ASSERT_EQ(text.text, u"高密度") << "transaction " << i;
    if (i % 100 == 99) committed_most = std::max(committed_most, CommittedBytes());
  }
  EXPECT_LT(committed_most - committed_before, SIZE_T{16} << 20);
  if (sizeof(void *) == 8 || velmo::sim::GetEnvironment("VELMO_X86_EMULATED").empty()) {
    EXPECT_LT(PeakWorkingSet() - peak_before, SIZE_T{16} << 20);
  }
  EXPECT_TRUE(sink.messages.empty());
}
