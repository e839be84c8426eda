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
  error = PlaceText({path, at.line, at.column}) + u"：" + what;
  where = {path, at.line, at.column};
  return false;
}

// What apply and diff need of a page group: the rows the page shows (the count read as the
// page reads it, within the entries of both lists), each with its label, and its value from
// the row or from "parameters". A list cannot hold more entries than the rows given.
bool GroupOf(const SettingsFile& file, const printerfile::Group& group, const std::string& path, FileGroup& read,
             std::u16string& error, FilePlace& where) {
  const printerfile::Rows none;
  const printerfile::Rows& rows = group.rows ? *group.rows : none;
  std::array<std::size_t, 2> entries{rows.size(), rows.size()};
  for (std::size_t k = 0; group.lists && k < 2; ++k) {
    const printerfile::List& list = (*group.lists)[k];
    if (!list.entries) continue;
    if (*list.entries > rows.size()) {
      const std::string at = path + ".lists[" + std::to_string(k) + "].entries";
      return Refuse(list.entriesAt, at, RuleText(Code::kOutOfRange, "", *list.entries, rows.size()), error, where);
    }
    entries[k] = *list.entries;
  }
  const std::size_t shown =
      ShownRowCount(group.count.value_or(static_cast<int>(rows.size())), std::min(entries[0], entries[1]));
  read.present = true;
  for (std::size_t r = 0; r < shown; ++r) {
    const printerfile::Row& given = rows[r];
    const std::string rowPath = path + ".rows[" + std::to_string(r) + "]";
    if (!given.label) return Refuse(given.at, rowPath, RuleText(Code::kMissingKey, "label"), error, where);
    FileRow& row = read.rows.emplace_back();
    row.param = given.param.value_or(0);
    row.labelText = given.label->text;
    // The text is what the bytes say up to their first zero byte, as for the printer's own.
    if (given.label->bytes) row.labelBytes = given.label->bytes->substr(0, given.label->bytes->find('\0'));
    row.rowAt = {rowPath, given.at.line, given.at.column};
    row.valueName = given.valueName;
    if (given.base) row.base = *given.base;
    row.limits = {given.min, given.max, given.def, row.rowAt};
    row.value = given.value;
    FilePlace valueAt{rowPath + ".value", given.valueAt.line, given.valueAt.column};
    // A row without a value takes its parameter's, where the file gives one.
    if (!row.value && r < entries[0] && row.param < file.parameters.size()) {
      row.value = file.parameters[row.param].value;
      valueAt = file.parameters[row.param].valueAt;
    }
    if (row.value) row.valueAt = std::move(valueAt);
  }
  return true;
}

// The settings of a document read whole: the pages' rows, the parameters, the value texts'
// readings. A file that describes a simulated printer ("extends", "faults") holds no
// settings, and a file without "groups" no pages.
bool SettingsOf(const printerfile::Document& doc, SettingsFile& file, std::u16string& error, FilePlace& where) {
  for (const auto& [key, at] : {std::pair{"extends", doc.extendsAt}, std::pair{"faults", doc.faultsAt}}) {
    if (at) return Refuse(*at, key, SimulatorKeyText(key), error, where);
  }
  if (!doc.hasGroups) return Refuse(doc.at, "", RuleText(Code::kMissingKey, "groups"), error, where);
  for (std::size_t p = 0; p < doc.parameters.size() && p <= 255; ++p) {
    const printerfile::Parameter& given = doc.parameters[p];
    const std::string path = "parameters[" + std::to_string(p) + "]";
    FileParam& read = file.parameters.emplace_back();
    read.limits = {given.min, given.max, given.def, {path, 0, 0}};
    if (p >= doc.valuesCount.value_or(UINT32_MAX)) continue;
    read.value = given.value;
    read.valueAt = {path + ".value", given.valueAt.line, given.valueAt.column};
  }
  // The value names, for showing values: a text given by its bytes alone names nothing.
  for (const auto& [n, text] : doc.valueTexts) {
    if (text.text) file.valueTexts[n] = *text.text;
  }
  for (std::size_t g = 0; g < doc.groups.size(); ++g) {
    FileGroup read;
    if (!GroupOf(file, doc.groups[g], "groups[" + std::to_string(g) + "]", read, error, where)) return false;
    if (g < kGroupCount) file.groups[g] = std::move(read);
  }
  return true;
}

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
  SettingsFile read;
  if (!SettingsOf(doc, read, error, at)) return false;
  file = std::move(read);
  return true;
}

}  // namespace velmo::config
