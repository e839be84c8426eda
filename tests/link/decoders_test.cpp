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

// A decoder gives what it decoded and how whole the reply came: its bytes, its whole items,
// and the bytes of an item cut off at the end; it keeps nothing (the readers keep a table on
// an empty reply, readers_test.cpp). A table of words announces no count.
TEST(Decoders, WordsAreFourByteItems) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    std::vector<int32_t> words;
    std::size_t cutOff;
  };
  const Case cases[] = {
      {"empty reply", {}, {}, 0},
      {"whole words", Le({5, -1, 300}), {5, -1, 300}, 0},
      {"trailing bytes cut off", Plus(Le({7}), {1, 2}), {7}, 2},
      {"shorter than a word", {1, 2, 3}, {}, 3},
      {"extremes", Le({INT32_MIN, INT32_MAX}), {INT32_MIN, INT32_MAX}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded<std::vector<int32_t>> words = DecodeWords(c.reply);
    EXPECT_EQ(words.value, c.words);
    EXPECT_EQ(words.fill.bytes, c.reply.size());
    EXPECT_EQ(words.fill.items, c.words.size());
    EXPECT_EQ(words.fill.cutOff, c.cutOff);
    EXPECT_FALSE(words.fill.announced);
  }
}

// The limits decoder says how whole its reply came too: a record cut off at the end.
TEST(Decoders, LimitsAreTwelveByteRecords) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t reported;
    bool taken;
    std::size_t records, cutOff;
    ParamLimit last;
  };
  const Case cases[] = {
      {"two records and a byte", Plus(Le({10, 0, 3, 5, -5, 0}), {0xAA}), 25, true, 2, 1, {5, -5, 0}},
      {"a full reply", std::vector<uint8_t>(1536, 0), 1536, true, 128, 0, {0, 0, 0}},
      {"empty", {}, 0, true, 0, 0, {}},
      {"less than a record", {1, 2, 3}, 3, true, 0, 3, {}},
      {"a claim past the buffer is refused", Le({1, 1, 1}), 1537, false, 0, 0, {}},
      {"a claim of 0xFFFFFFFF too", Le({1, 1, 1}), 0xFFFFFFFFu, false, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply;
    reply.bytes = c.bytes;
    reply.reportedLength = c.reported;
    const std::optional<Decoded<std::vector<ParamLimit>>> limits = DecodeParamLimits(reply);
    ASSERT_EQ(limits.has_value(), c.taken);
    if (!limits) continue;
    ASSERT_EQ(limits->value.size(), c.records);
    EXPECT_EQ(limits->fill.bytes, c.bytes.size());
    EXPECT_EQ(limits->fill.items, c.records);
    EXPECT_EQ(limits->fill.cutOff, c.cutOff);
    if (c.records > 0) {
      EXPECT_EQ(limits->value.back().maximum, c.last.maximum);
      EXPECT_EQ(limits->value.back().minimum, c.last.minimum);
      EXPECT_EQ(limits->value.back().def, c.last.def);
    }
  }
}

// The decoder also says how whole the list came: the entries received and the entries its
// count byte announces, read unsigned (none without a count byte).
TEST(Decoders, GroupListsCarryTheCountByteFirst) {
  struct Case {
    const char* name;
    std::vector<uint8_t> reply;
    std::optional<int32_t> count;  // none: no list
    std::vector<uint8_t> entries;
    std::optional<std::size_t> announced;
  };
  const Case cases[] = {
      {"entries", {0x03, 0x05, 0x07, 0x09}, 3, {5, 7, 9}, 3},
      {"count read as signed", {0x80, 0xFF}, -128, {255}, 128},
      {"count byte only", {0x05}, 5, {}, 5},
      {"no count byte", {}, std::nullopt, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded<std::optional<GroupListReply>> list = DecodeGroupList(c.reply);
    ASSERT_EQ(list.value.has_value(), c.count.has_value());
    if (list.value) {
      EXPECT_EQ(list.value->count, *c.count);
      EXPECT_EQ(list.value->entries, c.entries);
    }
    EXPECT_EQ(list.fill.bytes, c.reply.size());
    EXPECT_EQ(list.fill.items, c.entries.size());
    EXPECT_EQ(list.fill.announced, c.announced);
    EXPECT_EQ(list.fill.cutOff, 0u);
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
    const std::optional<EdsImage> image = DecodeEdsImage(c.reply);
    ASSERT_EQ(image.has_value(), c.taken);
    if (image) {
      EXPECT_EQ(image->bytes, c.reply);
      EXPECT_EQ(image->check.ok, c.ok);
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
