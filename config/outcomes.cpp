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
using printerfile::FaultCode;
using DocumentCode = printerfile::DocumentFault::Code;

template <typename Code>
struct Form {
  Code code;
  const char16_t* form;
};

// The template of `code` in a table of them; `none` for a code the table lacks.
template <typename Code, std::size_t n>
const char16_t* FormOf(const Form<Code> (&table)[n], Code code, const char16_t* none) {
  const auto found = std::find_if(std::begin(table), std::end(table), [code](const auto& f) { return f.code == code; });
  return found == std::end(table) ? none : found->form;
}

// Every outcome's text, by its code. The parts of an outcome, by number:
//   {1} the row: "系统参数第 6 行“打印浓度”（参数 5）"   {2} its page   {3} its row, from 1
//   {4} the parameter   {5} the row's label as shown ("参数 n" without one)
//   {6} `first`   {7} `second`   {8} `third`   {9} the printer's bytes   {10} the file's label
//   {11} the file's bytes   {12} `where`   {13} `otherWhere`   {14} the page group
// A fault of the printer's own description says so first: "打印机的应答有误：".
constexpr Form<OutcomeCode> kForms[] = {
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

// What the format's reader found wrong with a file that is no JSON, said after kNotJson in
// brackets: {1} the text the fault names, {2} the number.
constexpr Form<FaultCode> kJsonForms[] = {
    {FaultCode::kExpectedValue, u"这里应为一个 JSON 值"},
    {FaultCode::kEndedBeforeValue, u"文档在应为值的地方结束了"},
    {FaultCode::kExpectedKey, u"这里应为一个用双引号括起的键"},
    {FaultCode::kExpectedColon, u"键的后面应为“:”"},
    {FaultCode::kExpectedCommaOrBrace, u"这里应为“,”或“}”"},
    {FaultCode::kExpectedCommaOrBracket, u"这里应为“,”或“]”"},
    {FaultCode::kNumberWithoutDigits, u"数字缺少数位"},
    {FaultCode::kFractionWithoutDigits, u"小数点后缺少数位"},
    {FaultCode::kExponentWithoutDigits, u"指数缺少数位"},
    {FaultCode::kBadUnicodeEscape, u"\\u 后面应为四位十六进制数"},
    {FaultCode::kLowSurrogateMissing, u"代理对缺少后半"},
    {FaultCode::kHighSurrogateMissing, u"代理对缺少前半"},
    {FaultCode::kUnknownEscape, u"未知的转义序列 \\{1}"},
    {FaultCode::kNotUtf8, u"不是 UTF-8 编码的字节"},
    {FaultCode::kUnterminatedString, u"文字缺少结尾的双引号"},
    {FaultCode::kControlCharacter, u"文字中有控制字符（应写成转义序列）"},
    {FaultCode::kTrailingContent, u"文档结束后还有多余的内容"},
    {FaultCode::kTooDeep, u"嵌套超过 {2} 层"},
    {FaultCode::kKeyTwice, u"键“{1}”出现了两次"},
    // A file of far more values than a settings file holds.
    {FaultCode::kTooManyValues, u"文件中的值太多（{2} 个），设置文件不会有这么多"},
};

// What is wrong with a printer file that the format's reader refused: {1} `value`, {2} `lo`,
// {3} `hi`, {4} `key`, {5} `text`, {6} `held`. A string where a text belongs (a value's name)
// is asked for as a text.
constexpr char16_t kExpectedText[] = u"应为文字，或 {\"text\": …, \"hex\": …}";
constexpr char16_t kExpectedHex[] = u"hex 应为以空格分开的字节，每个字节两位十六进制数";
constexpr char16_t kNoRecordLimits[] = u"文件的 parameters 中没有参数 {1} 的范围";
constexpr Form<DocumentCode> kDocumentForms[] = {
    {DocumentCode::kExpectedObject, u"应为 JSON 对象 {…}"},
    {DocumentCode::kExpectedArray, u"应为数组 […]"},
    {DocumentCode::kExpectedTwoLists, u"应为两个对象的数组 [{…}, {…}]"},
    {DocumentCode::kExpectedBool, u"应为 true 或 false"},
    {DocumentCode::kOutOfRange, u"{1} 不在范围 {2}..{3}"},
    {DocumentCode::kNotANumber, u"应为整数"},
    {DocumentCode::kTooLarge, u"应为整数"},
    {DocumentCode::kUnknownKey, u"未知的键“{4}”"},
    {DocumentCode::kMissingKey, u"缺少键“{4}”"},
    // "值 2 与 parameters[5].value 的 1 不同"
    {DocumentCode::kDisagrees, u"{1} 与 {5} 的 {6} 不同（两处应一致）"},
    {DocumentCode::kNoRecord, u"文件的 parameters 中没有参数 {1} 的值"},
    {DocumentCode::kRowsBeyondCount, u"超过 255 行，计数字节容纳不下：请给出 count"},
    {DocumentCode::kHexAndLength, u"hex 和 length 只能给出一个"},
    {DocumentCode::kExpectedFrom, u"应为 {\"命令名或 OpenUSBPort\": n}"},
};

Text HexOf(const std::string& bytes) {
  return FromUtf8(HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

Text OutcomeText(const Outcome& o) {
  const auto n = [](const std::optional<int64_t>& number) { return Decimal(number.value_or(0)); };
  const Text page = o.group >= 0 ? ParamPageEntry(o.group).name : u"";
  const Text row = Decimal(o.row + 1), param = Decimal(o.param);
  const Text label = ShownText(o.label ? *o.label : texts::kParamWord + param);
  // The file's label as a person reads it: its text, or its bytes when it gives no text.
  const Text fileLabel = o.fileText ? u"“" + ShownText(*o.fileText) + u"”" : u"hex “" + HexOf(o.fileBytes) + u"”";
  return Fill(FormOf(kForms, o.code, u""),
              {Fill(u"{1}第 {2} 行“{3}”（参数 {4}）", {page, row, label, param}), page, row, param, label, n(o.first),
               n(o.second), n(o.third), HexOf(o.bytes), fileLabel, HexOf(o.fileBytes), PlaceText(o.where),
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
  printerfile::TextFault text;
  text.kind = fault.textKind;
  const bool hex = fault.code == DocumentCode::kText && text.OfHex();
  const bool limits = fault.code == DocumentCode::kNoRecord && fault.key != "value";
  const char16_t* form = hex ? kExpectedHex : limits ? kNoRecordLimits : FormOf(kDocumentForms, fault.code, kExpectedText);
  return Fill(form, {Decimal(fault.value), Decimal(fault.lo), Decimal(fault.hi), ShownText(fault.key),
                     FromUtf8(fault.text), Decimal(fault.held)});
}

std::u16string JsonFaultText(const printerfile::Fault& fault) {
  const int64_t number = fault.code == FaultCode::kTooDeep ? printerfile::kMaxDepth : static_cast<int64_t>(fault.count);
  return Fill(FormOf(kJsonForms, fault.code, kJsonForms[0].form), {ShownText(fault.text), Decimal(number)});
}

std::u16string PlaceText(const FilePlace& at) {
  return Fill(at.path.empty() ? texts::kPlace : texts::kPlaceAndPath, {Decimal(at.line), Decimal(at.column), ShownText(at.path)});
}

}  // namespace velmo::config
