// The printer file format's rules for every field: the forms of a number, a printer text's
// forms, unknown keys; the merge patch of the simulator's profiles; UTF-8 read once.
#include <gtest/gtest.h>

#include "printerdata/utf8.h"
#include "printerfile/document.h"
#include "printerfile/printer.h"

using namespace velmo;
using namespace velmo::printerfile;

namespace {

// Parses through Read. A parse failure becomes a test failure that names the fault's line and
// column, and the helper then returns an empty Value so the caller's own checks still run.
Value Parsed(const std::string& json) {
  Fault fault;
  std::optional<Value> read = Read(json, fault);
  EXPECT_TRUE(read) << json << " at " << fault.line << ":" << fault.column;
  return read.value_or(Value());
}

}  // namespace

// Every case is read with limits -16..255. An integer too big for 64 bits is kTooLarge as a JSON
// number, but kNotANumber as a "0x" string. A value past the limits is kOutOfRange and still
// carries the number read.
TEST(PrinterFileNumbers, AJsonIntegerOrAHexStringAndNothingElse) {
  struct Case {
    const char* json;
    Number::Fault fault;
    int64_t value;
  } cases[] = {
      {"7", Number::Fault::kNone, 7},
      {"-2147483648", Number::Fault::kOutOfRange, INT32_MIN},
      {"\"0xA0\"", Number::Fault::kNone, 0xA0},
      {"\"0X1f\"", Number::Fault::kNone, 0x1F},
      {"\"-0x10\"", Number::Fault::kNone, -16},
      {"\"0x010\"", Number::Fault::kNone, 16},  // a leading zero is no octal
      {"\"10\"", Number::Fault::kNotANumber, 0},  // a decimal string is no number
      {"\"0x\"", Number::Fault::kNotANumber, 0},
      {"\"0xG1\"", Number::Fault::kNotANumber, 0},
      {"\" 0x1\"", Number::Fault::kNotANumber, 0},
      {"\"0x8000000000000000\"", Number::Fault::kNotANumber, 0},
      {"1.5", Number::Fault::kNotANumber, 0},
      {"1e3", Number::Fault::kNotANumber, 0},
      {"true", Number::Fault::kNotANumber, 0},
      {"null", Number::Fault::kNotANumber, 0},
      {"9223372036854775808", Number::Fault::kTooLarge, 0},
      {"256", Number::Fault::kOutOfRange, 256},
      {"\"0x100\"", Number::Fault::kOutOfRange, 256},
      {"-17", Number::Fault::kOutOfRange, -17},
      {"-16", Number::Fault::kNone, -16},
  };
  for (const Case& c : cases) {
    const Number n = ReadNumber(Parsed(c.json), -16, 255);
    EXPECT_EQ(n.fault, c.fault) << c.json;
    // Only kNone and kOutOfRange carry a value. For example, "0x100" reads as 256, one above the
    // limit of 255, and the test checks that 256 is kept.
    if (n.fault == Number::Fault::kNone || n.fault == Number::Fault::kOutOfRange) {
      EXPECT_EQ(n.value, c.value) << c.json;
    }
  }
  // Keys (value text numbers, addresses, indices) are strings: decimal or after "0x".
  EXPECT_EQ(ReadKeyNumber("12", 0, 255).value, 12);
  // Unlike a JSON "0x" string, a key with a leading zero is decimal, so "010" is 10.
  EXPECT_EQ(ReadKeyNumber("010", 0, 255).value, 10);
  EXPECT_EQ(ReadKeyNumber("0x0B", 0, 255).value, 11);
  EXPECT_EQ(ReadKeyNumber("256", 0, 255).fault, Number::Fault::kOutOfRange);
  // An empty key, a sign, a space on either side, or a "0x" with no digits is kNotANumber.
  for (const char* key : {"", "x", "+1", " 1", "1 ", "0x"}) {
    EXPECT_EQ(ReadKeyNumber(key, 0, 255).fault, Number::Fault::kNotANumber) << key;
  }
}

// A text is either a plain string or an object with "text", "hex" or both. "name" is accepted
// beside them. Spaces may separate hex bytes ("B4 F2") but not split one ("B 4").
TEST(PrinterFileTexts, AStringBytesOrBoth) {
  struct Case {
    const char* json;
    TextFault::Kind fault;
    std::optional<std::string> text, bytes;
  } cases[] = {
      {R"("打印模式")", TextFault::Kind::kNone, "打印模式", std::nullopt},
      {R"({"hex": "B4 F2"})", TextFault::Kind::kNone, std::nullopt, std::string("\xB4\xF2")},
      {R"({"text": "打", "hex": "B4F2", "name": "x"})", TextFault::Kind::kNone, "打", std::string("\xB4\xF2")},
      {R"({"text": "打"})", TextFault::Kind::kNone, "打", std::nullopt},
      {R"(5)", TextFault::Kind::kNotAText, std::nullopt, std::nullopt},
      {R"({"txet": "x"})", TextFault::Kind::kUnknownKey, std::nullopt, std::nullopt},
      {R"({"text": 1})", TextFault::Kind::kTextNotString, std::nullopt, std::nullopt},
      {R"({})", TextFault::Kind::kNeither, std::nullopt, std::nullopt},
      {R"({"hex": ["B4"]})", TextFault::Kind::kHexNotString, std::nullopt, std::nullopt},
      {R"({"hex": "B4 G1"})", TextFault::Kind::kNotHexDigit, std::nullopt, std::nullopt},
      {R"({"hex": "B 4"})", TextFault::Kind::kSplitByte, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Value value = Parsed(c.json);
    Text text;
    const TextFault fault = ReadText(value, text);
    EXPECT_EQ(fault.kind, c.fault) << c.json;
    // On a fault, the test only checks that the fault points at a value and skips comparing the
    // text it was given.
    if (fault) {
      EXPECT_NE(fault.at, nullptr) << c.json;
      continue;
    }
    EXPECT_EQ(text.text, c.text) << c.json;
    EXPECT_EQ(text.bytes, c.bytes) << c.json;
  }
  Text text;
  // The fault keeps the offending digit and key, so a message can quote them.
  EXPECT_EQ(ReadText(Parsed(R"({"hex": "B4 G1"})"), text).digit, 'G');
  EXPECT_EQ(ReadText(Parsed(R"({"txet": "x"})"), text).key, "txet");
}

// "name" and "comment" pass without being listed. "zz" is reported before "aa" because it comes
// first in the file. Its place, 1:51, is the column of its value 2, not of the key.
TEST(PrinterFileKeys, TheFirstUnknownKeyInTheFilesOrder) {
  const Value object = Parsed(R"({"name": "free", "comment": "free", "b": 1, "zz": 2, "aa": 3})");
  const auto* unknown = UnknownKey(object, {"b"});
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->first, "zz");
  EXPECT_EQ(unknown->second.line, 1);
  EXPECT_EQ(unknown->second.column, 51);
  EXPECT_EQ(UnknownKey(object, {"b", "zz", "aa"}), nullptr);
}

// A null deletes a key (latencyMs, codePage), and a null inside a new object is dropped ("gone").
// Nested objects merge, so "faults" keeps openResult and gains badEdsCrc. An array replaces the
// old one whole. New keys go after the old ones.
TEST(PrinterFileDocuments, AMergePatchChangesWhatItGives) {
  Value target = Parsed(R"({"firmware": "V1", "faults": {"openResult": 2, "latencyMs": 5}, "groups": [1, 2], "codePage": 936})");
  MergePatch(target, Parsed(R"({"faults": {"latencyMs": null, "badEdsCrc": true}, "groups": [3], "codePage": null,
                                "memory": {"0x10": "0x1", "gone": null}})"));
  // Write ends lines with CRLF and indents top-level members by two spaces. Nested objects and
  // arrays stay on one line.
  EXPECT_EQ(Write(target),
            "{\r\n  \"firmware\": \"V1\",\r\n  \"faults\": {\"openResult\": 2, \"badEdsCrc\": true},\r\n"
            "  \"groups\": [3],\r\n  \"memory\": {\"0x10\": \"0x1\"}\r\n}\r\n");
  // Anything but an object replaces the target whole.
  MergePatch(target, Parsed("[1]"));
  EXPECT_TRUE(target.IsArray());
  // The state file's strings: quoted as the writer writes them.
  EXPECT_EQ(Quoted("default-0123abcd"), "\"default-0123abcd\"");
  EXPECT_EQ(Quoted("a\"b\\c\n\x1b"), "\"a\\\"b\\\\c\\n\\u001b\"");
}

// DecodeUtf8 returns how many bytes the sequence at the offset takes, or 0 if it is malformed or
// the input is empty. Overlong forms, surrogates, code points past U+10FFFF and cut-off sequences
// all give 0.
TEST(Utf8, OneDecoderForEveryProgram) {
  struct Case {
    std::string bytes;
    std::size_t length;
    uint32_t codePoint;
  } cases[] = {
      {"A", 1, 'A'},
      {"\xC2\x80", 2, 0x80},
      {"\xE6\x89\x93", 3, 0x6253},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xC1\xBF", 0, 0},          // overlong
      {"\xE0\x9F\xBF", 0, 0},      // overlong
      {"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xE6\x89", 0, 0},          // cut off by the end
      {"\xE6\x41\x93", 0, 0},      // a byte that does not continue it
      {"\xB4\xF2", 0, 0},          // GBK
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t codePoint = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, codePoint), c.length) << c.bytes;
    if (c.length == 0) continue;
    EXPECT_EQ(codePoint, c.codePoint) << c.bytes;
    std::string back;
    // A valid code point must encode back to exactly the bytes it came from, e.g. 0x6253 back to
    // E6 89 93.
    AppendUtf8(codePoint, back);
    EXPECT_EQ(back, c.bytes);
  }
}
