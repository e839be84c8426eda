// The decoders on their own: reply bytes in, tables and texts out, with no component
// loaded. The transactions that feed them are tested in readers_test.cpp.
#include "printerdata/decoders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "printerdata/format.h"
#include "words.h"

using namespace velmo;

namespace {

std::vector<uint8_t> Plus(std::vector<uint8_t> bytes, std::initializer_list<uint8_t> more) {
  bytes.insert(bytes.end(), more);
  return bytes;
}

}  // namespace

// The decoder also says how whole the reply came: its bytes, its whole words, and the bytes
// of a word cut off at the end; a table of words announces no count.
TEST(Decoders, WordsReplaceTheTableUnlessNothingCame) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    std::vector<int32_t> after;  // the table held {9, 9} before
    std::size_t words, cutOff;
  };
  const Case cases[] = {
      {"empty reply keeps the table", {}, {9, 9}, 0, 0},
      {"whole words", Le({5, -1, 300}), {5, -1, 300}, 3, 0},
      {"trailing bytes ignored", Plus(Le({7}), {1, 2}), {7}, 1, 2},
      {"shorter than a word empties it", {1, 2, 3}, {}, 0, 3},
      {"extremes", Le({INT32_MIN, INT32_MAX}), {INT32_MIN, INT32_MAX}, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> table = {9, 9};
    const ReplyFill fill = DecodeWords(c.reply, table);
    EXPECT_EQ(table, c.after) << c.name;
    EXPECT_EQ(fill.bytes, c.reply.size());
    EXPECT_EQ(fill.items, c.words);
    EXPECT_EQ(fill.cutOff, c.cutOff);
    EXPECT_FALSE(fill.announced);
  }
}

TEST(Decoders, LimitsAreTwelveByteRecords) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t reported;
    bool taken;
    std::size_t records;  // the table held one record before
    ParamLimit last;
  };
  const Case cases[] = {
      {"two records and a byte", Plus(Le({10, 0, 3, 5, -5, 0}), {0xAA}), 25, true, 2, {5, -5, 0}},
      {"a full reply", std::vector<uint8_t>(1536, 0), 1536, true, 128, {0, 0, 0}},
      {"empty keeps the table", {}, 0, true, 1, {1, 2, 3}},
      {"less than a record empties it", {1, 2, 3}, 3, true, 0, {}},
      {"a claim past the buffer is refused", Le({1, 1, 1}), 1537, false, 1, {1, 2, 3}},
      {"a claim of 0xFFFFFFFF too", Le({1, 1, 1}), 0xFFFFFFFFu, false, 1, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterData data;
    data.ParamLimits = {{1, 2, 3}};
    Reply reply;
    reply.bytes = c.bytes;
    reply.reportedLength = c.reported;
    EXPECT_EQ(DecodeParamLimits(reply, data), c.taken);
    ASSERT_EQ(data.ParamLimits.size(), c.records);
    if (c.records > 0) {
      EXPECT_EQ(data.ParamLimits.back().maximum, c.last.maximum);
      EXPECT_EQ(data.ParamLimits.back().minimum, c.last.minimum);
      EXPECT_EQ(data.ParamLimits.back().def, c.last.def);
    }
  }
}

// The decoder also says how whole the list came: the entries received and the entries its
// count byte announces, read unsigned (none without a count byte).
TEST(Decoders, GroupListsCarryTheCountByteFirst) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    int k;
    int32_t count;  // the group held count 4, indices {1}, bases {255}
    std::vector<uint8_t> indices, bases;
    std::size_t entries;
    std::optional<std::size_t> announced;
  };
  const Case cases[] = {
      {"indices", {0x03, 0x05, 0x07, 0x09}, 0, 3, {5, 7, 9}, {255}, 3, 3},
      {"bases, count read as signed", {0x80, 0xFF}, 1, -128, {1}, {255}, 1, 128},
      {"count byte only", {0x05}, 0, 5, {}, {255}, 0, 5},
      {"no count byte keeps the group", {}, 1, 4, {1}, {255}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParamGroupTable group;
    group.count = 4;
    group.paramIndex = {1};
    group.textBase = {255};
    const ReplyFill fill = DecodeGroupList(c.reply, c.k, group);
    EXPECT_EQ(group.count, c.count);
    EXPECT_EQ(group.paramIndex, c.indices);
    EXPECT_EQ(group.textBase, c.bases);
    EXPECT_EQ(fill.bytes, c.reply.size());
    EXPECT_EQ(fill.items, c.entries);
    EXPECT_EQ(fill.announced, c.announced);
    EXPECT_EQ(fill.cutOff, 0u);
  }
}

// A text's own bytes (what the companion tool compares and dumps) and its reading come from
// the one cut.
TEST(Decoders, TextsEndAtTheirZeroByteAndFitTheirBuffer) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    uint32_t capacity;
    bool converted;
    std::u16string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"GBK, then bytes after the zero", {0xB4, 0xF2, 0xD3, 0xA1, 0x00, 'x', 'y'}, 1960, true, u"打印", "\xB4\xF2\xD3\xA1"},
      {"empty", {}, 512, true, u"", ""},
      {"a full buffer loses its last byte", std::vector<uint8_t>(512, 'A'), 512, true, std::u16string(511, u'A'),
       std::string(511, 'A')},
      {"one byte short of full stays whole", std::vector<uint8_t>(511, 'A'), 512, true, std::u16string(511, u'A'),
       std::string(511, 'A')},
      {"the zero in a full buffer still ends it", {'a', 0, 'b', 'c'}, 4, true, u"a", "a"},
      {"not GBK", {0x81, 0x20}, 1960, false, u"", "\x81\x20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextBytes(c.reply, c.capacity), c.bytes);
    const std::optional<std::u16string> text = DecodeText(c.reply, c.capacity);
    ASSERT_EQ(text.has_value(), c.converted);
    if (text) {
      EXPECT_EQ(*text, c.text);
    }
  }
}

TEST(Decoders, MemoryWordAndEdsImage) {
  EXPECT_EQ(DecodeMemoryWord({0x78, 0x56, 0x34, 0x12}), 0x12345678u);
  EXPECT_EQ(DecodeMemoryWord({0x78, 0x56, 0x34, 0x12, 0x99}), 0x12345678u);
  EXPECT_EQ(DecodeMemoryWord({0x78, 0x56, 0x34}), std::nullopt);

  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    bool taken;
    bool ok;
  };
  const Case cases[] = {
      {"good CRC", {1, 2, 3, 4, 0xA1, 0x2B, 0, 0}, true, true},
      {"bad CRC still kept", {1, 2, 3, 4, 0xA1, 0x2B, 1, 0}, true, false},
      {"shorter than a word", {1, 2, 3}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterData data;
    data.EdsImage = {7};
    const std::optional<EdsCheck> check = DecodeEdsImage(c.reply, data);
    ASSERT_EQ(check.has_value(), c.taken);
    EXPECT_EQ(data.EdsImage, c.taken ? c.reply : std::vector<uint8_t>{7});
    if (check) {
      EXPECT_EQ(check->ok, c.ok);
    }
  }
}

TEST(Formats, DecimalAndHex) {
  EXPECT_EQ(Decimal(0), u"0");
  EXPECT_EQ(Decimal(-5), u"-5");
  EXPECT_EQ(Decimal(12840), u"12840");
  EXPECT_EQ(Decimal(INT64_MIN), u"-9223372036854775808");
  EXPECT_EQ(Hex(0), u"0x0");
  EXPECT_EQ(Hex(0x2BA1), u"0x2ba1");
  EXPECT_EQ(Hex(0xFFFFFFFFu), u"0xffffffff");
  EXPECT_EQ(Widen("cr:"), u"cr:");
}
