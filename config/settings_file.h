#pragma once
// The settings file that `apply` and `diff` read (a dump of another printer, or any file of
// the same form): the printer document (printerfile/printer.h), read by the format's reader
// and held to the tool's own rules, with the place of every fault. Nothing here sees a
// printer.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "printerfile/printer.h"

namespace velmo::config {

// Where something stands in a settings file: the path of the value in the document and
// its line and column (from 1; 0 when the fault has no one place).
struct FilePlace {
  std::string path;
  int line = 0;
  int column = 0;
};

// A settings file as ReadSettingsFile leaves it: each group holds the rows its page shows
// (at most 30, as the count says), each with its label, whose bytes end before their first
// zero byte, as the printer's own.
using SettingsFile = printerfile::Document;

// "groups[g].rows[r]"
std::string RowPath(std::size_t g, std::size_t r);
// The rows the file's page group g shows: none for a group it lacks.
const printerfile::Rows& ShownRows(const SettingsFile& file, std::size_t g);
// Parameter p's value in "parameters", where the file gives it (within "valuesCount"), and
// where it stands, into `at` when given.
std::optional<int32_t> ParamValue(const SettingsFile& file, std::size_t p, FilePlace* at = nullptr);
// The value of row r of page group g: its own, or else its parameter's; where, as above.
std::optional<int32_t> RowValue(const SettingsFile& file, std::size_t g, std::size_t r, FilePlace* at = nullptr);

// The value text that names value v of a row whose value-text base is `base`, as the page
// reads it (ValueTextNumber, core/row_plan.h): none in a plain-number row, and none for -1
// (not set: the default applies), which is named "默认值".
std::optional<uint8_t> NamingText(int32_t base, int32_t v);

// The name of value v of such a row, as the tool shows it: the text `textOf` gives for its
// NamingText (none for a value without a text), or "默认值" for -1; none in a plain-number row.
std::optional<std::u16string> NameOfValue(int32_t base, int32_t v,
                                          const std::function<std::optional<std::u16string>(uint8_t)>& textOf);

// The name of value v in `row` as the file's printer names it: its value text's reading, or
// "默认值" for -1; none for a plain-number row or a value the file names nowhere.
std::optional<std::u16string> FileValueName(const SettingsFile& file, const printerfile::Row& row, int32_t v);

// Reads a settings file (a dump of another printer, or any file of the same form). False
// with a message that names the place of the fault: line and column, and the path of the
// value in the document.
// The bytes may be UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order
// mark; a file in GBK is refused with a message that says to save it as UTF-8. Lines end in
// CR, LF or CRLF.
bool ReadSettingsFile(const std::string& bytes, SettingsFile& file, std::u16string& error, FilePlace* where = nullptr);
}  // namespace velmo::config
