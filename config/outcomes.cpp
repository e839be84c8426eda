#include "config/outcomes.h"

#include "config/texts.h"
#include "config/utf.h"
#include "core/page_table.h"
#include "link/bytes.h"
#include "printerdata/format.h"

namespace velmo::config {

namespace {

using Text = std::u16string;

Text Quoted(const Text& text) { return u"“" + text + u"”"; }

Text HexOf(const std::string& bytes) {
  return FromUtf8(HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

Text N(const std::optional<int64_t>& number) { return Decimal(number.value_or(0)); }

Text Page(const Outcome& o) { return ParamPageEntry(o.group).name; }

Text ParamNamed(int param) { return (Text(u"（") += texts::kParamWord) + Decimal(param) + u"）"; }

// "系统参数第 3 行"
Text RowWhere(const Outcome& o) { return Page(o) + texts::kRowWord + Decimal(o.row + 1) + texts::kRowWordEnd; }

// "系统参数第 3 行“打印模式”（参数 0）"
Text RowName(const Outcome& o) { return RowWhere(o) + Quoted(RowLabel(o.label, o.param)) + ParamNamed(o.param); }

// The file's label as a person reads it: its text, or its bytes when it gives no text.
Text FileLabel(const Outcome& o) {
  return o.fileText ? Quoted(ShownText(FromUtf8(*o.fileText))) : u"hex " + Quoted(HexOf(o.fileBytes));
}

Text Refused(const Outcome& o) {
  switch (o.code) {
    case OutcomeCode::kGroupMissing:
      return Page(o) + u"：" + texts::kGroupMissing + Decimal(o.group) + texts::kGroupMissingEnd;
    case OutcomeCode::kLabelEmpty:
    case OutcomeCode::kLabelNotConvertible:
      return texts::kPrinterAnswerWrong + RowWhere(o) + ParamNamed(o.param) +
             (o.code == OutcomeCode::kLabelEmpty
                  ? Text(texts::kLabelEmpty)
                  : texts::kLabelNotConvertible + HexOf(o.bytes) + texts::kLabelNotConvertibleEnd) +
             texts::kCannotCompareWith + FileLabel(o) + texts::kCannotCompareEnd;
    case OutcomeCode::kAnotherModel:
    case OutcomeCode::kAnotherModelLooksSame:
      return texts::kAnotherModel + RowName(o) + texts::kInFile + FileLabel(o) + ParamNamed(int(*o.first)) +
             texts::kSee + o.where +
             (o.code == OutcomeCode::kAnotherModel ? Text()
                                                    : texts::kSameAsShown + HexOf(o.bytes) + texts::kSameAsShownFile +
                                                          HexOf(o.fileBytes) + texts::kSameAsShownEnd);
    case OutcomeCode::kRowCountDiffers:
      return texts::kAnotherModel + Page(o) + texts::kRowCountDiffers + N(o.first) + texts::kPrinterHas +
             N(o.second) + texts::kRowCountEnd;
    case OutcomeCode::kTwoValues:
      return RowName(o) + texts::kTwoValues + N(o.first) + texts::kSee + o.where + u"；" + N(o.second) + texts::kSee +
             o.otherWhere;
    case OutcomeCode::kNoSuchParam:
      return texts::kPrinterAnswerWrong + RowName(o) + u"：" + texts::kNoSuchParam + texts::kNoSuchParamOnPage;
    case OutcomeCode::kNoLimits:
      return texts::kPrinterAnswerWrong + RowName(o) + u"：" + texts::kNoLimits + N(o.first);
    case OutcomeCode::kOutOfLimits:
      return RowName(o) + u"：" + texts::kValueWord + N(o.first) + texts::kOutOfLimits + N(o.second) + u".." +
             N(o.third) + texts::kSee + o.where;
    case OutcomeCode::kValueNameEmpty:
    case OutcomeCode::kValueNameNotConvertible:
      return texts::kPrinterAnswerWrong + RowName(o) + texts::kValueNameOf + N(o.first) + texts::kValueNameNumber +
             N(o.second) +
             (o.code == OutcomeCode::kValueNameEmpty
                  ? Text(texts::kValueNameEmpty)
                  : texts::kValueNameNotConvertible + HexOf(o.bytes) + texts::kValueNameNotConvertibleEnd);
    default:
      return {};
  }
}

}  // namespace

Text RowLabel(const std::optional<Text>& label, int param) {
  return ShownText(label ? *label : texts::kParamWord + Decimal(param));
}

Text OutcomeText(const Outcome& o) {
  switch (o.code) {
    case OutcomeCode::kValuesEmpty:
      return texts::kValuesEmpty;
    case OutcomeCode::kValuesShort:
      return texts::kValuesShort + N(o.first) + texts::kValuesShortLimits + N(o.second) + texts::kValuesShortEnd;
    case OutcomeCode::kValuesShortBefore:
      return texts::kValuesShort + N(o.first) + texts::kValuesShortBefore + N(o.second) + texts::kValuesShortBeforeEnd;
    case OutcomeCode::kValuesCut:
      return texts::kValuesCut + N(o.first) + texts::kValuesCutEnd;
    case OutcomeCode::kListEmpty:
      return Page(o) + texts::kListEmpty;
    case OutcomeCode::kListShort:
      return Page(o) + texts::kListShort + N(o.first) + texts::kListShortReceived + N(o.second) + texts::kListShortEnd;
    case OutcomeCode::kPrintModeShort:
      return texts::kPrintModeShort + N(o.first) + texts::kPrintModeShortEnd;
    case OutcomeCode::kStatusWordsShort:
      return texts::kStatusWordsShort + N(o.first) + texts::kStatusWordsShortNeeds + N(o.second) +
             texts::kStatusWordsShortEnd;
    case OutcomeCode::kReadBackDiffers:
      return RowLabel(o.label, o.param) + (o.first ? texts::kWroteReads + N(o.first) : Text(texts::kWroteNothing)) +
             (o.second ? texts::kReads + N(o.second) : Text(texts::kReadsNothing));
    case OutcomeCode::kRestoreDiffers:
      return texts::kParamWord + Decimal(o.param) + texts::kReadsNow + N(o.first) +
             (o.second ? texts::kFactoryDefault + N(o.second) : Text(texts::kNoFactoryDefault));
    case OutcomeCode::kIgnoredNoPage:
      return texts::kIgnoredNoPage;
    case OutcomeCode::kIgnoredLimits:
      return texts::kIgnoredLimits;
    case OutcomeCode::kIgnoredValueName:
      return texts::kIgnoredValueName;
    case OutcomeCode::kIgnoredLabelText:
      return texts::kIgnoredLabelText;
    case OutcomeCode::kIgnoredCalibration:
      return texts::kIgnoredCalibration;
    default:
      return Refused(o);
  }
}

}  // namespace velmo::config
