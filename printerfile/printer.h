#pragma once
// The printer file as typed data: what a dump holds, what a settings file gives and what a
// profile describes to the simulated printer are one document, read here once and written
// here once. The simulator's profile, the tool's settings file and the dump map from it.
//
//   name, comment  free text, for the reader (allowed in every object)
//   extends        "default": a profile that starts from the simulator's built-in one
//   warnings       what a printer's replies were warned about when it was dumped
//   firmware       the firmware version's text
//   codePage       the ANSI code page the texts were read in (1..65535)
//   statusWords    the status words, each a signed or unsigned 32-bit word
//   groups         per page group: "count" (the count byte, signed or not), "shown" (the rows
//                  a dump says the monitor showed, 0..30), "lists" (two objects, each list's
//                  "count" byte and "entries", when the two lists disagree) and "rows",
//                  each "param", "label", "base", and "min", "max", "default", "value",
//                  "valueName" repeating what "parameters" and "valueTexts" say
//   parameters     per parameter index: "min", "max", "default" (its limits record), "value"
//   limitsCount, valuesCount  the records and values sent, when fewer than the parameters
//   valueTexts     the value texts by number (0..255)
//   eds            the EDS image: "hex" its data or "length" made-up data, and "crcWord"
//   memory         memory words by address
//   faults         how a simulated printer misbehaves
//   stages         how a simulated printer changes while a host works with it
//
// Every rule that the wire or the document itself makes is checked here, with the place
// of the first fault; rules that matter only to one use (what apply needs of a file) are
// that use's own.

#include <array>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printerfile/document.h"

namespace velmo::printerfile {

// Where a value stands in the file, from 1; 0 for one built in memory.
struct Place {
  int line = 0;
  int column = 0;
};

// The count byte of a group or a list as a person writes it: 0xA0 or -96 for the same byte.
inline constexpr int64_t kCountFirst = -128;
inline constexpr int64_t kCountLast = 255;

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

// A printer text: a string (its reading, UTF-8), {"hex": "B4 F2"} (the bytes the printer
// sends), or both, {"text": "...", "hex": "..."} (a dump's form: the bytes count, the text is
// their reading for a person and is not checked against them).
struct Text {
  std::optional<std::string> text, bytes;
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
  bool OfHex() const { return kind == Kind::kHexNotString || kind == Kind::kNotHexDigit || kind == Kind::kSplitByte; }
};
TextFault ReadText(const Value& value, Text& out);

// The first member of `object` whose key is none of `allowed`, or null when every key is
// known ("name" and "comment", free text, are allowed in every object): a misspelt key is a
// fault, never passed over.
const std::pair<std::string, Value>* UnknownKey(const Value& object, std::initializer_list<const char*> allowed);

struct Row {
  std::optional<uint8_t> param, base;
  std::optional<int32_t> min, max, def, value;
  Place at, valueAt;
  // Held apart: a file of the most rows it may hold, none with a label, keeps its rows
  // within the bound of reading it.
  std::shared_ptr<const Text> label;
  std::optional<std::string> valueName;
};

// A group's rows: a deque, which grows without moving what it holds (see ReadPrinterFile).
using Rows = std::deque<Row>;

struct List {
  std::optional<int> count;  // the count byte as written, kCountFirst..kCountLast
  std::optional<uint32_t> entries;
  Place entriesAt;
};

struct Group {
  std::optional<int> count;  // the count byte as written, kCountFirst..kCountLast
  std::optional<int> shown;
  std::optional<std::array<List, 2>> lists;  // 0 the parameters, 1 the bases
  std::optional<Rows> rows;
  Place at;
};

struct Parameter {
  std::optional<std::string> name;
  std::optional<int32_t> min, max, def, value;
  Place valueAt;
};

struct Eds {
  std::optional<std::vector<uint8_t>> data;  // "hex", at most 65,535 bytes
  std::optional<uint32_t> length;            // "length": data made up, 0..65,535 bytes
  std::optional<uint32_t> crcWord;
};

struct ReplyFault {
  std::string command;  // the query's command name, as the simulator names it
  std::optional<uint32_t> length, reportedLength;
  Place at;
};

struct Faults {
  std::optional<int32_t> openResult, openResultAfterWrite;
  std::vector<int32_t> openResults;
  std::optional<uint32_t> latencyMs;  // 0..60,000
  std::optional<bool> badEdsCrc, dropWrites;
  std::vector<ReplyFault> replies;
};

struct Document;

// From the `from`-th transaction of the kind `command` names on, the printer is `document`
// (the one before it with this stage's changes), and `values` replace the printer's values.
struct Stage {
  std::string command;
  uint32_t from = 1;
  Place fromAt;
  std::map<uint32_t, int32_t> values;
  std::shared_ptr<const Document> document;
};

struct Document {
  std::optional<std::string> name, comment;
  std::vector<std::string> warnings;
  std::optional<Text> firmware;
  std::optional<int> codePage;
  std::vector<uint32_t> statusWords;
  std::vector<Group> groups;
  bool hasGroups = false;  // given in the file, even empty; written back when set
  std::vector<Parameter> parameters;
  bool hasParameters = false;  // likewise: a list of none means no row has a record
  std::optional<uint32_t> limitsCount, valuesCount;
  std::map<uint8_t, Text> valueTexts;
  std::optional<Eds> eds;
  std::map<uint32_t, uint32_t> memory;
  std::optional<Faults> faults;
  std::vector<Stage> stages;
  // Where the keys of a simulated printer stand.
  std::optional<Place> extendsAt, faultsAt;
  Place at;
};

// What is wrong with a document, and where: `path` the value's path ("groups[0].rows[3].param",
// "" for the document), `line` and `column` its place.
struct DocumentFault {
  enum class Code : uint8_t {
    kSyntax,           // no JSON of the format's kind: `syntax`
    kExpectedObject,
    kExpectedArray,
    kExpectedTwoLists,  // "lists": an array of two objects
    kExpectedString,
    kExpectedBool,
    kNotANumber,       // `text`: the string given, or empty
    kTooLarge,         // a JSON integer beyond 64 bits
    kOutOfRange,       // `value` outside `lo`..`hi`
    kText,             // a text of another form: `text` the kind, `key` or `digit` what
    kUnknownKey,       // `key`
    kMissingKey,       // `key`
    kDisagrees,        // a row's `key` is `value`, its parameter's (`text` the path) `held`
    kNoRecord,         // a row repeats `key` of parameter `value`, which has no limits record or value
    kRowsBeyondCount,  // more than 255 rows and no "count"
    kHexAndLength,     // "eds" gives both
    kExpectedFrom,     // a stage's "from" is no {"<command>": n}
    kOnlyDefault,      // "extends" names something other than "default"
  };
  Code code = Code::kSyntax;
  std::string path;
  int line = 0;
  int column = 0;
  Fault syntax;
  TextFault::Kind textKind = TextFault::Kind::kNone;
  std::string key, text;
  char digit = 0;
  int64_t value = 0, lo = 0, hi = 0, held = 0;
};

// Reads a printer file (UTF-8 bytes). `builtIn`: reading a profile of the simulated printer,
// the text that "extends": "default" starts from; its stages are read too. Any other printer
// file (a dump, a settings file) leaves "extends" and "stages" where they stand, unread: a
// stage is a whole document again, which only the simulator needs. What reading takes stays within
// the bound of the JSON reader (Read): a file without stages gives up each row and string of
// its JSON as its typed one is made, so that the two are never both held whole.
bool ReadPrinterFile(const std::string& bytes, Document& document, DocumentFault& fault,
                     const std::string* builtIn = nullptr);

// The document as the writer lays it out (Write, document.h): every list, empty or not,
// and each optional field that is given. Texts as {"text", "hex"}; crcWord as "0x%08X".
Value ToValue(const Document& document);

// The simulated printer's state file (what the printer keeps between transactions), as it
// was written: each number a JSON integer (a boolean counts as 0 or 1).
struct SimulatorState {
  std::string profile;
  int64_t selectedGroup = 0, memoryAddress = 0, testPagesPrinted = 0;
  std::vector<int64_t> values;
  std::optional<int64_t> openCalls, writes;
  std::optional<std::map<std::string, int64_t>> transactions;  // by the transaction kind's name
  // A printer that replays a trace: the next call of the trace to answer, and whether the
  // calls made have left the trace (1) or not (0).
  std::optional<int64_t> replayNext, replayDiverged;
};
// False when the text is no such file.
bool ReadSimulatorState(const std::string& text, SimulatorState& state);

}  // namespace velmo::printerfile
