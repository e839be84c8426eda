#include <gtest/gtest.h>

#include <cstring>

#include "printerdata/crc16.h"
#include "printerdata/readers.h"
#include "printerdata/text.h"

using namespace velmo;

TEST(Crc16Modbus, PublishedCheckValue) {
  const char* text = "123456789";
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(text), 9), 0x4B37);
  EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

TEST(EdsCheck, ComparesWithTheLastWholeWord) {
  struct Row {
    std::vector<uint8_t> image;
    bool ok;
  };
  const Row rows[] = {
      {{0xFF, 0xFF, 0x00, 0x00}, true},    // 4 bytes: CRC of nothing
      {{0xFF, 0xFF, 0x00, 0x01}, false},
      {{1, 2, 3, 4, 0xA1, 0x2B, 0, 0}, true},
      {{1, 2, 3, 4, 0x2B, 0xA1, 0, 0}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(CheckEdsImage(row.image).ok, row.ok);

  // 10 bytes: the CRC covers bytes 0 to 5 and meets the word in bytes 4 to 7.
  const std::vector<uint8_t> ten = {9, 8, 7, 6, 0x34, 0x12, 0x00, 0x00, 0xEE, 0xEE};
  const EdsCheck check = CheckEdsImage(ten);
  EXPECT_EQ(check.computed, Crc16Modbus(ten.data(), 6));
  EXPECT_EQ(check.stored, 0x1234u);
}

// An image shorter than a word holds no stored word: the check fails, with the CRC of no
// bytes and a stored 0, and reads nothing outside the image (the sanitizers see to it).
TEST(EdsCheck, AnImageShorterThanAWordFails) {
  const std::vector<uint8_t> images[] = {{}, {0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF, 0x00}};
  for (const std::vector<uint8_t>& image : images) {
    SCOPED_TRACE(image.size());
    const EdsCheck check = CheckEdsImage(image);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.computed, 0xFFFFu);
    EXPECT_EQ(check.stored, 0u);
  }
}

TEST(AnsiText, ConvertsFromTheCodePage) {
  std::u16string out;
  EXPECT_TRUE(AnsiToUtf16("\xC1\xAA\xBB\xFA V1.02", out));  // "联机 V1.02"
  EXPECT_EQ(out, u"联机 V1.02");
  EXPECT_TRUE(AnsiToUtf16("", out));
  EXPECT_EQ(out, u"");
  EXPECT_TRUE(AnsiToUtf16("\x81\x5C", out));  // a GBK character whose trail byte is a backslash
  EXPECT_EQ(out.size(), 1u);
  EXPECT_FALSE(AnsiToUtf16("\xFF\xFF", out));
}

// The code page that stands for the system's is GBK unless set otherwise; another one
// takes effect at once, and one that iconv does not know converts nothing.
TEST(AnsiText, ConvertsFromTheCodePageSet) {
  ASSERT_EQ(NativeCodePage(), "GBK");
  std::u16string out;
  SetNativeCodePage("BIG5");
  EXPECT_TRUE(AnsiToUtf16("\xA5\xB4\xA6\x4C", out));  // "打印" in code page 950
  EXPECT_EQ(out, u"打印");
  SetNativeCodePage("no-such-code-page");
  EXPECT_FALSE(AnsiToUtf16("V1.02", out));
  SetNativeCodePage("GBK");
  EXPECT_TRUE(AnsiToUtf16("\xB4\xF2\xD3\xA1", out));
  EXPECT_EQ(out, u"打印");
}
