/*
 * Reads the format's shared field forms from a parsed Value and reports a fault as a code plus the
 * offending Value, never as a message. Numbers come from JSON integers or "0x" strings through
 * FromString, Digits and InRange, and key numbers also allow decimal. ReadText accepts a string,
 * or an object with "text" and/or "hex", whose hex is turned into raw bytes. UnknownKey gives
 * callers the first member they do not recognise.
 */
#include "printerfile/fields.h"

#include <vector>

#include "link/bytes.h"

namespace velmo::printerfile {

namespace {

// Digits in base 10 or 16, every one of them, within 64 bits.
bool Digits(const std::string& text, std::size_t from, unsigned base, uint64_t& out) {
  // An empty run of digits is refused, so a bare "0x" or "-" is no number.
  if (from >= text.size()) return false;
  out = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    // Tests before multiplying that out * base + d fits 64 bits: in base 16, once sixteen 'F'
    // digits have made UINT64_MAX, any further digit fails here.
    if (out > (UINT64_MAX - d) / base) return false;
    out = out * base + d;
  }
  return true;
}

// "-"? then "0x" and hex digits, or (`decimal`) decimal digits.
std::optional<int64_t> FromString(const std::string& text, bool decimal) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t start = negative ? 1 : 0;
  const bool hex = text.size() > start + 1 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X');
  if (!hex && !decimal) return std::nullopt;
  uint64_t magnitude = 0;
  // The magnitude must fit INT64_MAX for either sign, so negating it on return cannot overflow.
  if (!Digits(text, hex ? start + 2 : start, hex ? 16 : 10, magnitude) || magnitude > static_cast<uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

Number InRange(std::optional<int64_t> n, Number::Fault otherwise, int64_t lo, int64_t hi) {
  // An unreadable number gets value 0 and the caller's fault; a number read outside lo..hi keeps
  // its value, so the fault can show it.
  if (!n) return {otherwise, 0};
  return {*n < lo || *n > hi ? Number::Fault::kOutOfRange : Number::Fault::kNone, *n};
}

TextFault FaultAt(TextFault::Kind kind, const Value* at, std::string key = std::string(), char digit = 0) {
  TextFault fault;
  fault.kind = kind;
  fault.at = at;
  fault.key = std::move(key);
  fault.digit = digit;
  return fault;
}

}  // namespace

Number ReadNumber(const Value& value, int64_t lo, int64_t hi) {
  // A string must take the "0x" form here: the string "10" is kNotANumber, while "0x0A" gives 10.
  if (value.IsString()) return InRange(FromString(value.text, false), Number::Fault::kNotANumber, lo, hi);
  if (value.kind != Value::Kind::kNumber) return {Number::Fault::kNotANumber, 0};
  // An integer as written that does not fit 64 bits is too large; a fraction is no integer.
  const bool integer = value.text.find_first_of(".eE") == std::string::npos;
  // "1e3" or "2.5" is kNotANumber, while "99999999999999999999" fails AsInt and is kTooLarge.
  return InRange(value.AsInt(), integer ? Number::Fault::kTooLarge : Number::Fault::kNotANumber, lo, hi);
}

Number ReadKeyNumber(const std::string& key, int64_t lo, int64_t hi) {
  // A key may also be decimal: "010" reads as 10, not as octal.
  return InRange(FromString(key, true), Number::Fault::kNotANumber, lo, hi);
}

std::string TextFault::Below() const {
  if (kind == Kind::kUnknownKey) return "." + key;
  if (kind == Kind::kTextNotString) return ".text";
  return OfHex() ? ".hex" : "";
}

TextFault ReadText(const Value& value, Text& out) {
  // Reset first, so nothing from a previous read stays behind when this one fails.
  out = Text();
  if (value.IsString()) {
    out.text = value.text;
    return {};
  }
  if (!value.IsObject()) return FaultAt(TextFault::Kind::kNotAText, &value);
  if (const auto* unknown = UnknownKey(value, {"text", "hex"})) {
    return FaultAt(TextFault::Kind::kUnknownKey, &unknown->second, unknown->first);
  }
  const Value* text = value.Find("text");
  const Value* hex = value.Find("hex");
  if (text && !text->IsString()) return FaultAt(TextFault::Kind::kTextNotString, text);
  if (text) out.text = text->text;
  // "text" alone is a whole text; an object with neither key is a fault.
  if (!hex) return text ? TextFault() : FaultAt(TextFault::Kind::kNeither, &value);
  if (!hex->IsString()) return FaultAt(TextFault::Kind::kHexNotString, hex);
  std::vector<uint8_t> bytes;
  const HexParse read = ParseHexBytes(hex->text, bytes);
  if (read.fault == HexParse::Fault::kNotHexDigit) return FaultAt(TextFault::Kind::kNotHexDigit, hex, std::string(), read.at);
  // Any other failed parse is taken as a byte of one digit.
  if (!read) return FaultAt(TextFault::Kind::kSplitByte, hex);
  out.bytes = std::string(bytes.begin(), bytes.end());
  return {};
}

const std::pair<std::string, Value>* UnknownKey(const Value& object, std::initializer_list<const char*> allowed) {
  for (const auto& member : object.members) {
    if (member.first == "name" || member.first == "comment") continue;
    bool known = false;
    for (const char* key : allowed) known = known || member.first == key;
    // Returns a pointer into object.members, valid only while that object is unchanged.
    if (!known) return &member;
  }
  return nullptr;
}

}  // namespace velmo::printerfile
