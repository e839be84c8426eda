#include "config/settings_file.h"

#include <algorithm>
#include <map>

#include "config/texts.h"
#include "config/utf.h"
#include "core/row_plan.h"
#include "printerdata/format.h"
#include "printerfile/document.h"
#include "printerfile/fields.h"

namespace velmo::config {

namespace {

using JsonValue = printerfile::Value;
using printerfile::Number;
using printerfile::TextFault;

std::u16string Place(const JsonValue& v, const std::string& path) {
  // Appended piece by piece (GCC 12 misjudges a literal put before a temporary string).
  std::u16string place(texts::kLine);
  place += Decimal(v.line);
  place += texts::kLineColumn;
  place += Decimal(v.column);
  place += texts::kColumn;
  if (!path.empty()) {
    place += u"（";
    place += ShownText(FromUtf8(path));
    place += u"）";
  }
  return place;
}

FilePlace At(const JsonValue& v, const std::string& path) { return {path, v.line, v.column}; }

// Reads the file's form; the first fault ends the reading.
class FileReader {
 public:
  std::u16string error;
  FilePlace errorAt;

  bool Fail(const JsonValue& at, const std::string& path, const std::u16string& what) {
    if (error.empty()) {
      error = Place(at, path) + u"：" + what;
      errorAt = At(at, path);
    }
    return false;
  }

  // The limits a row or a parameters entry gives.
  bool Limits(const JsonValue& v, const std::string& path, FileLimits& limits) {
    limits.place = At(v, path);
    const std::pair<const char*, std::optional<int32_t>*> keys[] = {
        {"min", &limits.minimum}, {"max", &limits.maximum}, {"default", &limits.def}};
    for (const auto& key : keys) {
      if (const JsonValue* number = v.Find(key.first)) {
        int64_t n = 0;
        if (!Int(*number, path + "." + key.first, INT32_MIN, INT32_MAX, n)) return false;
        *key.second = static_cast<int32_t>(n);
      }
    }
    return true;
  }

  bool Keys(const JsonValue& object, const std::string& path, std::initializer_list<const char*> allowed) {
    if (!object.IsObject()) return Fail(object, path, texts::kExpectedObject);
    if (const auto* unknown = printerfile::UnknownKey(object, allowed)) {
      return Fail(unknown->second, path.empty() ? unknown->first : path + "." + unknown->first,
                  texts::kUnknownKey + ShownText(FromUtf8(unknown->first)) + texts::kQuoteEnd);
    }
    return true;
  }

  // A number in a form the format allows (printerfile/fields.h), within lo..hi.
  bool Int(const JsonValue& v, const std::string& path, int64_t lo, int64_t hi, int64_t& out) {
    const Number n = printerfile::ReadNumber(v, lo, hi);
    if (n.fault == Number::Fault::kOutOfRange) {
      return Fail(v, path, Decimal(n.value) + texts::kNotBetween + Decimal(lo) + u".." + Decimal(hi));
    }
    if (!n) return Fail(v, path, texts::kExpectedInteger);
    out = n.value;
    return true;
  }

  // A label: a text, or {"text": ..., "hex": ...} where the bytes count.
  bool Label(const JsonValue& v, const std::string& path, FileRow& row) {
    printerfile::Text read;
    const TextFault fault = printerfile::ReadText(v, read);
    if (fault) {
      std::u16string what = fault.OfHex() ? texts::kExpectedHex : texts::kExpectedText;
      if (fault.kind == TextFault::Kind::kUnknownKey) what = texts::kUnknownKey + ShownText(FromUtf8(fault.key)) + texts::kQuoteEnd;
      return Fail(*fault.at, path + fault.Below(), what);
    }
    row.labelText = read.text;
    if (read.bytes) {
      // The text is what the bytes say up to their first zero byte, as for the printer's own.
      row.labelBytes = read.bytes->substr(0, read.bytes->find('\0'));
    }
    return true;
  }

  // A row the page shows needs its label; the others are kept only to describe the lists.
  // A row beyond the printer's list of parameters (`listed`: within it) has none.
  bool Row(const JsonValue& v, const std::string& path, bool shown, bool listed, FileRow& row,
           const JsonValue*& valueAt) {
    if (!Keys(v, path, {"param", "label", "base", "min", "max", "default", "value", "valueName"})) return false;
    row.place = Place(v, path);
    row.rowAt = At(v, path);
    const JsonValue* param = v.Find("param");
    if (!param && listed) return Fail(v, path, texts::kMissingKey + std::u16string(u"param") + texts::kQuoteEnd);
    int64_t n = 0;
    if (param && !Int(*param, path + ".param", 0, 255, n)) return false;
    row.param = static_cast<uint8_t>(n);
    const JsonValue* label = v.Find("label");
    if (!label && shown) return Fail(v, path, texts::kMissingKey + std::u16string(u"label") + texts::kQuoteEnd);
    if (label && !Label(*label, path + ".label", row)) return false;
    // The rest describes the printer: kept to tell an edit of it, never written.
    if (const JsonValue* number = v.Find("base")) {
      if (!Int(*number, path + ".base", printerfile::kBaseFirst, printerfile::kBaseLast, n)) return false;
      row.base = static_cast<int32_t>(n);
    }
    if (!Limits(v, path, row.limits)) return false;
    if (const JsonValue* name = v.Find("valueName")) {
      if (!name->IsString()) return Fail(*name, path + ".valueName", texts::kExpectedText);
      row.valueName = name->text;
    }
    valueAt = v.Find("value");
    if (valueAt) {
      if (!Int(*valueAt, path + ".value", INT32_MIN, INT32_MAX, n)) return false;
      row.value = static_cast<int32_t>(n);
      row.valuePlace = Place(*valueAt, path + ".value");
      row.valueAt = At(*valueAt, path + ".value");
    }
    return true;
  }

  bool Document(const JsonValue& doc, SettingsFile& file) {
    // A dump's keys and a profile's of the simulated printer ("faults", "stages": the
    // simulator's own, never read here).
    if (!Keys(doc, "", {"warnings", "firmware", "codePage", "statusWords", "groups", "parameters", "limitsCount",
                        "valuesCount", "valueTexts", "eds", "memory", "faults", "stages"})) {
      return false;
    }
    // The values the file's parameters give, which its rows must agree with.
    std::map<uint8_t, std::pair<int32_t, const JsonValue*>> paramValues;
    const JsonValue* parameters = doc.Find("parameters");
    int64_t valuesCount = INT64_MAX;
    if (const JsonValue* count = doc.Find("valuesCount")) {
      if (!Int(*count, "valuesCount", 0, 1 << 20, valuesCount)) return false;
    }
    if (parameters) {
      if (!parameters->IsArray()) return Fail(*parameters, "parameters", texts::kExpectedArray);
      for (std::size_t p = 0; p < parameters->items.size(); ++p) {
        const std::string path = "parameters[" + std::to_string(p) + "]";
        const JsonValue& parameter = parameters->items[p];
        if (!Keys(parameter, path, {"min", "max", "default", "value"})) return false;
        int64_t n = 0;
        FileParam read;
        if (!Limits(parameter, path, read.limits)) return false;
        if (const JsonValue* value = parameter.Find("value")) {
          if (!Int(*value, path + ".value", INT32_MIN, INT32_MAX, n)) return false;
          if (p <= 255 && static_cast<int64_t>(p) < valuesCount) {
            paramValues[static_cast<uint8_t>(p)] = {static_cast<int32_t>(n), value};
            read.value = static_cast<int32_t>(n);
            read.valueAt = At(*value, path + ".value");
          }
        }
        if (p <= 255) file.parameters.push_back(std::move(read));
      }
    }

    // The value names, for showing values; an entry of another form names nothing.
    if (const JsonValue* names = doc.Find("valueTexts"); names && names->IsObject()) {
      for (const auto& entry : names->members) {
        const JsonValue* text = entry.second.IsString() ? &entry.second : entry.second.Find("text");
        const Number n = printerfile::ReadKeyNumber(entry.first, 0, 255);
        if (!text || !text->IsString() || !n) continue;
        file.valueTexts[static_cast<int>(n.value)] = text->text;
      }
    }

    const JsonValue* groups = doc.Find("groups");
    if (!groups) return Fail(doc, "", texts::kMissingKey + std::u16string(u"groups") + texts::kQuoteEnd);
    if (!groups->IsArray()) return Fail(*groups, "groups", texts::kExpectedArray);
    for (std::size_t g = 0; g < groups->items.size(); ++g) {
      const std::string path = "groups[" + std::to_string(g) + "]";
      const JsonValue& group = groups->items[g];
      if (!Keys(group, path, {"count", "shown", "lists", "rows"})) return false;
      const JsonValue* rows = group.Find("rows");
      if (rows && !rows->IsArray()) return Fail(*rows, path + ".rows", texts::kExpectedArray);
      const std::size_t listed = rows ? rows->items.size() : 0;
      // The rows a page shows, as the count byte says: a negative count is a huge unsigned one.
      int64_t count = static_cast<int64_t>(listed);
      if (const JsonValue* c = group.Find("count")) {
        if (!Int(*c, path + ".count", -128, 255, count)) return false;
      }
      // A printer whose two lists disagree: how many rows each list holds (0 the
      // parameters, 1 the bases), and each list's count byte, which only the simulated
      // printer needs.
      std::array<std::size_t, 2> entries{listed, listed};
      if (const JsonValue* lists = group.Find("lists")) {
        if (!lists->IsArray() || lists->items.size() != 2) return Fail(*lists, path + ".lists", texts::kExpectedTwoLists);
        for (std::size_t k = 0; k < 2; ++k) {
          const std::string listPath = path + ".lists[" + std::to_string(k) + "]";
          const JsonValue& list = lists->items[k];
          if (!Keys(list, listPath, {"count", "entries"})) return false;
          int64_t n = 0;
          if (const JsonValue* c = list.Find("count")) {
            if (!Int(*c, listPath + ".count", -128, 255, n)) return false;
          }
          if (const JsonValue* e = list.Find("entries")) {
            if (!Int(*e, listPath + ".entries", 0, static_cast<int64_t>(listed), n)) return false;
            entries[k] = static_cast<std::size_t>(n);
          }
        }
      }
      const std::size_t shown = ShownRowCount(static_cast<int32_t>(count), std::min(entries[0], entries[1]));
      // What the dump says the monitor showed is for the reader: the count decides.
      if (const JsonValue* marked = group.Find("shown")) {
        int64_t n = 0;
        if (!Int(*marked, path + ".shown", 0, MAX_PARAM_ROWS, n)) return false;
      }
      FileGroup read;
      read.present = true;
      for (std::size_t r = 0; r < listed; ++r) {
        const std::string rowPath = path + ".rows[" + std::to_string(r) + "]";
        FileRow row;
        const JsonValue* valueAt = nullptr;
        const bool hasParam = r < entries[0];
        if (!Row(rows->items[r], rowPath, r < shown, hasParam, row, valueAt)) return false;
        const auto given = hasParam ? paramValues.find(row.param) : paramValues.end();
        if (given != paramValues.end()) {
          if (row.value && *row.value != given->second.first) {
            return Fail(*valueAt, rowPath + ".value",
                        Decimal(*row.value) + texts::kDisagrees + u"parameters[" + Decimal(row.param) + u"].value" +
                            texts::kDisagreesWith + Decimal(given->second.first) + texts::kDisagreesEnd);
          }
          if (!row.value) {
            row.value = given->second.first;
            const std::string at = "parameters[" + std::to_string(row.param) + "].value";
            row.valuePlace = Place(*given->second.second, at);
            row.valueAt = At(*given->second.second, at);
          }
        }
        if (r < shown) read.rows.push_back(std::move(row));
      }
      if (g < kGroupCount) file.groups[g] = std::move(read);
    }
    return true;
  }
};

}  // namespace

std::optional<uint8_t> NamingText(int32_t base, int32_t v) {
  if (base == PLAIN_NUMBERS || v == -1) return std::nullopt;
  // The base's low byte alone counts: the sum wraps at 256 either way.
  return ValueTextNumber(static_cast<uint8_t>(base), v);
}

std::optional<std::u16string> NameOfValue(int32_t base, int32_t v,
                                          const std::function<std::optional<std::u16string>(uint8_t)>& textOf) {
  if (base == PLAIN_NUMBERS) return std::nullopt;
  const std::optional<uint8_t> n = NamingText(base, v);
  return n ? textOf(*n) : std::u16string(texts::kDefaultValueName);
}

std::optional<std::u16string> FileValueName(const SettingsFile& file, const FileRow& row, int32_t v) {
  if (!row.base) return std::nullopt;
  return NameOfValue(*row.base, v, [&file](uint8_t n) -> std::optional<std::u16string> {
    const auto text = file.valueTexts.find(n);
    if (text == file.valueTexts.end()) return std::nullopt;
    return FromUtf8(text->second);
  });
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

bool ReadSettingsFile(const std::string& bytes, SettingsFile& file, std::u16string& error, FilePlace* where) {
  FilePlace none;
  FilePlace& at = where ? *where : none;
  at = FilePlace();
  // Notepad's "Unicode" is UTF-16 with a byte-order mark; its "ANSI" on a Chinese system is
  // GBK, which the tool cannot tell from damaged UTF-8 but by asking for UTF-8.
  std::string converted;
  const bool utf16 = Utf16FileAsUtf8(bytes, converted);
  if (!utf16 && LooksLikeGbk(bytes)) {
    error = texts::kLooksGbk;
    return false;
  }
  printerfile::Fault syntax;
  const std::optional<JsonValue> doc = printerfile::Read(utf16 ? converted : bytes, syntax);
  if (!doc && syntax.code == printerfile::FaultCode::kTooManyValues) {
    // Well-formed, but far larger than any settings file: no one place is at fault.
    error = JsonFaultText(syntax) + texts::kTooManyValuesEnd;
    return false;
  }
  if (!doc) {
    error = texts::kLine + Decimal(syntax.line) + texts::kLineColumn + Decimal(syntax.column) + texts::kColumn + u"：" +
            texts::kNotJson + u"（" + JsonFaultText(syntax) + u"）";
    at = {"", syntax.line, syntax.column};
    return false;
  }
  FileReader reader;
  SettingsFile read;
  if (!reader.Document(*doc, read)) {
    error = reader.error;
    at = reader.errorAt;
    return false;
  }
  file = std::move(read);
  return true;
}

}  // namespace velmo::config
