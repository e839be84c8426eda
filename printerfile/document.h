#pragma once
// The printer file format: the JSON file that VelmoPrinterConfig dumps and applies and that
// the simulated printer replays as its profile (a dump is a profile too), and the simulated
// printer's state file. One reader for all of them, which remembers where every value stands
// in the file (line and column), so that a fault is reported where a person finds it; and
// one writer, which lays a document out for reading.
//
// The files come from outside: the reader takes any bytes, refuses what is not JSON in UTF-8
// with the place of the fault, refuses a key given twice, and bounds the nesting and the
// number of values. A fault is data: what it is and where; each program says it in its own
// words. No value keeps its path in the document: a path is made where a fault names one.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmo::printerfile {

struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string text;  // a string's UTF-8 value, or a number as written
  std::vector<Value> items;                            // an array's elements
  std::vector<std::pair<std::string, Value>> members;  // an object's members, in order
  int line = 0;    // where the value starts, from 1; 0 for a value built in memory
  int column = 0;  // counted in characters of the line, from 1

  Value() = default;
  explicit Value(Kind of, std::string utf8 = std::string(), bool b = false)
      : kind(of), boolean(b), text(std::move(utf8)) {}
  static Value Null() { return {}; }
  static Value Bool(bool b) { return Value(Kind::kBool, std::string(), b); }
  static Value Int(int64_t n) { return Value(Kind::kNumber, std::to_string(n)); }
  static Value String(std::string utf8) { return Value(Kind::kString, std::move(utf8)); }
  static Value Array() { return Value(Kind::kArray); }
  static Value Object() { return Value(Kind::kObject); }

  bool IsObject() const { return kind == Kind::kObject; }
  bool IsArray() const { return kind == Kind::kArray; }
  bool IsString() const { return kind == Kind::kString; }
  bool IsNull() const { return kind == Kind::kNull; }
  // An integer as written: digits with an optional minus sign, no fraction or exponent,
  // within 64 bits.
  std::optional<int64_t> AsInt() const;
  const Value* Find(const std::string& key) const;
  Value* Find(const std::string& key);

  Value& Add(const std::string& key, Value value) { return members.emplace_back(key, std::move(value)).second; }
  Value& Push(Value value) { return items.emplace_back(std::move(value)); }
  void Erase(const std::string& key);
};

// What is wrong with a document that is no JSON of the format's kind.
enum class FaultCode : uint8_t {
  kExpectedValue,           // something else stands where a value belongs
  kEndedBeforeValue,        // the document ends where a value belongs
  kExpectedKey,             // an object's member does not begin with a quoted key
  kExpectedColon,           // no ':' after a key
  kExpectedCommaOrBrace,    // an object goes on with neither ',' nor '}'
  kExpectedCommaOrBracket,  // an array goes on with neither ',' nor ']'
  kNumberWithoutDigits,
  kFractionWithoutDigits,
  kExponentWithoutDigits,
  kBadUnicodeEscape,        // \u without four hex digits
  kLowSurrogateMissing,     // a surrogate pair without its second half
  kHighSurrogateMissing,    // the second half of a surrogate pair alone
  kUnknownEscape,           // `text`: the character after the backslash
  kNotUtf8,                 // bytes of a string that are no UTF-8
  kUnterminatedString,
  kControlCharacter,        // a control character in a string, unescaped
  kTrailingContent,         // more than white space after the value
  kTooDeep,                 // nested deeper than kMaxDepth
  kKeyTwice,                // `text`: the key an object has twice (where it stands the second time)
  kTooManyValues,           // `count` values: more than MaxValues of the document's size
};

struct Fault {
  FaultCode code = FaultCode::kExpectedValue;
  int line = 0;  // where, as a value's place; 1, 1 for kTooManyValues, which has no one place
  int column = 0;
  std::string text;    // what kUnknownEscape and kKeyTwice name
  uint64_t count = 0;  // what kTooManyValues counted
};

// Deeper nesting than any file of the format needs; the bound keeps a hostile file from
// exhausting the stack.
inline constexpr int kMaxDepth = 64;

// Reads a whole document (a UTF-8 byte-order mark at the start is skipped). Nothing but
// white space may follow the value. A document of more than MaxValues(its size) values is
// refused: no settings file or dump has a tenth of them (a dump of the largest printer has
// about one value for every 19 bytes, and at most some ten thousand values), and the bound
// keeps what reading takes within a small multiple of the file's size: at most 140 bytes a
// value on a 64-bit system (a member of an object with a short key, its key's place and order
// kept for the check of keys given twice while the object is read; 96 for an array's
// element), so at most 9 times the file's size (an object of nothing but short keys; 6
// times for an array of short texts), and some 9 MiB for the 65,536 values any file may have.
std::optional<Value> Read(const std::string& bytes, Fault& fault);
// The most values a document of this many bytes may hold: one for every 16 bytes, and 65,536 more.
uint64_t MaxValues(std::size_t bytes);

// The document as text for a person, each line ending in CRLF, two spaces of indent:
// the top value spread over lines; an array of objects one element a line; an object
// whose members are all objects one member a line; an object that holds an array of
// objects spread out too; everything else on one line. Texts stay UTF-8 (no \u escapes
// beyond the control characters).
std::string Write(const Value& document);

// A string as the writer writes it: in double quotes, every control character escaped.
std::string Quoted(const std::string& utf8);

// Changes `target` as the merge patch `patch` says: an object patches an object member by
// member (a null member removes that key, any other replaces or patches it in turn), and
// anything else replaces the target whole.
void MergePatch(Value& target, const Value& patch);

}  // namespace velmo::printerfile
