#include <gtest/gtest.h>

#include "core/port_messages.h"
#include "printerdata/readers.h"
#include "printerdata/text.h"
#include "stub.h"
#include "words.h"

using namespace velmo;
using namespace velmo::expect;

namespace {

struct Readers : ::testing::Test {
  // The readers show nothing; what the user is told of their outcomes (the core's
  // PortMessages) is checked beside the outcomes.
  Readers() : loader(MakeSystemPortLoader(STUB_PORT_PATH)), port(*loader), messages(sink) {
    port.SetListener(&messages);
  }
  // The outcome's warnings, told as the program tells them.
  ReadOutcome Told(ReadOutcome outcome) {
    messages.Show(outcome.warnings);
    return outcome;
  }
  Stub stub;
  RecordingSink sink;
  std::unique_ptr<PortLoader> loader;
  PrinterPort port;
  PortMessages messages;
  PrinterData data;
};

}  // namespace

TEST_F(Readers, ValuesAndStatusWords) {
  stub.Reply(Le({5, -1, 300}));
  ReadParamValues(port, data);
  EXPECT_EQ(data.pnt_params, (std::vector<int32_t>{5, -1, 300}));
  EXPECT_TRUE(IncludesInOrder(stub.Exchanges(), {Query({0x17, 0x00, 0x02}, 960)}));

  // Odd-sized reply: the trailing bytes are ignored.
  stub.Reply({7, 0, 0, 0, 1, 2});
  ReadStatusWords(port, data);
  EXPECT_EQ(data.StatusWords, (std::vector<int32_t>{7}));

  // An empty reply keeps the count and the values.
  stub.Reply({});
  ReadParamValues(port, data);
  ReadStatusWords(port, data);
  EXPECT_EQ(data.pnt_params, (std::vector<int32_t>{5, -1, 300}));
  EXPECT_EQ(data.StatusWords, (std::vector<int32_t>{7}));

  // An over-long claim reads at most the capacity.
  stub.Reply(Le({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  stub.ReportLength(100000);
  ReadStatusWords(port, data);
  EXPECT_EQ(data.StatusWords.size(), 16u);
}

TEST_F(Readers, Limits) {
  std::vector<uint8_t> reply = Le({10, 0, 3, 5, -5, 0});
  reply.push_back(0xAA);  // 25 bytes: two records, and a byte of a third cut off
  stub.Reply(reply);
  const ReadOutcome cut = ReadParamLimits(port, data);
  EXPECT_EQ(cut.fill.items, 2u);
  EXPECT_EQ(cut.fill.cutOff, 1u);
  ASSERT_EQ(data.ParamLimits.size(), 2u);
  EXPECT_EQ(data.ParamLimits[1].maximum, 5);
  EXPECT_EQ(data.ParamLimits[1].minimum, -5);
  EXPECT_EQ(data.ParamLimits[1].def, 0);
  ASSERT_NE(data.Limit(1), nullptr);
  EXPECT_EQ(data.Limit(2), nullptr);

  stub.Reply(std::vector<uint8_t>(1536, 0));
  EXPECT_TRUE(Told(ReadParamLimits(port, data)).warnings.empty());
  EXPECT_EQ(data.ParamLimits.size(), 128u);
  EXPECT_TRUE(sink.messages.empty());

  stub.Reply(Le({1, 1, 1}));
  stub.ReportLength(1537);
  const ReadOutcome tooLong = Told(ReadParamLimits(port, data));
  ASSERT_EQ(tooLong.warnings.size(), 1u);
  EXPECT_EQ(tooLong.warnings[0].code, WarningCode::kLimitsTooLong);
  EXPECT_EQ(tooLong.warnings[0].first, 1537u);
  // The raw reply stays reachable: the buffer up to its capacity, as the length claimed more.
  EXPECT_EQ(tooLong.transaction.reply.reportedLength, 1537u);
  ASSERT_EQ(tooLong.transaction.reply.bytes.size(), 1536u);
  EXPECT_EQ(std::vector<uint8_t>(tooLong.transaction.reply.bytes.begin(), tooLong.transaction.reply.bytes.begin() + 12),
            Le({1, 1, 1}));
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], u"Error too big! EDS_LMT_SIZE:1537");
  EXPECT_EQ(data.ParamLimits.size(), 128u);

  // An empty reply keeps the table as it was.
  stub.Reply({});
  EXPECT_EQ(ReadParamLimits(port, data).fill.bytes, 0u);
  EXPECT_EQ(data.ParamLimits.size(), 128u);
}

TEST_F(Readers, GroupLists) {
  ParamGroupTable group;
  stub.Reply({0x03, 0x05, 0x07, 0x09});
  ReadGroupList(port, 0, group);
  EXPECT_EQ(group.count, 3);
  EXPECT_EQ(group.paramIndex, (std::vector<uint8_t>{5, 7, 9}));
  EXPECT_TRUE(IncludesInOrder(stub.Exchanges(), {Query({0x17, 0x02, 0x00}, 1960)}));

  stub.Reply({0x80, 0xFF});
  ReadGroupList(port, 1, group);
  EXPECT_EQ(group.count, -128);  // the list read second sets the count that stays
  EXPECT_EQ(group.textBase, (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(group.paramIndex, (std::vector<uint8_t>{5, 7, 9}));

  // No count byte: the group stays as it was.
  stub.Reply({});
  ReadGroupList(port, 0, group);
  EXPECT_EQ(group.count, -128);
  EXPECT_EQ(group.paramIndex, (std::vector<uint8_t>{5, 7, 9}));
}

TEST_F(Readers, SelectGroupSendsTheControlCommand) {
  EXPECT_EQ(SelectParamGroup(port, 2).status, PortStatus::kSent);
  EXPECT_TRUE(SameExchanges(stub.Exchanges(), {Open(), Control({0x18, 0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07})}));
}

TEST_F(Readers, Texts) {
  stub.Reply({0xB4, 0xF2, 0xD3, 0xA1, 0x00, 'x', 'y'});  // "打印" in GBK, then bytes after the zero
  TextResult label = ReadParamLabel(port, 3);
  EXPECT_EQ(label.status, kTextOk);
  ASSERT_TRUE(label.text);
  EXPECT_EQ(*label.text, u"打印");
  // The raw bytes stay reachable, and the text's own bytes are cut from them.
  EXPECT_EQ(label.transaction.reply.bytes, (std::vector<uint8_t>{0xB4, 0xF2, 0xD3, 0xA1, 0x00, 'x', 'y'}));
  EXPECT_EQ(label.transaction.capacity, 1960u);
  EXPECT_TRUE(IncludesInOrder(stub.Exchanges(), {Query({0x17, 0x03, 0x03}, 1960)}));

  stub.Reply({});
  TextResult empty = ReadValueText(port, 250);
  ASSERT_TRUE(empty.text);
  EXPECT_EQ(*empty.text, u"");
  EXPECT_TRUE(IncludesInOrder(stub.Exchanges(), {Query({0x17, 0x01, 0xFA}, 512)}));

  // A reply that fills the buffer is cut at 511 bytes.
  stub.Reply(std::vector<uint8_t>(512, 'A'));
  TextResult full = ReadValueText(port, 1);
  ASSERT_TRUE(full.text);
  EXPECT_EQ(full.text->size(), 511u);

  stub.Reply({0x81, 0x20});  // not GBK
  TextResult bad = ReadParamLabel(port, 0);
  EXPECT_EQ(bad.status, kTextNotConvertible);
  EXPECT_FALSE(bad.text);

  stub.Open(0);
  TextResult notReady = ReadParamLabel(port, 0);
  EXPECT_EQ(notReady.status, kTextOk);
  EXPECT_FALSE(notReady.text);
  EXPECT_EQ(notReady.transaction.status, PortStatus::kPortNotReady);
}

TEST_F(Readers, EdsImage) {
  // CRC of 01 02 03 04 is 0x2BA1: low byte, high byte, 0, 0.
  stub.Reply({1, 2, 3, 4, 0xA1, 0x2B, 0, 0});
  EXPECT_TRUE(Told(ReadEdsImage(port, data)).warnings.empty());
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(data.EdsImage.size(), 8u);

  stub.Reply({1, 2, 3, 4, 0xA1, 0x2B, 1, 0});  // nonzero high half always fails
  const ReadOutcome bad = Told(ReadEdsImage(port, data));
  ASSERT_EQ(bad.warnings.size(), 1u);
  EXPECT_EQ(bad.warnings[0].code, WarningCode::kEdsCheckFailed);
  EXPECT_EQ(bad.warnings[0].first, 0x2BA1u);
  EXPECT_EQ(bad.warnings[0].second, 0x12BA1u);
  EXPECT_EQ(bad.transaction.reply.bytes, (std::vector<uint8_t>{1, 2, 3, 4, 0xA1, 0x2B, 1, 0}));
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0], u"eds data bad!");
  EXPECT_EQ(sink.messages[1], u"cr:0x2ba1 0x12ba1");
  EXPECT_EQ(data.EdsImage[6], 1);  // the image stays as read

  sink.messages.clear();
  stub.Reply({1, 2, 3});  // shorter than 4: nothing
  EXPECT_TRUE(Told(ReadEdsImage(port, data)).warnings.empty());
  EXPECT_TRUE(sink.messages.empty());
  EXPECT_EQ(data.EdsImage.size(), 8u);
}

TEST_F(Readers, NothingChangesWithoutTheLibrary) {
  RecordingSink missingSink;
  PortMessages missingMessages(missingSink);
  auto missing = MakeSystemPortLoader("libNoSuchPortComponent.so");
  PrinterPort absent(*missing);
  absent.SetListener(&missingMessages);
  data.pnt_params = {1, 2};
  ParamGroupTable group;
  group.count = 4;
  EXPECT_FALSE(ReadParamValues(absent, data).transaction.loaded);
  EXPECT_EQ(ReadGroupList(absent, 0, group).transaction.status, PortStatus::kLibraryMissing);
  EXPECT_TRUE(ReadEdsImage(absent, data).warnings.empty());
  EXPECT_EQ(data.pnt_params, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(group.count, 4);
  // One message for each transaction that found no component.
  ASSERT_EQ(missingSink.messages.size(), 3u);
  EXPECT_EQ(missingSink.messages[0], u"找不到VelmoDotPrinterUSBPort.dll文件!");
}

// A message reaches the sink as data, its code with its numbers; the core's texts make it
// what the user reads. A warning is its messages in order.
TEST(PortMessageTexts, EachCodeWithItsNumbers) {
  const struct {
    Message message;
    std::u16string text;
  } cases[] = {
      {{MessageCode::kLibraryNotFound}, u"找不到VelmoDotPrinterUSBPort.dll文件!"},
      {{MessageCode::kEdsBad}, u"eds data bad!"},
      {{MessageCode::kEdsCrc, 0x2ba1, 0x12ba1}, u"cr:0x2ba1 0x12ba1"},
      {{MessageCode::kLimitsTooBig, 1537}, u"Error too big! EDS_LMT_SIZE:1537"},
      {{MessageCode::kLimitsTooBig, 0xFFFFFFFFu}, u"Error too big! EDS_LMT_SIZE:-1"},  // sent signed
      {{MessageCode::kWriteDone}, u"成功修改打印机设置,程序自动关闭!"},
      {{MessageCode::kWriteFailed}, u"写入打印机失败,设置未保存!"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageText(c.message), c.text);

  const std::vector<Message> eds = WarningMessages({WarningCode::kEdsCheckFailed, 0x2ba1, 0x12ba1});
  ASSERT_EQ(eds.size(), 2u);
  EXPECT_EQ(eds[0].code, MessageCode::kEdsBad);
  EXPECT_EQ(eds[1].code, MessageCode::kEdsCrc);
  EXPECT_EQ(eds[1].first, 0x2ba1u);
  EXPECT_EQ(eds[1].second, 0x12ba1u);
  const std::vector<Message> limits = WarningMessages({WarningCode::kLimitsTooLong, 1537, 0});
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0].code, MessageCode::kLimitsTooBig);
  EXPECT_EQ(limits[0].first, 1537u);
}
