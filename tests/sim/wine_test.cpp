// The real VelmoDotPrinterUSBPort.dll under wine, loaded by bare name from beside this
// test through the program's own port, in code page 936.
#include <windows.h>

#include <gtest/gtest.h>

#include "link/port.h"
#include "printerdata/readers.h"
#include "sim/sim_testing.h"
#include "core/port_messages.h"
#include "tests/support/recording_sink.h"

using namespace velmo;
using velmo::sim::SimFixture;

namespace {

// The program's port, its outcomes told as the program tells them.
struct Port {
  // Members are built in declaration order, not the order written here: port needs *loader and
  // messages needs sink, and both of those are declared earlier, so reordering the members would
  // hand these objects unbuilt arguments.
  Port() : loader(MakeSystemPortLoader()), port(*loader), messages(sink) { port.SetListener(&messages); }
  std::unique_ptr<PortLoader> loader;
  RecordingSink sink;
  PrinterPort port;
  PortMessages messages;
};

}  // namespace

TEST(SimUnderWine, AChineseLabelArrivesAsUtf16AndTheLogKeepsItsFormat) {
  // The expected label is only right when the process runs in code page 936, so the test stops
  // early if it does not.
  ASSERT_EQ(GetACP(), 936u);
  SimFixture sim;
  Port p;
  ASSERT_EQ(SelectParamGroup(p.port, 0).status, PortStatus::kSent);
  const TextResult label = ReadParamLabel(p.port, 0);
  EXPECT_EQ(label.status, kTextOk);
  EXPECT_EQ(label.text, u"打印模式");
  EXPECT_TRUE(p.sink.messages.empty());
  // Each transaction shows up in the log as its own Load ... Unload pair, so the select and the
  // read each load the component afresh.
  EXPECT_EQ(sim.LogText(),
            "Load\n"
            "OpenUSBPort result=1\n"
            "UsbPrinterSetCmd bytes=18 00 00 03 04 05 06 07 len=8\n"
            "Unload\n"
            "Load\n"
            "OpenUSBPort result=1\n"
            "UsbPrinterGetCmd bytes=17 03 00 len=3 cap=1960 replylen=8 reply=B4 F2 D3 A1 C4 A3 CA BD\n"
            "Unload\n");
}

TEST(SimUnderWine, WriteAndReadBackAcrossLoads) {
  SimFixture sim;
  Port p;
  PrinterData data;
  ReadParamValues(p.port, data);
  ASSERT_FALSE(data.pnt_params.empty());
  std::vector<int32_t> values = data.pnt_params;
  values[0] = 3;
  std::vector<uint8_t> block;
  // Each value goes in little-endian order, low byte first: 3 becomes 03 00 00 00 and -1 becomes
  // FF FF FF FF.
  for (int32_t v : values) {
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  ASSERT_EQ(
      p.port.Write(EncodeControl(CommandId::CMD_WRITE_PARAMS), block.data(), static_cast<uint32_t>(block.size())).status,
      PortStatus::kSent);
  // This reads back through a fresh load, so a match shows the write outlived the unload.
  ReadParamValues(p.port, data);
  EXPECT_EQ(data.pnt_params, values);
  EXPECT_EQ(sim.ReadState().values, values);
  EXPECT_TRUE(sim.Errors().empty());
}

TEST(SimUnderWine, ProfilesFromTheSourceFolderAndABrokenOne) {
  // This is a precondition: the profile variable must be absent at the start, so that the check at
  // the end can show the fixtures restored it.
  ASSERT_EQ(GetEnvironmentVariableW(L"VELMO_SIM_PROFILE", nullptr, 0), 0u);
  {
    // Each fixture lives in its own block, so it is destroyed before the next one is set up.
    auto sim = SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/port-not-ready.json");
    Port p;
    EXPECT_EQ(p.port.Probe().ProbeResult(), 2);
  }
  {
    auto sim = SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/broken.json");
    Port p;
    EXPECT_EQ(p.port.Probe().ProbeResult(), 0);
    ASSERT_EQ(sim.Errors().size(), 1u);
    EXPECT_NE(sim.Errors()[0].text.find("broken.json"), std::string::npos);
  }
  // The fixtures leave the environment as they found it: no profile variable at all.
  EXPECT_EQ(GetEnvironmentVariableW(L"VELMO_SIM_PROFILE", nullptr, 0), 0u);
  // A zero return together with this error code shows the variable is missing, rather than the
  // call having failed for some other reason.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}
