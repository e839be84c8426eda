#pragma once
// The rules of the printer file format that hold for every field, said once: the forms a
// number takes, the range of a row's base, the forms of a printer text, and the keys an
// object may have. Both readers of the format (the simulated printer's profile and the
// companion tool's settings file) read their fields through these; each says a fault in its
// own words.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "printerfile/document.h"

namespace velmo::printerfile {

// A number is a JSON integer, or a string of hexadecimal digits after "0x" (or "0X"), with a
// minus sign before the "0x" for a negative number ("0xA0", "-0x10"); nothing else: no
// fraction, no exponent, no decimal string. A number that is an object's key (a value text's
// number, a memory address, a parameter index: JSON keys are strings) is written in decimal
// or after "0x"; a leading zero does not mean octal.
struct Number {
  enum class Fault : uint8_t {
    kNone,
    kNotANumber,  // of another form (or a string whose number does not fit 64 bits)
    kTooLarge,    // a JSON integer beyond 64 bits
    kOutOfRange,  // a number outside the range the field allows: `value`
  };
  Fault fault = Fault::kNone;
  int64_t value = 0;
  explicit operator bool() const { return fault == Fault::kNone; }
};
Number ReadNumber(const Value& value, int64_t lo, int64_t hi);
Number ReadKeyNumber(const std::string& key, int64_t lo, int64_t hi);

// A row's base, the number of its first value text: one byte on the wire, so 0..255; 255
// means plain numbers.
inline constexpr int64_t kBaseFirst = 0;
inline constexpr int64_t kBaseLast = 255;

// A printer text: a string (its reading, UTF-8), {"hex": "B4 F2"} (the bytes the printer
// sends), or both, {"text": "...", "hex": "..."} (a dump's form: the bytes count, the text is
// their reading for a person and is not checked against them).
struct Text {
  std::optional<std::string> text;
  std::optional<std::string> bytes;
};
struct TextFault {
  enum class Kind : uint8_t {
    kNone,
    kNotAText,        // neither a string nor an object
    kUnknownKey,      // a key other than "text" and "hex" (`key`)
    kTextNotString,   // "text" is no string
    kNeither,         // an object with neither "text" nor "hex"
    kHexNotString,    // "hex" is no string
    kNotHexDigit,     // "hex" holds a character that is no hex digit (`digit`)
    kSplitByte,       // "hex" holds a byte of one digit
  };
  Kind kind = Kind::kNone;
  const Value* at = nullptr;  // the value at fault
  std::string key;            // for kUnknownKey
  char digit = 0;             // for kNotHexDigit
  explicit operator bool() const { return kind != Kind::kNone; }
  // Where the fault stands below the text's own path: ".text", ".hex", "." and the unknown
  // key, or nothing (the text itself).
  std::string Below() const;
  bool OfHex() const { return kind == Kind::kHexNotString || kind == Kind::kNotHexDigit || kind == Kind::kSplitByte; }
};
TextFault ReadText(const Value& value, Text& out);

// The first member of `object` whose key is none of `allowed`, or null when every key is
// known ("name" and "comment", free text, are allowed in every object): a misspelt key is a
// fault, never passed over.
const std::pair<std::string, Value>* UnknownKey(const Value& object, std::initializer_list<const char*> allowed);

}  // namespace velmo::printerfile
