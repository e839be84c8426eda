// The program loads and frees the port component for every transaction, thousands of
// times in one process. The real VelmoDotPrinterUSBPort.dll, with its statically linked
// runtime, must stand that under wine: keep answering, and give back what each load took.
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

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
  const SIZE_T before = PeakWorkingSet();
  for (int i = 0; i < 2000; ++i) {
    const TextResult text = ReadValueText(port, 11);
    ASSERT_EQ(text.status, kTextOk) << "transaction " << i;
    ASSERT_EQ(text.text, u"高密度") << "transaction " << i;
  }
  EXPECT_LT(PeakWorkingSet() - before, SIZE_T{16} << 20);
  EXPECT_TRUE(sink.messages.empty());
}
