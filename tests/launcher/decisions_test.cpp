// The launcher's decisions: the cut after the true last backslash under code page 936,
// the installer for each architecture, the message for each error, and paths that must
// start nothing.
#include <gtest/gtest.h>

#include <string>

#include "launcher/launch_decisions.h"

using namespace velmo::launcher;

namespace {

// A predicate for a code page without double-byte characters.
bool NoLeadBytes(unsigned char) { return false; }

struct CutCase {
  const char* what;
  std::string path;  // GBK bytes
  std::string folder;
};

// 淺 is 0x9C 0x5C and 乗 is 0x81 0x5C in code page 936: their second byte is the backslash
// code. 打印 is B4 F2 D3 A1: its last byte lies in the lead-byte range, so a search that
// walks backwards and asks "is the byte before a lead byte?" takes the real backslash after
// it for the second half of a character.
const CutCase kCuts[] = {
    {"plain path", "C:\\Drivers\\Printer\\DriverLaunch.exe", "C:\\Drivers\\Printer\\"},
    {"folder with a 0x5C trail byte", "C:\\\x9C\x5C\\DriverLaunch.exe", "C:\\\x9C\x5C\\"},
    {"file name with a 0x5C trail byte", "C:\\Drivers\\\x9C\x5C" "DriverLaunch.exe",
     "C:\\Drivers\\"},
    {"file name ending in a 0x5C trail byte", "C:\\Drivers\\\x81\x5C", "C:\\Drivers\\"},
    {"folder ending in a lead-range trail byte", "C:\\\xB4\xF2\xD3\xA1\\DriverLaunch.exe",
     "C:\\\xB4\xF2\xD3\xA1\\"},
    {"mixed folders", "D:\\\xB4\xF2\xD3\xA1\\\x9C\x5C\x81\x5C\\x\\Launch\x9C\x5C.exe",
     "D:\\\xB4\xF2\xD3\xA1\\\x9C\x5C\x81\x5C\\x\\"},
    {"network share", "\\\\server\\share\\DriverLaunch.exe", "\\\\server\\share\\"},
    {"lead byte cut off at the end", "C:\\a\\\xB4", "C:\\a\\"},
    {"no backslash", "DriverLaunch.exe", ""},
    {"only a trail-byte backslash", "\x9C\x5C" "DriverLaunch.exe", ""},
    {"empty", "", ""},
};

TEST(LauncherCut, EndsRightAfterTheTrueLastBackslash) {
  for (const CutCase& c : kCuts) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.path.substr(0, DirectoryLength(c.path, IsGbkLeadByte)), c.folder);
  }
}

TEST(LauncherCut, WithoutDoubleByteCharactersEveryBackslashCounts) {
  const std::string path = "C:\\Drivers\\\x9C\x5C" "DriverLaunch.exe";
  EXPECT_EQ(DirectoryLength(path, NoLeadBytes), path.rfind('\\') + 1);
}

TEST(LauncherCut, GbkLeadBytes) {
  EXPECT_FALSE(IsGbkLeadByte(0x5C));
  EXPECT_FALSE(IsGbkLeadByte(0x80));
  EXPECT_TRUE(IsGbkLeadByte(0x81));
  EXPECT_TRUE(IsGbkLeadByte(0xFE));
  EXPECT_FALSE(IsGbkLeadByte(0xFF));
}

TEST(LauncherChoice, SixtyFourBitInstallerOnlyForAmd64AndIa64) {
  const struct {
    unsigned architecture;
    const char* installer;
  } kCases[] = {
      {kArchitectureAmd64, "VelmoPrinterInstall\\DriverLaunch_64.exe"},
      {kArchitectureIa64, "VelmoPrinterInstall\\DriverLaunch_64.exe"},
      {kArchitectureIntel, "VelmoPrinterInstall\\DriverLaunch_32.exe"},
      {kArchitectureArm, "VelmoPrinterInstall\\DriverLaunch_32.exe"},
      {kArchitectureArm64, "VelmoPrinterInstall\\DriverLaunch_32.exe"},
      {0xFFFF, "VelmoPrinterInstall\\DriverLaunch_32.exe"},  // unknown
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.architecture);
    EXPECT_STREQ(InstallerFor(c.architecture), c.installer);
  }
}

TEST(LauncherMessage, ByError) {
  const struct {
    unsigned long error;
    const char* message;
  } kCases[] = {
      {1223, "Info 01"}, {2, "Info 02"}, {3, "Info 03"},
      {5, "Info 03"},    {0, "Info 03"}, {1155, "Info 03"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    EXPECT_STREQ(MessageFor(c.error), c.message);
  }
}

TEST(LauncherPlan, StartsTheInstallerBesideTheLauncher) {
  const struct {
    std::string path;
    unsigned architecture;
    std::string installer;
  } kCases[] = {
      {"C:\\Drivers\\Printer\\DriverLaunch.exe", kArchitectureAmd64,
       "C:\\Drivers\\Printer\\VelmoPrinterInstall\\DriverLaunch_64.exe"},
      {"C:\\Drivers\\Printer\\DriverLaunch.exe", kArchitectureIntel,
       "C:\\Drivers\\Printer\\VelmoPrinterInstall\\DriverLaunch_32.exe"},
      {"C:\\Drivers\\Printer\\DriverLaunch.exe", kArchitectureArm64,
       "C:\\Drivers\\Printer\\VelmoPrinterInstall\\DriverLaunch_32.exe"},
      {"C:\\\x9C\x5C\\\x9C\x5C.exe", kArchitectureAmd64,
       "C:\\\x9C\x5C\\VelmoPrinterInstall\\DriverLaunch_64.exe"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    const LaunchPlan plan = PlanLaunch(c.path, c.path.size(), IsGbkLeadByte, c.architecture);
    EXPECT_TRUE(plan.start);
    EXPECT_EQ(plan.installer, c.installer);
  }
}

TEST(LauncherPlan, PathsThatCannotBeTrustedStartNothing) {
  const std::string folder = "C:\\" + std::string(200, 'a') + "\\";
  const auto path_of = [&](std::size_t length) {
    return folder + std::string(length - folder.size(), 'b');
  };

  const LaunchPlan fits = PlanLaunch(path_of(258), 258, IsGbkLeadByte, kArchitectureAmd64);
  EXPECT_TRUE(fits.start);
  EXPECT_EQ(fits.installer, folder + "VelmoPrinterInstall\\DriverLaunch_64.exe");

  // A longer path comes back cut short, its length answered as the full 260 bytes, or as 259
  // when the cut falls inside a double-byte character: its last backslash may then lie in a
  // parent folder, and the installer there is not ours.
  const struct {
    const char* what;
    std::string path;
    unsigned long reported;
  } kCases[] = {
      {"cut short, capacity answered", path_of(260), 260},
      {"cut short, one byte less answered", path_of(259), 259},
      {"path not read", "", 0},
      {"no folder", "DriverLaunch.exe", 16},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const LaunchPlan plan = PlanLaunch(c.path, c.reported, IsGbkLeadByte, kArchitectureAmd64);
    EXPECT_FALSE(plan.start);
    EXPECT_STREQ(plan.installer, "");
    EXPECT_STREQ(plan.message, "Info 03");
  }
}

}  // namespace
