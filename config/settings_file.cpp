#include "config/settings_file.h"

#include <algorithm>

#include "config/outcomes.h"
#include "config/texts.h"
#include "config/utf.h"
#include "core/row_plan.h"
#include "printerfile/printer.h"

namespace velmo::config {

namespace {

using printerfile::DocumentFault;
using Code = DocumentFault::Code;

// A rule of the tool's own, said in the words of the format's faults.
std::u16string RuleText(Code code, const char* key, int64_t value = 0, int64_t hi = 0) {
  DocumentFault fault;
  fault.code = code;
  fault.key = key;
  fault.value = value;
  fault.hi = hi;
  return DocumentFaultText(fault);
}

bool Refuse(const printerfile::Place& at, const std::string& path, const std::u16string& what, std::u16string& error,
            FilePlace& where) {
  where = {path, at.line, at.column};
  error = PlaceText(where) + u"：" + what;
  return false;
}

// The tool's rules of a document read whole, which the format leaves to its uses: a file
// that describes a simulated printer ("extends", "faults") holds no settings, and a file
// without "groups" no pages. A list cannot hold more entries than the rows given; a page
// shows the rows its count announces (read as the page reads it) within the entries of both
// lists, and each of those needs its label. Each group keeps the rows its page shows.
bool TakeSettings(printerfile::Document& doc, std::u16string& error, FilePlace& where) {
  for (const auto& [key, at] : {std::pair{"extends", doc.extendsAt}, std::pair{"faults", doc.faultsAt}}) {
    if (at) return Refuse(*at, key, Fill(texts::kSimulatorKey, {ShownText(key)}), error, where);
  }
  if (!doc.hasGroups) return Refuse(doc.at, "", RuleText(Code::kMissingKey, "groups"), error, where);
  for (std::size_t g = 0; g < doc.groups.size(); ++g) {
    printerfile::Group& group = doc.groups[g];
    printerfile::Rows& rows = group.rows ? *group.rows : group.rows.emplace();
    std::size_t entries = rows.size();
    for (std::size_t k = 0; group.lists && k < 2; ++k) {
      const printerfile::List& list = (*group.lists)[k];
      if (list.entries > rows.size()) {
        const std::string at = "groups[" + std::to_string(g) + "].lists[" + std::to_string(k) + "].entries";
        return Refuse(list.entriesAt, at, RuleText(Code::kOutOfRange, "", *list.entries, rows.size()), error, where);
      }
      entries = std::min<std::size_t>(entries, list.entries.value_or(entries));
    }
    rows.resize(ShownRowCount(group.count.value_or(static_cast<int>(rows.size())), entries));
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const std::shared_ptr<const printerfile::Text>& label = rows[r].label;
      if (!label) return Refuse(rows[r].at, RowPath(g, r), RuleText(Code::kMissingKey, "label"), error, where);
      const std::size_t zero = label->bytes ? label->bytes->find('\0') : std::string::npos;
      if (zero != std::string::npos) {
        rows[r].label.reset(new printerfile::Text{label->text, label->bytes->substr(0, zero)});
      }
    }
  }
  return true;
}

}  // namespace

std::string RowPath(std::size_t g, std::size_t r) {
  return "groups[" + std::to_string(g) + "].rows[" + std::to_string(r) + "]";
}

const printerfile::Rows& ShownRows(const SettingsFile& file, std::size_t g) {
  static const printerfile::Rows none;
  return g < file.groups.size() && file.groups[g].rows ? *file.groups[g].rows : none;
}

std::optional<int32_t> ParamValue(const SettingsFile& file, std::size_t p, FilePlace* at) {
  if (p >= file.parameters.size() || p >= file.valuesCount.value_or(UINT32_MAX)) return std::nullopt;
  const printerfile::Parameter& given = file.parameters[p];
  if (at && given.value) {
    *at = {"parameters[" + std::to_string(p) + "].value", given.valueAt.line, given.valueAt.column};
  }
  return given.value;
}

std::optional<int32_t> RowValue(const SettingsFile& file, std::size_t g, std::size_t r, FilePlace* at) {
  const printerfile::Row& row = ShownRows(file, g)[r];
  if (!row.value) return ParamValue(file, row.param.value_or(0), at);
  if (at) *at = {RowPath(g, r) + ".value", row.valueAt.line, row.valueAt.column};
  return row.value;
}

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

std::optional<std::u16string> FileValueName(const SettingsFile& file, const printerfile::Row& row, int32_t v) {
  if (!row.base) return std::nullopt;
  // A text given by its bytes alone names nothing.
  return NameOfValue(*row.base, v, [&file](uint8_t n) -> std::optional<std::u16string> {
    const auto text = file.valueTexts.find(n);
    if (text == file.valueTexts.end() || !text->second.text) return std::nullopt;
    return FromUtf8(*text->second.text);
  });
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
  printerfile::Document doc;
  DocumentFault fault;
  if (!printerfile::ReadPrinterFile(utf16 ? converted : bytes, doc, fault)) {
    if (fault.code != Code::kSyntax) return Refuse({fault.line, fault.column}, fault.path, DocumentFaultText(fault), error, at);
    const printerfile::Fault& syntax = fault.syntax;
    if (syntax.code == printerfile::FaultCode::kTooManyValues) {
      // Well-formed, but far larger than any settings file: no one place is at fault.
      error = JsonFaultText(syntax) + texts::kTooManyValuesEnd;
      return false;
    }
    return Refuse({syntax.line, syntax.column}, "", texts::kNotJson + (u"（" + JsonFaultText(syntax) + u"）"), error, at);
  }
  if (!TakeSettings(doc, error, at)) return false;
  file = std::move(doc);
  return true;
}

}  // namespace velmo::config
