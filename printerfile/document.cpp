#include "printerfile/document.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <numeric>

#include "printerdata/utf8.h"

namespace velmo::printerfile {

// --- values -------------------------------------------------------------------------------

Value Value::Bool(bool b) {
  Value v;
  v.kind = Kind::kBool;
  v.boolean = b;
  return v;
}

Value Value::Int(int64_t n) {
  Value v;
  v.kind = Kind::kNumber;
  v.text = std::to_string(n);
  return v;
}

Value Value::String(std::string utf8) {
  Value v;
  v.kind = Kind::kString;
  v.text = std::move(utf8);
  return v;
}

Value Value::Array() {
  Value v;
  v.kind = Kind::kArray;
  return v;
}

Value Value::Object() {
  Value v;
  v.kind = Kind::kObject;
  return v;
}

std::optional<int64_t> Value::AsInt() const {
  if (kind != Kind::kNumber || text.empty()) return std::nullopt;
  for (std::size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return static_cast<int64_t>(n);
}

const Value* Value::Find(const std::string& key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

Value* Value::Find(const std::string& key) {
  return const_cast<Value*>(static_cast<const Value&>(*this).Find(key));
}

void Value::Erase(const std::string& key) {
  for (auto it = members.begin(); it != members.end(); ++it) {
    if (it->first == key) {
      members.erase(it);
      return;
    }
  }
}

Value& Value::Add(const std::string& key, Value value) {
  members.emplace_back(key, std::move(value));
  return members.back().second;
}

Value& Value::Push(Value value) {
  items.push_back(std::move(value));
  return items.back();
}

// --- reading ------------------------------------------------------------------------------

uint64_t MaxValues(std::size_t bytes) { return bytes / 16 + 65536; }

namespace {

// The character that a string's short escape stands for (\" \\ \/ \b \f \n \r \t), by its
// letter; 0 for a letter of none.
char ShortEscape(char letter) {
  static constexpr char kPairs[] = "\"\"\\\\//b\bf\fn\nr\rt\t";
  for (std::size_t i = 0; i + 1 < sizeof kPairs; i += 2) {
    if (kPairs[i] == letter) return kPairs[i + 1];
  }
  return 0;
}

// A document is read twice. The first reading checks its syntax and counts its values and
// the elements of each array and object, keeping nothing else; the second builds the values,
// each array and object reserved at its size, and finds a key given twice. A document of
// more values than MaxValues allows for its size is refused after the first: so what reading
// a file takes stays a small multiple of its size, whatever it holds.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : s_(bytes) {}

  std::optional<Value> Document(Fault& fault) {
    Value value;
    if (!Pass(value)) {
      fault = fault_;
      return std::nullopt;
    }
    if (values_ > MaxValues(s_.size())) {
      fault = {FaultCode::kTooManyValues, 1, 1, std::string(), values_};
      return std::nullopt;
    }
    counting_ = false;
    nextCount_ = 0;
    if (!Pass(value)) {
      fault = fault_;
      return std::nullopt;
    }
    // The syntax held (the first reading saw to it): the one fault left is a key given twice,
    // the first in the document's order.
    if (twiceAt_ != std::string::npos) {
      Seek(twiceAt_);
      fault = {FaultCode::kKeyTwice, line_, Column(), twiceKey_};
      return std::nullopt;
    }
    return value;
  }

 private:
  // One reading of the whole document into `value` (left empty while counting).
  bool Pass(Value& value) {
    Restart();
    SkipBlanks();
    if (!ReadValue(value, 0)) return false;
    SkipBlanks();
    if (pos_ < s_.size()) return Fail(FaultCode::kTrailingContent);
    return true;
  }

  // Puts the reading at byte `offset`, its line and column counted as a reading finds them.
  void Seek(std::size_t offset) {
    Restart();
    Advance(offset - pos_);
  }

  // Puts the reading at the document's first character, line 1, column 1. A UTF-8
  // byte-order mark is no character of the first line: columns count after it.
  void Restart() {
    pos_ = 0;
    line_ = 1;
    lineStart_ = columnPos_ = 0;
    column_ = 1;
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      Advance(3);
      lineStart_ = columnPos_ = pos_;
    }
  }

  // A key given twice, its second time at byte `offset`: kept when it comes first in the
  // document of all found so far (an object's keys are judged when it closes, so a later
  // object inside it may be judged before it).
  void Twice(std::size_t offset, const std::string& key) {
    if (offset >= twiceAt_) return;
    twiceAt_ = offset;
    twiceKey_ = key;
  }

  // An array or object opens: the index of its count of elements (counted by the first
  // reading, in the order they open; used by the second).
  std::size_t OpenContainer() {
    if (!counting_) return nextCount_++;
    counts_.push_back(0);
    return counts_.size() - 1;
  }

  bool Fail(FaultCode code, std::string text = std::string()) {
    fault_ = {code, line_, Column(), std::move(text)};
    return false;
  }

  // The column of pos_: the characters (not bytes) since the line began, counted on from
  // the last call, so that a document on one long line costs no more than one on many.
  int Column() {
    if (columnPos_ < lineStart_) {
      columnPos_ = lineStart_;
      column_ = 1;
    }
    for (; columnPos_ < pos_ && columnPos_ < s_.size(); ++columnPos_) {
      if ((static_cast<unsigned char>(s_[columnPos_]) & 0xC0) != 0x80) ++column_;
    }
    return column_;
  }

  // CR, LF and CRLF each end a line.
  void Advance(std::size_t n) {
    for (std::size_t i = 0; i < n && pos_ < s_.size(); ++i) {
      const char c = s_[pos_];
      if (c == '\r' || (c == '\n' && (pos_ == 0 || s_[pos_ - 1] != '\r'))) ++line_;
      if (c == '\r' || c == '\n') lineStart_ = pos_ + 1;
      ++pos_;
    }
  }

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) {
      Advance(1);
    }
  }

  bool Literal(const char* word) {
    const std::size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) != 0) return Fail(FaultCode::kExpectedValue);
    Advance(n);
    return true;
  }

  bool ReadValue(Value& out, int depth) {
    ++values_;
    if (depth > kMaxDepth) return Fail(FaultCode::kTooDeep);
    out.line = line_;
    out.column = Column();
    if (pos_ >= s_.size()) return Fail(FaultCode::kEndedBeforeValue);
    const char c = s_[pos_];
    switch (c) {
      case '{':
        return Object(out, depth);
      case '[':
        return Array(out, depth);
      case '"':
        out.kind = Value::Kind::kString;
        return String(out.text);
      case 't':
        out.kind = Value::Kind::kBool;
        out.boolean = true;
        return Literal("true");
      case 'f':
        out.kind = Value::Kind::kBool;
        return Literal("false");
      case 'n':
        out.kind = Value::Kind::kNull;
        return Literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
        return Fail(FaultCode::kExpectedValue);
    }
  }

  bool Object(Value& out, int depth) {
    constexpr std::size_t kSearchedKeys = 16;
    out.kind = Value::Kind::kObject;
    const std::size_t index = OpenContainer();
    // A key given twice is found by the second reading. A small object is searched at each
    // key; a large one is sorted once it is read, by its keys' order alone (where each key
    // began, and their order by key): a few bytes a member, not a set's node, so that what
    // the check takes is small beside the members themselves, however many there are.
    const bool sorted = !counting_ && counts_[index] >= kSearchedKeys;
    std::vector<std::size_t> keyAt;
    if (!counting_) out.members.reserve(counts_[index]);
    if (sorted) keyAt.reserve(counts_[index]);
    Advance(1);  // {
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      Advance(1);
      return true;
    }
    for (;;) {
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail(FaultCode::kExpectedKey);
      const std::size_t keyStart = pos_;
      std::string key;
      if (!String(key)) return false;
      if (sorted) {
        keyAt.push_back(keyStart);
      } else if (!counting_ && out.Find(key) != nullptr) {
        Twice(keyStart, key);
      }
      SkipBlanks();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail(FaultCode::kExpectedColon);
      Advance(1);
      SkipBlanks();
      Value value;
      if (!ReadValue(value, depth + 1)) return false;
      if (counting_) {
        ++counts_[index];
      } else {
        out.members.emplace_back(std::move(key), std::move(value));
      }
      bool more = false;
      if (!Next('}', FaultCode::kExpectedCommaOrBrace, more)) return false;
      if (more) continue;
      if (sorted) FindTwice(out, keyAt);
      return true;
    }
  }

  // After an array's element or an object's member: ',' and another (`more`), or the
  // closing character; a fault when neither follows.
  bool Next(char close, FaultCode fault, bool& more) {
    SkipBlanks();
    more = pos_ < s_.size() && s_[pos_] == ',';
    if (!more && (pos_ >= s_.size() || s_[pos_] != close)) return Fail(fault);
    Advance(1);
    if (more) SkipBlanks();
    return true;
  }

  // The first key of a large object that an earlier member already has.
  void FindTwice(const Value& object, std::vector<std::size_t>& keyAt) {
    std::vector<uint32_t> order(object.members.size());
    std::iota(order.begin(), order.end(), 0u);
    // By key, and members of one key in the document's order.
    std::sort(order.begin(), order.end(), [&object](uint32_t a, uint32_t b) {
      const int by = object.members[a].first.compare(object.members[b].first);
      return by != 0 ? by < 0 : a < b;
    });
    for (std::size_t i = 1; i < order.size(); ++i) {
      if (object.members[order[i]].first == object.members[order[i - 1]].first) {
        Twice(keyAt[order[i]], object.members[order[i]].first);
      }
    }
    std::vector<std::size_t>().swap(keyAt);
  }

  bool Array(Value& out, int depth) {
    out.kind = Value::Kind::kArray;
    const std::size_t index = OpenContainer();
    if (!counting_) out.items.reserve(counts_[index]);
    Advance(1);  // [
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == ']') {
      Advance(1);
      return true;
    }
    for (;;) {
      Value value;
      if (!ReadValue(value, depth + 1)) return false;
      if (counting_) ++counts_[index];
      else out.items.push_back(std::move(value));
      bool more = false;
      if (!Next(']', FaultCode::kExpectedCommaOrBracket, more)) return false;
      if (!more) return true;
    }
  }

  bool Number(Value& out) {
    out.kind = Value::Kind::kNumber;
    const std::size_t start = pos_;
    auto digits = [this]() {
      const std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      ++pos_;
    } else if (!digits()) {
      return Fail(FaultCode::kNumberWithoutDigits);
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!digits()) return Fail(FaultCode::kFractionWithoutDigits);
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!digits()) return Fail(FaultCode::kExponentWithoutDigits);
    }
    out.text = s_.substr(start, pos_ - start);
    return true;
  }

  // Four hex digits of a \u escape.
  bool Hex4(uint32_t& out) {
    out = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= s_.size()) return Fail(FaultCode::kBadUnicodeEscape);
      const char c = s_[pos_];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return Fail(FaultCode::kBadUnicodeEscape);
      out = out * 16 + static_cast<uint32_t>(d);
      ++pos_;
    }
    return true;
  }

  bool String(std::string& out) {
    Advance(1);  // "
    out.clear();
    for (;;) {
      if (pos_ >= s_.size()) return Fail(FaultCode::kUnterminatedString);
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        Advance(1);
        return true;
      }
      if (c < 0x20) return Fail(FaultCode::kControlCharacter);
      if (c == '\\') {
        ++pos_;
        if (pos_ >= s_.size()) return Fail(FaultCode::kUnterminatedString);
        const char e = s_[pos_++];
        if (const char plain = ShortEscape(e)) {
          out += plain;
          continue;
        }
        if (e != 'u') {
          pos_ -= 2;  // at the backslash
          return Fail(FaultCode::kUnknownEscape, std::string(1, e));
        }
        uint32_t cp = 0;
        if (!Hex4(cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          uint32_t low = 0;
          if (s_.compare(pos_, 2, "\\u") != 0) return Fail(FaultCode::kLowSurrogateMissing);
          pos_ += 2;
          if (!Hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return Fail(FaultCode::kLowSurrogateMissing);
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          return Fail(FaultCode::kHighSurrogateMissing);
        }
        AppendUtf8(cp, out);
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      uint32_t codePoint = 0;
      const std::size_t n = DecodeUtf8(s_, pos_, codePoint);
      if (n == 0) return Fail(FaultCode::kNotUtf8);
      out.append(s_, pos_, n);
      pos_ += n;
    }
  }

  const std::string& s_;
  std::size_t twiceAt_ = std::string::npos;  // the first key given twice, where it is the second time
  std::string twiceKey_;
  bool counting_ = true;         // the first reading
  uint64_t values_ = 0;          // the values of the first reading
  std::vector<uint32_t> counts_; // the elements of each array and object, in the order they open
  std::size_t nextCount_ = 0;    // the second reading's next array or object
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t lineStart_ = 0;
  std::size_t columnPos_ = 0;
  int column_ = 1;
  Fault fault_;
};

}  // namespace

std::optional<Value> Read(const std::string& bytes, Fault& fault) {
  return Reader(bytes).Document(fault);
}

// --- writing ------------------------------------------------------------------------------

namespace {

// A string's text: every control character escaped, C1 (U+0080..U+009F, C2 80..C2 9F in
// UTF-8) and DEL too, so that a document shown on a terminal cannot drive it.
void Escaped(const std::string& text, std::string& out) {
  static const char kDigits[] = "0123456789abcdef";
  const auto escape = [&out](unsigned code) {
    out += "\\u00";
    out += kDigits[code >> 4];
    out += kDigits[code & 0xF];
  };
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    const char* letter = ch == '"' ? "\"" : ch == '\\' ? "\\" : ch == '\n' ? "n" : ch == '\r' ? "r" : ch == '\t' ? "t" : nullptr;
    if (letter) {
      out += '\\';
      out += letter;
    } else if (c < 0x20 || c == 0x7F) {
      escape(c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      escape(static_cast<unsigned char>(text[++i]));
    } else {
      out += ch;
    }
  }
  out += '"';
}

bool IsContainer(const Value& v) { return v.IsArray() || v.IsObject(); }

bool IsArrayOfObjects(const Value& v) {
  if (!v.IsArray()) return false;
  for (const Value& item : v.items) {
    if (item.IsObject()) return true;
  }
  return false;
}

// Spread over lines, or on one line (see Write).
bool Spread(const Value& v, bool top) {
  if (!IsContainer(v)) return false;
  if (v.items.empty() && v.members.empty()) return false;
  if (top) return true;
  if (v.IsArray()) return IsArrayOfObjects(v);
  bool allObjects = true;
  bool holdsArrayOfObjects = false;
  for (const auto& member : v.members) {
    allObjects = allObjects && member.second.IsObject();
    holdsArrayOfObjects = holdsArrayOfObjects || IsArrayOfObjects(member.second);
  }
  return allObjects || holdsArrayOfObjects;
}

void Write(const Value& v, bool top, int indent, std::string& out) {
  const bool spread = Spread(v, top);
  const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
  const char* separator = spread ? ",\r\n" : ", ";
  switch (v.kind) {
    case Value::Kind::kNull:
      out += "null";
      return;
    case Value::Kind::kBool:
      out += v.boolean ? "true" : "false";
      return;
    case Value::Kind::kNumber:
      out += v.text;
      return;
    case Value::Kind::kString:
      Escaped(v.text, out);
      return;
    case Value::Kind::kArray:
    case Value::Kind::kObject: {
      const bool array = v.IsArray();
      const std::size_t count = array ? v.items.size() : v.members.size();
      out += array ? '[' : '{';
      if (spread) out += "\r\n";
      for (std::size_t i = 0; i < count; ++i) {
        if (i) out += separator;
        if (spread) out += inner;
        if (!array) {
          Escaped(v.members[i].first, out);
          out += ": ";
        }
        Write(array ? v.items[i] : v.members[i].second, false, indent + 2, out);
      }
      if (spread) out += "\r\n" + std::string(static_cast<std::size_t>(indent), ' ');
      out += array ? ']' : '}';
      return;
    }
  }
}

}  // namespace

std::string Quoted(const std::string& utf8) {
  std::string out;
  Escaped(utf8, out);
  return out;
}

std::string Write(const Value& document) {
  std::string out;
  Write(document, true, 0, out);
  out += "\r\n";
  return out;
}

}  // namespace velmo::printerfile

namespace velmo::printerfile {

void MergePatch(Value& target, const Value& patch) {
  if (!patch.IsObject()) {
    target = patch;
    return;
  }
  if (!target.IsObject()) target = Value::Object();
  for (const auto& [key, value] : patch.members) {
    if (value.IsNull()) {
      target.Erase(key);
    } else if (Value* held = target.Find(key)) {
      MergePatch(*held, value);
    } else {
      MergePatch(target.Add(key, Value::Null()), value);
    }
  }
}

}  // namespace velmo::printerfile
