// The Win32 edges under wine: loading by bare name and the ANSI code page conversion.
#include <windows.h>

#include <gtest/gtest.h>

#include "link/port.h"
#include "printerdata/text.h"
#include "core/port_messages.h"
#include "tests/support/recording_sink.h"

using namespace velmo;

TEST(Win32Edges, RunsUnderTheChineseCodePage) { EXPECT_EQ(GetACP(), 936u); }

TEST(Win32Edges, ConvertsGbkToUtf16) {
  std::u16string out;
  ASSERT_TRUE(AnsiToUtf16("\xB4\xF2\xD3\xA1\xBB\xFA", out));
  EXPECT_EQ(out, u"打印机");
  ASSERT_TRUE(AnsiToUtf16("", out));
  EXPECT_TRUE(out.empty());
}

TEST(Win32Edges, MissingLibraryByBareNameGivesTheMessage) {
  RecordingSink sink;
  PortMessages messages(sink);
  auto loader = MakeSystemPortLoader("NoSuchVelmoComponent.dll");
  PrinterPort port(*loader);
  port.SetListener(&messages);
  const Transaction probe = port.Probe();
  EXPECT_FALSE(probe.loaded);
  EXPECT_EQ(probe.ProbeResult(), 0);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], u"找不到VelmoDotPrinterUSBPort.dll文件!");
}
