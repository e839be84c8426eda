#include "printerfile/document.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>
#include <tuple>

#include "printerdata/utf8.h"

namespace velmo::printerfile {

std::optional<int64_t> Value::AsInt() const {
  int64_t n = 0;
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data(), end, n);
  if (kind != Kind::kNumber || read.ec != std::errc() || read.ptr != end) return std::nullopt;
  return n;
}

const Value* Value::Find(const std::string& key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

Value* Value::Find(const std::string& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

void Value::Erase(const std::string& key) {
  const auto it =
      std::find_if(members.begin(), members.end(), [&key](const auto& member) { return member.first == key; });
  if (it != members.end()) members.erase(it);
}

uint64_t MaxValues(std::size_t bytes) { return bytes / 16 + 65536; }

namespace {

// A document is read twice. The first reading checks its syntax and counts its values and
// the elements of each array and object, keeping nothing else; the second builds the values,
// each array and object reserved at its size, and finds a key given twice. A document of
// more values than MaxValues allows for its size is refused after the first: so what reading
// a file takes stays a small multiple of its size, whatever it holds.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : s_(bytes), start_(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0) {}

  std::optional<Value> Document(Fault& fault) {
    Value value;
    bool read = Pass(value);
    if (read && values_ > MaxValues(s_.size())) {
      fault_ = {FaultCode::kTooManyValues, 1, 1, std::string(), values_};
      read = false;
    }
    counting_ = false;
    read = read && Pass(value);
    // The syntax held (the first reading saw to it): the one fault left is a key given twice,
    // the first in the document's order.
    if (read && twiceAt_ != std::string::npos) {
      pos_ = twiceAt_;
      read = Fail(FaultCode::kKeyTwice, twiceKey_);
    }
    if (!read) fault = fault_;
    return read ? std::optional<Value>(std::move(value)) : std::nullopt;
  }

 private:
  // One reading of the whole document into `value` (left empty while counting).
  bool Pass(Value& value) {
    pos_ = start_;
    nextCount_ = 0;
    SkipBlanks();
    if (!ReadValue(value, 0)) return false;
    SkipBlanks();
    return pos_ == s_.size() || Fail(FaultCode::kTrailingContent);
  }

  // The line and column of pos_, counted on from the last call (a reading only goes on, but
  // for the next pass), so that a document on one long line costs no more than one on many.
  // CR, LF and CRLF each end a line; a column counts characters, not bytes, from 1; a UTF-8
  // byte-order mark is no character of the first line.
  std::pair<int, int> Place() {
    if (pos_ < counted_) {
      counted_ = start_;
      line_ = 1;
      column_ = 1;
    }
    for (; counted_ < pos_; ++counted_) {
      const unsigned char c = static_cast<unsigned char>(s_[counted_]);
      if (c == '\r' || c == '\n') {
        if (c == '\r' || counted_ == 0 || s_[counted_ - 1] != '\r') ++line_;
        column_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column_;
      }
    }
    return {line_, column_};
  }

  bool Fail(FaultCode code, std::string text = std::string()) {
    const auto [line, column] = Place();
    fault_ = {code, line, column, std::move(text)};
    return false;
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

  bool At(char c) const { return pos_ < s_.size() && s_[pos_] == c; }

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool Literal(const char* word) {
    const std::size_t n = std::strlen(word);
    if (s_.compare(pos_, n, word) != 0) return Fail(FaultCode::kExpectedValue);
    pos_ += n;
    return true;
  }

  bool ReadValue(Value& out, int depth) {
    ++values_;
    if (depth > kMaxDepth) return Fail(FaultCode::kTooDeep);
    std::tie(out.line, out.column) = Place();
    if (pos_ >= s_.size()) return Fail(FaultCode::kEndedBeforeValue);
    const char c = s_[pos_];
    if (c == '{' || c == '[') return Container(out, depth);
    if (c == '-' || (c >= '0' && c <= '9')) return Number(out);
    if (c == '"') {
      out.kind = Value::Kind::kString;
      return String(out.text);
    }
    out.kind = c == 't' || c == 'f' ? Value::Kind::kBool : Value::Kind::kNull;
    out.boolean = c == 't';
    return Literal(c == 't' ? "true" : c == 'f' ? "false" : "null");
  }

  // An object or an array. A key given twice is found by the second reading. A small object
  // is searched at each key; a large one is sorted once it is read, by its keys' order alone
  // (where each key began, and their order by key): a few bytes a member, not a set's node,
  // so that what the check takes is small beside the members themselves, however many there are.
  bool Container(Value& out, int depth) {
    constexpr uint32_t kSearchedKeys = 16;
    const bool object = At('{');
    const char close = object ? '}' : ']';
    out.kind = object ? Value::Kind::kObject : Value::Kind::kArray;
    const std::size_t index = OpenContainer();
    // While counting, the count is still 0: nothing is reserved or sorted.
    const uint32_t count = counts_[index];
    const bool sorted = object && count >= kSearchedKeys;
    std::vector<std::size_t> keyAt;
    out.members.reserve(object ? count : 0);
    out.items.reserve(object ? 0 : count);
    if (sorted) keyAt.reserve(count);
    ++pos_;
    SkipBlanks();
    for (bool more = !At(close); more;) {
      std::string key;
      if (object && !Key(out, key, sorted, keyAt)) return false;
      Value value;
      if (!ReadValue(value, depth + 1)) return false;
      if (counting_) {
        ++counts_[index];
      } else if (object) {
        out.members.emplace_back(std::move(key), std::move(value));
      } else {
        out.items.push_back(std::move(value));
      }
      SkipBlanks();
      more = At(',');
      if (!more && !At(close)) {
        return Fail(object ? FaultCode::kExpectedCommaOrBrace : FaultCode::kExpectedCommaOrBracket);
      }
      if (more) ++pos_;
      SkipBlanks();
    }
    ++pos_;  // the closing bracket
    if (sorted) FindTwice(out, keyAt);
    return true;
  }

  // An object's member up to its value: the key, and the colon after it.
  bool Key(const Value& object, std::string& key, bool sorted, std::vector<std::size_t>& keyAt) {
    if (!At('"')) return Fail(FaultCode::kExpectedKey);
    const std::size_t keyStart = pos_;
    if (!String(key)) return false;
    if (sorted) {
      keyAt.push_back(keyStart);
    } else if (object.Find(key) != nullptr) {
      Twice(keyStart, key);
    }
    SkipBlanks();
    if (!At(':')) return Fail(FaultCode::kExpectedColon);
    ++pos_;
    SkipBlanks();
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

  bool Number(Value& out) {
    out.kind = Value::Kind::kNumber;
    const std::size_t start = pos_;
    const auto digits = [this]() {
      const std::size_t from = pos_;
      while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (At('-')) ++pos_;
    if (At('0')) {
      ++pos_;
    } else if (!digits()) {
      return Fail(FaultCode::kNumberWithoutDigits);
    }
    if (At('.')) {
      ++pos_;
      if (!digits()) return Fail(FaultCode::kFractionWithoutDigits);
    }
    if (At('e') || At('E')) {
      ++pos_;
      if (At('+') || At('-')) ++pos_;
      if (!digits()) return Fail(FaultCode::kExponentWithoutDigits);
    }
    out.text = s_.substr(start, pos_ - start);
    return true;
  }

  // Four hex digits of a \u escape; the fault stands at the first that is none.
  bool Hex4(uint32_t& out) {
    const char* first = s_.data() + pos_;
    const auto read = std::from_chars(first, first + std::min<std::size_t>(4, s_.size() - pos_), out, 16);
    pos_ += static_cast<std::size_t>(read.ptr - first);
    return read.ptr - first == 4 || Fail(FaultCode::kBadUnicodeEscape);
  }

  bool String(std::string& out) {
    ++pos_;  // "
    out.clear();
    for (;;) {
      if (pos_ >= s_.size()) return Fail(FaultCode::kUnterminatedString);
      const unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail(FaultCode::kControlCharacter);
      if (c == '\\') {
        ++pos_;
        if (pos_ >= s_.size()) return Fail(FaultCode::kUnterminatedString);
        const char e = s_[pos_++];
        // The letters of the short escapes, and eight further on the characters they stand for.
        static constexpr char kEscapes[] = "\"\\/bfnrt\"\\/\b\f\n\r\t";
        if (const void* letter = std::memchr(kEscapes, e, 8)) {
          out += static_cast<const char*>(letter)[8];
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
  const std::size_t start_;  // the first character, after a UTF-8 byte-order mark
  std::size_t twiceAt_ = std::string::npos;  // the first key given twice, where it is the second time
  std::string twiceKey_;
  bool counting_ = true;         // the first reading
  uint64_t values_ = 0;          // the values of the first reading
  std::vector<uint32_t> counts_; // the elements of each array and object, in the order they open
  std::size_t nextCount_ = 0;    // the second reading's next array or object
  std::size_t pos_ = 0;
  std::size_t counted_ = start_;  // where line_ and column_ stand
  int line_ = 1;
  int column_ = 1;
  Fault fault_;
};

// A string's text: every control character escaped, C1 (U+0080..U+009F, C2 80..C2 9F in
// UTF-8) and DEL too, so that a document shown on a terminal cannot drive it.
void Escaped(const std::string& text, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    const bool c1 = c == 0xC2 && next >= 0x80 && next <= 0x9F;
    const char* letter = c == '"' ? "\"" : c == '\\' ? "\\" : c == '\n' ? "n" : c == '\r' ? "r" : c == '\t' ? "t" : nullptr;
    if (letter) {
      out += '\\';
      out += letter;
    } else if (c < 0x20 || c == 0x7F || c1) {
      const unsigned code = c1 ? static_cast<unsigned char>(text[++i]) : c;
      out += "\\u00";
      out += "0123456789abcdef"[code >> 4];
      out += "0123456789abcdef"[code & 0xF];
    } else {
      out += text[i];
    }
  }
  out += '"';
}

bool IsArrayOfObjects(const Value& v) {
  return v.IsArray() && std::any_of(v.items.begin(), v.items.end(), [](const Value& item) { return item.IsObject(); });
}

// Spread over lines, or on one line (see Write).
bool Spread(const Value& v, bool top) {
  if (v.items.empty() && v.members.empty()) return false;
  if (top) return true;
  if (v.IsArray()) return IsArrayOfObjects(v);
  const auto& m = v.members;
  return std::all_of(m.begin(), m.end(), [](const auto& member) { return member.second.IsObject(); }) ||
         std::any_of(m.begin(), m.end(), [](const auto& member) { return IsArrayOfObjects(member.second); });
}

void Write(const Value& v, bool top, int indent, std::string& out) {
  const bool array = v.IsArray();
  if (v.IsString()) return Escaped(v.text, out);
  if (!array && !v.IsObject()) {
    if (v.kind == Value::Kind::kNumber) out += v.text;
    else out += v.kind == Value::Kind::kNull ? "null" : v.boolean ? "true" : "false";
    return;
  }
  const bool spread = Spread(v, top);
  const std::size_t count = array ? v.items.size() : v.members.size();
  out += array ? '[' : '{';
  if (spread) out += "\r\n";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += spread ? ",\r\n" : ", ";
    if (spread) out.append(static_cast<std::size_t>(indent + 2), ' ');
    if (!array) {
      Escaped(v.members[i].first, out);
      out += ": ";
    }
    Write(array ? v.items[i] : v.members[i].second, false, indent + 2, out);
  }
  if (spread) out += "\r\n" + std::string(static_cast<std::size_t>(indent), ' ');
  out += array ? ']' : '}';
}

}  // namespace

std::optional<Value> Read(const std::string& bytes, Fault& fault) { return Reader(bytes).Document(fault); }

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
