/*
 * Checks the texts and port reads behind the status page. DecideStatusTexts turns the print-mode
 * parameter and the status words into box texts, and StatusWordsShown says which word each box
 * uses. ParseHexAddress reads the address box, and PeekMemoryWord writes that address and reads a
 * word back. ReadFirmwareCaption returns a caption with a result code, and LinkSession runs the
 * peek and then the status read. Every port test runs against a stub that records the exchanges.
 */
#include "core/status_view.h"

#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "core/link_session.h"
#include "printerdata/format.h"

using namespace velmo;

// The print mode comes from parameter 0. Values 1, 2 and 3 pick the three texts, and -1 shows the
// same text as 1. A value of 0 or 4, or an empty table, leaves the box empty.
TEST(StatusTexts, PrintMode) {
  struct Case {
    std::vector<int32_t> values;
    std::u16string text;
  };
  const Case cases[] = {
      {{-1, 9}, u"高密度"}, {{1}, u"高密度"}, {{2}, u"高速度"}, {{3}, u"超高速"},
      {{0}, u""},           {{4}, u""},       {{}, u""},  // no value at all
  };
  for (const Case& c : cases) {
    PrinterData data;
    data.pnt_params = c.values;
    EXPECT_EQ(DecideStatusTexts(data).printMode, c.text) << (c.values.empty() ? -99 : c.values[0]);
  }
}

// Word 0 carries the flags, word 3 the voltage and word 4 the temperature. The list shows every
// word as ":decimal \r\n", extras included, so six words give six lines even though the page uses
// five.
TEST(StatusTexts, WordsFlagsTemperatureAndVoltage) {
  struct Case {
    std::vector<int32_t> words;
    StatusTexts texts;  // printMode unused: no values
  };
  // 0x388 sets all four flag bits the boxes test, 7 sets none, 0x100 only the offline bit and
  // 0x200 only the paper-out bit. 0x388 is listed as decimal 904.
  const Case cases[] = {
      {{7, 0, 0, 24, 35},
       {u"", u":7 \r\n:0 \r\n:0 \r\n:24 \r\n:35 \r\n", u"35℃", u"24V", u"前侧平推进纸", u"联机", u"有纸", u"单层"}},
      {{0x388, 0, 0, 0, -5},
       {u"", u":904 \r\n:0 \r\n:0 \r\n:0 \r\n:-5 \r\n", u"-5℃", u"0V", u"链式进纸", u"脱机", u"缺纸", u"多层"}},
      {{0x100, 1, 2, 3, 4, -6},
       {u"", u":256 \r\n:1 \r\n:2 \r\n:3 \r\n:4 \r\n:-6 \r\n", u"4℃", u"3V", u"前侧平推进纸", u"脱机", u"有纸", u"单层"}},
      // A short reply: the boxes whose word is missing stay empty.
      {{0x200, 12, 13, 14}, {u"", u":512 \r\n:12 \r\n:13 \r\n:14 \r\n", u"", u"14V", u"前侧平推进纸", u"联机", u"缺纸", u"单层"}},
      {{}, {}},  // never read
  };
  for (const Case& c : cases) {
    PrinterData data;
    data.StatusWords = c.words;
    const StatusTexts t = DecideStatusTexts(data);
    const StatusTexts& e = c.texts;
    SCOPED_TRACE(c.words.size());
    EXPECT_EQ(t.printMode, u"");
    EXPECT_EQ(t.statusWordList, e.statusWordList);
    EXPECT_EQ(t.temperature, e.temperature);
    EXPECT_EQ(t.voltage, e.voltage);
    EXPECT_EQ(t.paperPath, e.paperPath);
    EXPECT_EQ(t.online, e.online);
    EXPECT_EQ(t.paper, e.paper);
    EXPECT_EQ(t.multiPart, e.multiPart);
  }
}

// The words the page shows are the words the tool reports as numbers: the same word for
// each box, none where the box stays empty.
TEST(StatusTexts, TheShownWordsAreThoseOfTheBoxes) {
  // Four words give a voltage but no temperature, and a lone flags word fills only the four flag
  // boxes.
  for (const std::vector<int32_t>& words :
       {std::vector<int32_t>{0x388, 0, 0, 24, 35}, {0x100, 1, 2, 3}, {0x280}, std::vector<int32_t>{}}) {
    PrinterData data;
    data.StatusWords = words;
    const StatusTexts texts = DecideStatusTexts(data);
    const ShownStatusWords shown = StatusWordsShown(data);
    SCOPED_TRACE(words.size());
    // A box is empty exactly when StatusWordsShown has no word for it, and otherwise formats that
    // word. The two functions must therefore agree on which index feeds which box.
    EXPECT_EQ(shown.temperature ? Decimal(*shown.temperature) + u"℃" : u"", texts.temperature);
    EXPECT_EQ(shown.voltage ? Decimal(*shown.voltage) + u"V" : u"", texts.voltage);
    EXPECT_EQ(!shown.flags ? u"" : (*shown.flags & STATUS_OFFLINE) ? u"脱机" : u"联机", texts.online);
    EXPECT_EQ(!shown.flags ? u"" : (*shown.flags & STATUS_PAPER_OUT) ? u"缺纸" : u"有纸", texts.paper);
    EXPECT_EQ(!shown.flags ? u"" : (*shown.flags & STATUS_MULTI_PART) ? u"多层" : u"单层", texts.multiPart);
    EXPECT_EQ(!shown.flags ? u"" : (*shown.flags & STATUS_CHAIN_FEED) ? u"链式进纸" : u"前侧平推进纸", texts.paperPath);
  }
  EXPECT_EQ(STATUS_WORDS_SHOWN, 5u);  // word 4, the temperature, is the last the page shows
}

// Behaves like wcstol in base 16, clamped to int32_t. It skips leading whitespace and one sign,
// takes an optional 0x or 0X, and stops at the first non-hex character. Text with no digits gives
// 0. Values out of range saturate to INT32_MAX or INT32_MIN however many digits follow, while
// leading zeros never cause overflow.
TEST(StatusTexts, HexAddressReadsLikeA32BitWcstol) {
  struct Case {
    std::u16string text;
    int32_t address;
  };
  const Case cases[] = {
      {u"", 0},
      {u"0", 0},
      {u"xyz", 0},
      {u"-", 0},
      {u"0x", 0},
      {u"0xg1", 0},
      {u"1a2b", 0x1A2B},
      {u"0x1a2b", 0x1A2B},
      {u"0X1A2B", 0x1A2B},
      {u" \t\r\n0x1a2bz9", 0x1A2B},
      {u"12 34", 0x12},
      {u"+ff", 0xFF},
      {u"-10", -16},
      {u"-0x10", -16},
      {u"7fffffff", INT32_MAX},
      {u"80000000", INT32_MAX},
      {u"ffffffffffffffffffff", INT32_MAX},
      {u"-80000000", INT32_MIN},
      {u"-80000001", INT32_MIN},
      {u"-ffffffffffffffffffff", INT32_MIN},
      {u"00000000000000000000000020f", 0x20F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseHexAddress(c.text), c.address) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(StatusTexts, FormattedTexts) {
  // Words print in lowercase hex after 0x with no zero padding, so 0 becomes 0x0.
  EXPECT_EQ(MemoryWordText(0x12345678), u"0x12345678");
  EXPECT_EQ(MemoryWordText(0xFF80), u"0xff80");
  EXPECT_EQ(MemoryWordText(0xFFFFFFFF), u"0xffffffff");
  EXPECT_EQ(MemoryWordText(0), u"0x0");
  EXPECT_EQ(FirmwareCaption(u"V1.02"), u"打印机固件版本:V1.02");
}

// Joins the stub printer's port, stub, sink and data with the gtest Test, so TEST_F bodies can use
// them directly.
struct MemoryPeek : StubPrinter, ::testing::Test {};

TEST_F(MemoryPeek, SetsTheAddressThenReadsTheWord) {
  const Exchanges read = Get({0x17, 0x04, 0x00}, 4);
  struct Case {
    int32_t address;
    uint32_t link;
    std::vector<uint8_t> reply;
    Exchanges exchanges;
    std::optional<uint32_t> word;
  };
  // Address 0 sends nothing and gives no word. With LINK_PRESENT, the address goes out as four
  // little-endian bytes in a control command (-2 as FE FF FF FF), then a 4-byte get is read as a
  // little-endian word. Without LINK_PRESENT only the get is made. A reply shorter than four bytes
  // gives no word.
  const Case cases[] = {
      {0, LINK_PRESENT, {1, 2, 3, 4}, {}, std::nullopt},
      {0x1A2B, LINK_PRESENT | DATA_LOADED, {0x78, 0x56, 0x34, 0x12},
       Set({0x18, 0x03, 0x2B, 0x1A, 0x00, 0x00, 0x0B, 0x0C}) + read, 0x12345678u},
      {-2, LINK_PRESENT, {0x80, 0xFF, 0x00, 0x00}, Set({0x18, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x0B, 0x0C}) + read, 0xFF80u},
      // Without the link the address is not sent, but the word is still read.
      {0x20F, DATA_LOADED, {1, 0, 0, 0}, read, 1u},
      // A short reply gives no word: the box keeps its text.
      {0x20F, 0, {1, 2, 3}, read, std::nullopt},
  };
  for (const Case& c : cases) {
    stub.ReplyTo({0x17, 0x04, 0x00}, c.reply);
    const std::optional<uint32_t> word = PeekMemoryWord(port, c.address, c.link);
    EXPECT_EQ(word, c.word) << c.address;
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), c.exchanges)) << c.address;
    // Reset between cases so each case's exchanges are compared on their own.
    stub.Reset();
  }
}

// A port that fails to open and a library that cannot be found both give no word, each leaving one
// message in the sink.
TEST_F(MemoryPeek, NoWordWithoutTheComponentOrThePort) {
  stub.Reply({1, 2, 3, 4});
  stub.Open(0);
  EXPECT_EQ(PeekMemoryWord(port, 0x10, LINK_PRESENT), std::nullopt);

  auto missing = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort absent(*missing);
  absent.SetListener(&messages);
  EXPECT_EQ(PeekMemoryWord(absent, 0x10, LINK_PRESENT), std::nullopt);
  EXPECT_EQ(sink.messages.size(), 2u);  // one per transaction
}

struct Firmware : StubPrinter, ::testing::Test {};

// The caption is the reply up to its first NUL. Result code 3 marks a reply whose bytes are
// outside the code page, 2 a port that failed to open and 1 a missing library, and none of these
// gives a caption. Only one message reaches the sink over the four reads.
TEST_F(Firmware, CaptionAndResultCodes) {
  stub.Reply({'V', '1', '.', '0', '2', 0, 'x', 'y'});
  FirmwareResult read = ReadFirmwareCaption(port);
  EXPECT_EQ(read.code, 0);
  EXPECT_EQ(read.caption, u"打印机固件版本:V1.02");
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), Get({0x17, 0x00, 0x00}, 512)));

  stub.Reply({0x81, 0x20});  // not in the code page
  read = ReadFirmwareCaption(port);
  EXPECT_EQ(read.code, 3);
  EXPECT_FALSE(read.caption);

  stub.Open(0);
  read = ReadFirmwareCaption(port);
  EXPECT_EQ(read.code, 2);
  EXPECT_FALSE(read.caption);

  auto missing = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort absent(*missing);
  absent.SetListener(&messages);
  read = ReadFirmwareCaption(absent);
  EXPECT_EQ(read.code, 1);
  EXPECT_FALSE(read.caption);
  EXPECT_EQ(sink.messages.size(), 1u);
}

// The status update's reads through the session: the memory peek at the address typed
// (nothing for an empty box), then the status words read again, as their boxes show them.
TEST_F(MemoryPeek, TheStatusUpdateReadsInItsOrder) {
  // An empty address makes no peek. "20f" parses to 0x20F and goes out as 0F 02 00 00 before the
  // get. Either way the status words are read afterwards.
  const Exchanges status = Get({0x17, 0x00, 0x04}, 64);
  const Exchanges peek = Set({0x18, 0x03, 0x0F, 0x02, 0x00, 0x00, 0x0B, 0x0C}) + Get({0x17, 0x04, 0x00}, 4);
  struct Case {
    const char16_t* address;
    std::optional<uint32_t> word;
    Exchanges exchanges;
  };
  const Case cases[] = {
      {u"", std::nullopt, status},
      {u"20f", 0xff80u, peek + status},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
    stub.Reset();
    stub.ReplyTo({0x17, 0x04, 0x00}, {0x80, 0xFF, 0x00, 0x00});
    // The 16-byte status reply decodes as four little-endian words, so byte 12 gives word 3 = 24,
    // shown as "24V".
    stub.ReplyTo({0x17, 0x00, 0x04}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0});
    LinkSession session(port, data, sink);
    // LINK_PRESENT lets the peek send its address before reading.
    session.SetStateForTesting(LINK_PRESENT);
    EXPECT_EQ(session.PeekMemory(c.address), c.word);
    const std::optional<StatusTexts> shown = session.ReadStatus();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->voltage, u"24V");
    EXPECT_TRUE(SameExchanges(stub.Exchanges(), c.exchanges));
    EXPECT_EQ(data.StatusWords, (std::vector<int32_t>{0, 0, 0, 24}));
  }
}
