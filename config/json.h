#pragma once
// The JSON of the tool's files: a reader that remembers where every value stands in the
// file (line and column), so that a fault in a settings file is reported where a person
// finds it, and a writer that lays a document out for reading (see Write).
//
// The files come from outside: the reader takes any bytes, refuses what is not JSON in
// UTF-8 with the place of the fault, refuses duplicate keys, and bounds the nesting.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::config {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's UTF-8 value, or a number as written
  std::vector<JsonValue> items;                            // an array's elements
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's members, in order
  int line = 0;    // where the value starts, from 1; 0 for a value built in memory
  int column = 0;  // counted in characters of the line, from 1

  static JsonValue Null() { return {}; }
  static JsonValue Bool(bool b);
  static JsonValue Int(int64_t n);
  static JsonValue String(std::string utf8);
  static JsonValue Array();
  static JsonValue Object();

  bool IsObject() const { return kind == Kind::kObject; }
  bool IsArray() const { return kind == Kind::kArray; }
  bool IsString() const { return kind == Kind::kString; }
  // An integer as written: digits with an optional minus sign, no fraction or exponent,
  // within 64 bits.
  std::optional<int64_t> AsInt() const;
  // The member of an object with this key, or null.
  const JsonValue* Find(const std::string& key) const;

  // Building: adds a member (objects) or an element (arrays) and returns it.
  JsonValue& Add(const std::string& key, JsonValue value);
  JsonValue& Push(JsonValue value);
};

struct JsonError {
  int line = 0;
  int column = 0;
  std::string what;  // what is wrong, in Chinese (UTF-8)
  // The document is well-formed but holds more values than MaxValues allows: a fault of
  // its size, not of its syntax.
  bool tooManyValues = false;
};

// Reads a whole document (a UTF-8 byte-order mark at the start is skipped). Nothing but
// white space may follow the value. A document of more than MaxValues(its size) values is
// refused: no settings file or dump has a tenth of them (a dump of the largest printer has
// about one value for every 19 bytes, and at most some ten thousand values), and the bound
// keeps what reading takes within a small multiple of the file's size: at most 140 bytes a
// value on a 64-bit system (a member of an object with a short key, its key's place and order
// kept for the check of keys given twice while the object is read; 96 for an array's
// element), so at most 9 times the file's size (an object of nothing but short keys; 6
// times for an array of short texts), and some 9 MiB for the 65,536 values any file may have.
std::optional<JsonValue> ReadJson(const std::string& bytes, JsonError& error);
// The most values a document of this many bytes may hold: one for every 16 bytes, and 65,536
// more.
uint64_t MaxValues(std::size_t bytes);

// The document as text for a person, each line ending in CRLF, two spaces of indent:
// the top value spread over lines; an array of objects one element a line; an object
// whose members are all objects one member a line; an object that holds an array of
// objects spread out too; everything else on one line. Texts stay UTF-8 (no \u escapes
// beyond the control characters).
std::string WriteJson(const JsonValue& document);

}  // namespace velmo::config
