// The Win32 edges under wine: loading by bare name, the ANSI code page conversion and the
// printer markers.
#include <windows.h>

#include <gtest/gtest.h>

#include "link/port.h"
#include "link/printer_marker.h"
#include "printerdata/text.h"
#include "core/port_messages.h"
#include "tests/support/recording_sink.h"
#include "tests/support/monitor.h"
#include "tests/support/win32_probe.h"

#include <string>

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

namespace {

// Marker names of this test process alone, so that programs of other tests never meet them.
struct MarkerNames {
  std::wstring global = L"Global\\VelmoMarkerTest." + std::to_wstring(::GetCurrentProcessId());
  std::wstring local = L"Local\\VelmoMarkerTest." + std::to_wstring(::GetCurrentProcessId());
  const wchar_t* Global() const { return global.c_str(); }
  const wchar_t* Local() const { return local.c_str(); }
  const char16_t* Global16() const { return reinterpret_cast<const char16_t*>(global.c_str()); }
  const char16_t* Local16() const { return reinterpret_cast<const char16_t*>(local.c_str()); }
};

}  // namespace

TEST(PrinterMarkers, TakenMachineWideForEveryUserToSee) {
  const MarkerNames names;
  EXPECT_FALSE(MarkerExists(names.Global16(), names.Local16()));
  const MarkerTake first = TakeMarker(names.Global16(), names.Local16());
  ASSERT_NE(first.handle, nullptr);
  EXPECT_FALSE(first.heldByAnother);
  EXPECT_EQ(probe::MutexSecurity(names.Global()), monitor::kMarkerSecurity);
  HANDLE local = ::OpenMutexW(SYNCHRONIZE, FALSE, names.Local());
  EXPECT_EQ(local, nullptr) << "the session's name was taken too";
  if (local) ::CloseHandle(local);
  EXPECT_TRUE(MarkerExists(names.Global16(), names.Local16()));
  const MarkerTake second = TakeMarker(names.Global16(), names.Local16());
  EXPECT_TRUE(second.heldByAnother);
  if (second.handle) ::CloseHandle(second.handle);
  ::CloseHandle(first.handle);
  EXPECT_FALSE(MarkerExists(names.Global16(), names.Local16())) << "left behind";
}

// An older version holds the session's name only; a marker made by someone whose security
// keeps this user out cannot be opened: both count as held. (wine opens a mutex whatever its
// access list says, so there the second case passes as an opened marker; on Windows the
// open is refused with ERROR_ACCESS_DENIED, which counts as held too.)
TEST(PrinterMarkers, AnOlderVersionsOrAForbiddingMarkerCountsAsHeld) {
  const MarkerNames names;
  const struct {
    const char* what;
    const wchar_t* name;
    const wchar_t* security;
  } cases[] = {
      {"an older version's session marker", names.Local(), nullptr},
      {"a machine-wide marker closed to this user", names.Global(), L"D:"},
  };
  for (const auto& held : cases) {
    SCOPED_TRACE(held.what);
    HANDLE other = probe::MakeMutex(held.name, held.security);
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(MarkerExists(names.Global16(), names.Local16()));
    const MarkerTake mine = TakeMarker(names.Global16(), names.Local16());
    EXPECT_TRUE(mine.heldByAnother);
    if (mine.handle) ::CloseHandle(mine.handle);
    ::CloseHandle(other);
    EXPECT_FALSE(MarkerExists(names.Global16(), names.Local16()));
  }
}
