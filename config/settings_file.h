#pragma once
// The settings file that `apply` and `diff` read (a dump of another printer, or any file of
// the same form): read and checked with the place of every fault, through the printer file
// format's reader (printerfile/), into what the plan and the comparison need. Nothing here
// sees a printer.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "printerdata/tables.h"

namespace velmo::config {

// Where something stands in a settings file: the path of the value in the document and
// its line and column (from 1; 0 when the fault has no one place).
struct FilePlace {
  std::string path;
  int line = 0;
  int column = 0;
};

// The limits a file gives for a parameter, in a row or in its parameters entry. They
// describe the printer; apply never writes them.
struct FileLimits {
  std::optional<int32_t> minimum, maximum, def;
  FilePlace place;
};

// A row of a page group in the settings file.
struct FileRow {
  uint8_t param = 0;
  std::optional<std::string> labelBytes;  // the label's bytes from "hex", up to a zero byte
  std::optional<std::string> labelText;   // its reading, UTF-8, when the file gives only "text"
  std::optional<int32_t> value;           // none: the row leaves its parameter as it is
  FilePlace rowAt;                        // where the row stands
  FilePlace valueAt;                      // where its value stands, in the row or its parameter
  std::optional<std::string> valueName;   // what the page's box showed, UTF-8
  std::optional<int32_t> base;            // the value-text base of the row
  FileLimits limits;
};

// A parameters entry of the settings file.
struct FileParam {
  std::optional<int32_t> value;
  FilePlace valueAt;
  FileLimits limits;
};

struct FileGroup {
  bool present = false;
  std::vector<FileRow> rows;  // the rows a page shows: at most 30, as the count says
};

struct SettingsFile {
  std::array<FileGroup, kGroupCount> groups;
  std::vector<FileParam> parameters;  // by parameter index, at most 256
  std::map<int, std::string> valueTexts;  // the readings of "valueTexts", by number, UTF-8
};

// The value text that names value v of a row whose value-text base is `base`, as the page
// reads it (ValueTextNumber, core/row_plan.h): none in a plain-number row, and none for -1
// (not set: the default applies), which is named "默认值".
std::optional<uint8_t> NamingText(int32_t base, int32_t v);

// The name of value v of such a row, as the tool shows it: the text `textOf` gives for its
// NamingText (none for a value without a text), or "默认值" for -1; none in a plain-number row.
std::optional<std::u16string> NameOfValue(int32_t base, int32_t v,
                                          const std::function<std::optional<std::u16string>(uint8_t)>& textOf);

// The name of value v in row `row` as the file's printer names it: its value text, or
// "默认值" for -1; none for a plain-number row or a value the file names nowhere.
std::optional<std::u16string> FileValueName(const SettingsFile& file, const FileRow& row, int32_t v);

// Reads a settings file (a dump of another printer, or any file of the same form). False
// with a message that names the place of the fault: line and column, and the path of the
// value in the document.
// The bytes may be UTF-8 (with or without a byte-order mark) or UTF-16 with a byte-order
// mark; a file in GBK is refused with a message that says to save it as UTF-8. Lines end in
// CR, LF or CRLF.
bool ReadSettingsFile(const std::string& bytes, SettingsFile& file, std::u16string& error, FilePlace* where = nullptr);
}  // namespace velmo::config
