#include "config/outcomes.h"

#include <algorithm>

#include "config/texts.h"
#include "config/utf.h"
#include "core/page_table.h"
#include "link/bytes.h"
#include "printerdata/format.h"

namespace velmo::config {

namespace {

using Text = std::u16string;

// Every outcome's text, by its code. The parts of an outcome, by number:
//   {1} the row: "系统参数第 6 行“打印浓度”（参数 5）"   {2} its page   {3} its row, from 1
//   {4} the parameter   {5} the row's label as shown ("参数 n" without one)
//   {6} `first`   {7} `second`   {8} `third`   {9} the printer's bytes   {10} the file's label
//   {11} the file's bytes   {12} `where`   {13} `otherWhere`   {14} the page group
// A fault of the printer's own description says so first: "打印机的应答有误：".
constexpr struct {
  OutcomeCode code;
  const char16_t* form;
} kForms[] = {
    {OutcomeCode::kGroupMissing, u"{2}：文件中没有这一页（groups 中缺少第 {14} 项）"},
    {OutcomeCode::kLabelEmpty, u"打印机的应答有误：{2}第 {3} 行（参数 {4}）的标签是空的，无法与文件中的{10}比较"},
    {OutcomeCode::kLabelNotConvertible,
     u"打印机的应答有误：{2}第 {3} 行（参数 {4}）的标签无法按本机的代码页转换（字节 {9}），无法与文件中的{10}比较"},
    {OutcomeCode::kAnotherModel, u"文件属于另一型号的打印机：{1}，文件中为{10}（参数 {6}），见{12}"},
    {OutcomeCode::kAnotherModelLooksSame,
     u"文件属于另一型号的打印机：{1}，文件中为{10}（参数 {6}），见{12}（两者显示相同，字节不同：打印机 {9}，文件 {11}）"},
    {OutcomeCode::kRowCountDiffers, u"文件属于另一型号的打印机：{2}的行数不同，文件中 {6} 行，打印机 {7} 行"},
    {OutcomeCode::kTwoValues, u"{1}：同一参数在文件中有两个不同的值：{6}，见{12}；{7}，见{13}"},
    {OutcomeCode::kNoSuchParam, u"打印机的应答有误：{1}：打印机没有这个参数（它的页上列出了这个参数，却没有给出它的值）"},
    {OutcomeCode::kNoLimits, u"打印机的应答有误：{1}：打印机没有给出这个参数的范围，无法检查值 {6}"},
    {OutcomeCode::kOutOfLimits, u"{1}：值 {6} 超出打印机的范围 {7}..{8}，见{12}"},
    {OutcomeCode::kValueNameEmpty, u"打印机的应答有误：{1}的值 {6} 的名称（文字 {7}）是空的"},
    {OutcomeCode::kValueNameNotConvertible,
     u"打印机的应答有误：{1}的值 {6} 的名称（文字 {7}）无法按本机的代码页转换（字节 {9}）"},
    {OutcomeCode::kValuesEmpty, u"打印机的参数值应答是空的。"},
    {OutcomeCode::kValuesShort, u"打印机的参数值应答不完整：只有 {6} 个值，范围表有 {7} 项。"},
    {OutcomeCode::kValuesShortBefore, u"打印机的参数值应答不完整：只有 {6} 个值，之前读到 {7} 个。"},
    {OutcomeCode::kValuesCut, u"打印机的参数值应答不完整：收到 {6} 个字节，最后一个值被截断。"},
    {OutcomeCode::kListEmpty, u"{2}的列表应答是空的（没有计数字节）。"},
    {OutcomeCode::kListShort, u"{2}的列表应答不完整：计数为 {6}，只收到 {7} 项。"},
    {OutcomeCode::kPrintModeShort, u"打印机的参数值应答不完整：收到 {6} 个字节，打印模式（第一个值）需要 4 个字节。"},
    {OutcomeCode::kStatusWordsShort, u"打印机的状态应答不完整：收到 {6} 个字节，状态页显示的状态字需要 {7} 个字节。"},
    {OutcomeCode::kReadBackDiffers, u"{5}：写入 {6}，读回 {7}"},
    {OutcomeCode::kReadBackNotWritten, u"{5}：没有写入这个参数，读回 {7}"},
    {OutcomeCode::kReadBackMissing, u"{5}：写入 {6}，读回时没有这个参数"},
    {OutcomeCode::kRestoreDiffers, u"参数 {4}：读回 {6}，出厂默认值 {7}"},
    {OutcomeCode::kRestoreNoDefault, u"参数 {4}：读回 {6}，打印机没有给出它的出厂默认值"},
    {OutcomeCode::kIgnoredNoPage, u"这个参数不在任何一页上，apply 不写它"},
    {OutcomeCode::kIgnoredLimits, u"范围描述的是打印机本身，不是设置，apply 从不写它"},
    {OutcomeCode::kIgnoredValueName, u"值的名称描述的是打印机本身，不是设置，apply 从不写它（要改设置，请改 value）"},
    {OutcomeCode::kIgnoredLabelText, u"标签的文字描述的是打印机本身，apply 从不写它（比较的是 hex 中的字节）"},
    {OutcomeCode::kIgnoredCalibration,
     u"纵向校正参数是每台打印机自己的校准值，只在加 --include-calibration 时写入"},
};

// "未知的键“x”", "缺少键“x”"
Text Keyed(const char16_t* before, const std::string& key) { return before + ShownText(FromUtf8(key)) + texts::kQuoteEnd; }

Text HexOf(const std::string& bytes) {
  return FromUtf8(HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

Text OutcomeText(const Outcome& o) {
  const auto found = std::find_if(std::begin(kForms), std::end(kForms), [&o](const auto& f) { return f.code == o.code; });
  if (found == std::end(kForms)) return {};
  const auto n = [](const std::optional<int64_t>& number) { return Decimal(number.value_or(0)); };
  const Text page = o.group >= 0 ? ParamPageEntry(o.group).name : u"";
  const Text row = Decimal(o.row + 1), param = Decimal(o.param);
  const Text label = ShownText(o.label ? *o.label : texts::kParamWord + param);
  // The file's label as a person reads it: its text, or its bytes when it gives no text.
  const Text fileLabel = o.fileText ? u"“" + ShownText(FromUtf8(*o.fileText)) + u"”" : u"hex “" + HexOf(o.fileBytes) + u"”";
  return Fill(found->form, {Fill(u"{1}第 {2} 行“{3}”（参数 {4}）", {page, row, label, param}), page, row, param, label,
                            n(o.first), n(o.second), n(o.third), HexOf(o.bytes), fileLabel, HexOf(o.fileBytes), PlaceText(o.where),
                            PlaceText(o.otherWhere), Decimal(o.group)});
}

Text Fill(const char16_t* form, std::initializer_list<Text> parts) {
  Text filled;
  for (const char16_t* at = form; *at; ++at) {
    const char16_t* end = at + 1;
    std::size_t n = 0;
    for (; *at == u'{' && *end >= u'0' && *end <= u'9'; ++end) n = n * 10 + (*end - u'0');
    if (*end == u'}' && n >= 1 && n <= parts.size()) {
      filled += parts.begin()[n - 1];
      at = end;
    } else {
      filled += *at;
    }
  }
  return filled;
}

std::u16string DocumentFaultText(const printerfile::DocumentFault& fault) {
  using Code = printerfile::DocumentFault::Code;
  switch (fault.code) {
    case Code::kExpectedObject: return texts::kExpectedObject;
    case Code::kExpectedArray: return texts::kExpectedArray;
    case Code::kExpectedTwoLists: return texts::kExpectedTwoLists;
    case Code::kExpectedBool: return texts::kExpectedBool;
    case Code::kOutOfRange: return Decimal(fault.value) + texts::kNotBetween + Decimal(fault.lo) + u".." + Decimal(fault.hi);
    case Code::kNotANumber:
    case Code::kTooLarge: return texts::kExpectedInteger;
    case Code::kText: {
      printerfile::TextFault text;
      text.kind = fault.textKind;
      return text.OfHex() ? texts::kExpectedHex : texts::kExpectedText;
    }
    case Code::kUnknownKey: return Keyed(texts::kUnknownKey, fault.key);
    case Code::kMissingKey: return Keyed(texts::kMissingKey, fault.key);
    case Code::kDisagrees:
      return Decimal(fault.value) + texts::kDisagrees + FromUtf8(fault.text) + texts::kDisagreesWith + Decimal(fault.held) +
             texts::kDisagreesEnd;
    case Code::kNoRecord:
      return texts::kNoRecord + Decimal(fault.value) + (fault.key == "value" ? texts::kNoRecordValue : texts::kNoRecordLimits);
    case Code::kRowsBeyondCount: return texts::kRowsBeyondCount;
    case Code::kHexAndLength: return texts::kHexAndLength;
    case Code::kExpectedFrom: return texts::kExpectedFrom;
    case Code::kSyntax:
    case Code::kOnlyDefault:
    case Code::kExpectedString: break;
  }
  // A string where a text belongs (a value's name) is asked for as a text.
  return texts::kExpectedText;
}

std::u16string JsonFaultText(const printerfile::Fault& fault) {
  using printerfile::FaultCode;
  switch (fault.code) {
    case FaultCode::kExpectedValue: return texts::kJsonExpectedValue;
    case FaultCode::kEndedBeforeValue: return texts::kJsonEndedBeforeValue;
    case FaultCode::kExpectedKey: return texts::kJsonExpectedKey;
    case FaultCode::kExpectedColon: return texts::kJsonExpectedColon;
    case FaultCode::kExpectedCommaOrBrace: return texts::kJsonExpectedCommaOrBrace;
    case FaultCode::kExpectedCommaOrBracket: return texts::kJsonExpectedCommaOrBracket;
    case FaultCode::kNumberWithoutDigits: return texts::kJsonNumberWithoutDigits;
    case FaultCode::kFractionWithoutDigits: return texts::kJsonFractionWithoutDigits;
    case FaultCode::kExponentWithoutDigits: return texts::kJsonExponentWithoutDigits;
    case FaultCode::kBadUnicodeEscape: return texts::kJsonBadUnicodeEscape;
    case FaultCode::kLowSurrogateMissing: return texts::kJsonLowSurrogateMissing;
    case FaultCode::kHighSurrogateMissing: return texts::kJsonHighSurrogateMissing;
    case FaultCode::kUnknownEscape: return texts::kJsonUnknownEscape + ShownText(FromUtf8(fault.text));
    case FaultCode::kNotUtf8: return texts::kJsonNotUtf8;
    case FaultCode::kUnterminatedString: return texts::kJsonUnterminatedString;
    case FaultCode::kControlCharacter: return texts::kJsonControlCharacter;
    case FaultCode::kTrailingContent: return texts::kJsonTrailingContent;
    case FaultCode::kTooDeep: return texts::kJsonTooDeep + Decimal(printerfile::kMaxDepth) + texts::kJsonTooDeepEnd;
    case FaultCode::kKeyTwice: return texts::kJsonKeyTwice + ShownText(FromUtf8(fault.text)) + texts::kJsonKeyTwiceEnd;
    case FaultCode::kTooManyValues:
      return texts::kTooManyValues + Decimal(static_cast<int64_t>(fault.count)) + texts::kTooManyValuesCount;
  }
  return texts::kJsonExpectedValue;
}

// "第 12 行第 7 列（groups[0].rows[3]）"
std::u16string PlaceText(const FilePlace& at) {
  // Appended piece by piece (GCC 12 misjudges a literal put before a temporary string).
  std::u16string place(texts::kLine);
  place += Decimal(at.line);
  place += texts::kLineColumn;
  place += Decimal(at.column);
  place += texts::kColumn;
  if (!at.path.empty()) {
    place += u"（";
    place += ShownText(FromUtf8(at.path));
    place += u"）";
  }
  return place;
}

std::u16string SimulatorKeyText(const std::string& key) { return Keyed(u"“", key) + texts::kSimulatorOnly; }

}  // namespace velmo::config
