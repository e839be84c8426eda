#include "printerfile/printer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <tuple>

#include "link/bytes.h"

namespace velmo::printerfile {

namespace {

using Code = DocumentFault::Code;

// "-"? then "0x" and hex digits, or (`decimal`) decimal digits: every one of them, within 64 bits.
std::optional<int64_t> FromString(const std::string& text, bool decimal) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t start = negative ? 1 : 0;
  const bool hex = text.size() > start + 1 && text[start] == '0' && (text[start + 1] == 'x' || text[start + 1] == 'X');
  if (!hex && !decimal) return std::nullopt;
  uint64_t magnitude = 0;
  const char* end = text.data() + text.size();
  const auto read = std::from_chars(text.data() + start + (hex ? 2 : 0), end, magnitude, hex ? 16 : 10);
  if (read.ec != std::errc() || read.ptr != end || magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

Number InRange(std::optional<int64_t> n, Number::Fault otherwise, int64_t lo, int64_t hi) {
  if (!n) return {otherwise, 0};
  return {*n < lo || *n > hi ? Number::Fault::kOutOfRange : Number::Fault::kNone, *n};
}

// Bytes written as hex (ParseHexBytes): a text's "hex", or the EDS image's.
TextFault ReadHex(const Value& hex, std::vector<uint8_t>& out) {
  using Kind = TextFault::Kind;
  if (!hex.IsString()) return {Kind::kHexNotString, &hex, "", 0};
  const HexParse read = ParseHexBytes(hex.text, out);
  if (read) return {};
  const Kind kind = read.fault == HexParse::Fault::kNotHexDigit ? Kind::kNotHexDigit : Kind::kSplitByte;
  return {kind, &hex, "", read.at};
}

Place At(const Value& v) { return {v.line, v.column}; }

std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }
std::string Member(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Reads a document's fields into their types; the first fault ends the reading.
class Reader {
 public:
  // `consume`: the JSON read is the reader's own and nothing reads it again, so that each row
  // and string gives up its JSON once typed.
  Reader(Document& document, DocumentFault& fault, bool consume) : d_(document), fault_(fault), consume_(consume) {}

  bool Fail(const Value& at, const std::string& path, Code code) {
    fault_.code = code;
    fault_.path = path;
    fault_.line = at.line;
    fault_.column = at.column;
    return false;
  }

  bool Whole(const Value& v) {
    d_.at = At(v);
    d_.hasParameters = v.Find("parameters") != nullptr;
    d_.hasGroups = v.Find("groups") != nullptr;
    if (const Value* comment = v.Find("comment"); comment && comment->IsString()) d_.comment = comment->text;
    if (const Value* faults = v.Find("faults")) d_.faultsAt = At(*faults);
    const auto parameters = [this]() { return static_cast<int64_t>(d_.parameters.size()); };
    return Keys(v, "", {"firmware", "codePage", "statusWords", "parameters", "limitsCount", "valuesCount", "valueTexts",
                        "groups", "eds", "memory", "faults", "warnings"}) &&
           Each(v, "warnings", "", d_.warnings, &Reader::StringOf) &&
           Given(v, "name", "", d_.name, &Reader::StringOf) &&
           Given(v, "firmware", "", d_.firmware, &Reader::TextOf) && Int(v, "codePage", "", 1, 65535, d_.codePage) &&
           Each(v, "statusWords", "", d_.statusWords, &Reader::Word) &&
           Each(v, "parameters", "", d_.parameters, &Reader::ParameterOf) &&
           Int(v, "limitsCount", "", 0, parameters(), d_.limitsCount) &&
           Int(v, "valuesCount", "", 0, parameters(), d_.valuesCount) &&
           Map(v, "valueTexts", "", 0, 255, d_.valueTexts, &Reader::TextOf) &&
           Each(v, "groups", "", d_.groups, &Reader::GroupOf) && Given(v, "eds", "", d_.eds, &Reader::EdsOf) &&
           Map(v, "memory", "", 0, UINT32_MAX, d_.memory, &Reader::Word) &&
           Given(v, "faults", "", d_.faults, &Reader::FaultsOf);
  }

  // Each stage patches the document as the stages before it left it.
  bool Stages(const Value& stages, Value current) {
    if (!stages.IsArray()) return Fail(stages, "stages", Code::kExpectedArray);
    for (std::size_t k = 0; k < stages.items.size(); ++k) {
      const std::string path = Index("stages", k);
      const Value& given = stages.items[k];
      if (!given.IsObject()) return Fail(given, path, Code::kExpectedObject);
      Stage& stage = d_.stages.emplace_back();
      const Value* from = given.Find("from");
      if (!from || !from->IsObject() || from->members.size() != 1) {
        return Fail(from ? *from : given, Member(path, "from"), Code::kExpectedFrom);
      }
      stage.command = from->members[0].first;
      stage.fromAt = At(from->members[0].second);
      if (!Int(from->members[0].second, path + ".from." + stage.command, 1, UINT32_MAX, stage.from) ||
          !Map(given, "values", path, 0, 65535, stage.values, &Reader::Int32)) {
        return false;
      }
      Value patch = given;
      patch.Erase("from");
      patch.Erase("values");
      if (!PatchParameters(patch, current, path)) return false;
      MergePatch(current, patch);
      auto staged = std::make_shared<Document>();
      // `current` goes on to the next stage: none of it is consumed.
      if (!Reader(*staged, fault_, false).Whole(current)) {
        fault_.path = Member(path, fault_.path);
        return false;
      }
      stage.document = std::move(staged);
    }
    return true;
  }

 private:
  // Every key must be known, so that a misspelt key is reported rather than passed over.
  bool Keys(const Value& object, const std::string& path, std::initializer_list<const char*> allowed) {
    if (!object.IsObject()) return Fail(object, path, Code::kExpectedObject);
    const auto* unknown = UnknownKey(object, allowed);
    if (!unknown) return true;
    fault_.key = unknown->first;
    return Fail(unknown->second, Member(path, unknown->first), Code::kUnknownKey);
  }

  // A number read in lo..hi (ReadNumber, ReadKeyNumber) into `out`; `text` what was written, for its fault.
  template <typename T>
  bool Judged(const Number& n, const Value& at, const std::string& path, const std::string& text, int64_t lo,
              int64_t hi, T& out) {
    out = static_cast<T>(n.value);
    if (n) return true;
    fault_.value = n.value;
    fault_.lo = lo;
    fault_.hi = hi;
    fault_.text = text;
    return Fail(at, path,
                n.fault == Number::Fault::kOutOfRange ? Code::kOutOfRange
                : n.fault == Number::Fault::kTooLarge ? Code::kTooLarge
                                                      : Code::kNotANumber);
  }

  template <typename T>
  bool Int(const Value& v, const std::string& path, int64_t lo, int64_t hi, T& out) {
    return Judged(ReadNumber(v, lo, hi), v, path, v.IsString() ? v.text : std::string(), lo, hi, out);
  }

  // The same for an object's member, when it is given.
  template <typename T>
  bool Int(const Value& object, const char* key, const std::string& path, int64_t lo, int64_t hi,
           std::optional<T>& out) {
    const Value* v = object.Find(key);
    return !v || Int(*v, Member(path, key), lo, hi, out.emplace());
  }

  bool Word(const Value& v, const std::string& path, uint32_t& out) { return Int(v, path, INT32_MIN, UINT32_MAX, out); }
  bool Int32(const Value& v, const std::string& path, int32_t& out) { return Int(v, path, INT32_MIN, INT32_MAX, out); }

  // A number that is an object's key, its place the member's value's.
  template <typename T>
  bool Key(const std::pair<std::string, Value>& member, const std::string& path, int64_t lo, int64_t hi, T& out) {
    return Judged(ReadKeyNumber(member.first, lo, hi), member.second, Member(path, member.first), member.first, lo, hi,
                  out);
  }

  template <typename T>
  using Read = bool (Reader::*)(const Value&, const std::string&, T&);

  // An object's member, when it is given, read by `read`.
  template <typename T>
  bool Given(const Value& object, const char* key, const std::string& path, std::optional<T>& out, Read<T> read) {
    const Value* v = object.Find(key);
    return !v || (this->*read)(*v, Member(path, key), out.emplace());
  }

  // An object's array, when it is given, each element read by `read`.
  template <typename T>
  bool Each(const Value& object, const char* key, const std::string& path, std::vector<T>& out, Read<T> read) {
    const Value* list = object.Find(key);
    if (!list) return true;
    if (!list->IsArray()) return Fail(*list, Member(path, key), Code::kExpectedArray);
    out.resize(list->items.size());
    for (std::size_t i = 0; i < list->items.size(); ++i) {
      if (!(this->*read)(list->items[i], Index(Member(path, key), i), out[i])) return false;
    }
    return true;
  }

  // An object's object of values by number (lo..hi), when it is given, each read by `read`.
  template <typename K, typename V>
  bool Map(const Value& object, const char* key, const std::string& path, int64_t lo, int64_t hi, std::map<K, V>& out,
           Read<V> read) {
    const Value* map = object.Find(key);
    if (!map) return true;
    if (!map->IsObject()) return Fail(*map, Member(path, key), Code::kExpectedObject);
    for (const auto& member : map->members) {
      K n{};
      if (!Key(member, Member(path, key), lo, hi, n) ||
          !(this->*read)(member.second, Member(Member(path, key), member.first), out[n])) {
        return false;
      }
    }
    return true;
  }

  bool TextOf(const Value& v, const std::string& path, Text& out) {
    const TextFault fault = ReadText(v, out);
    return !fault || Failed(fault, path);
  }

  // A text's fault, where it stands below the text's `path`: at ".text", ".hex", "." and the
  // unknown key, or the text itself.
  bool Failed(const TextFault& fault, const std::string& path) {
    using Kind = TextFault::Kind;
    fault_.key = fault.key;
    fault_.textKind = fault.kind;
    fault_.digit = fault.digit;
    if (fault.kind == Kind::kUnknownKey) return Fail(*fault.at, path + "." + fault.key, Code::kUnknownKey);
    const char* below = fault.OfHex() ? ".hex" : fault.kind == Kind::kTextNotString ? ".text" : "";
    return Fail(*fault.at, path + below, Code::kText);
  }

  bool StringOf(const Value& v, const std::string& path, std::string& out) {
    if (!v.IsString()) return Fail(v, path, Code::kExpectedString);
    out = v.text;
    Consumed(v);
    return true;
  }

  bool BoolOf(const Value& v, const std::string& path, bool& out) {
    out = v.boolean;
    return v.kind == Value::Kind::kBool || Fail(v, path, Code::kExpectedBool);
  }

  // A row's or a parameter's limits record and value.
  template <typename T>
  bool Limits(const Value& v, const std::string& path, T& out) {
    if (const Value* value = v.Find("value")) out.valueAt = At(*value);
    return Int(v, "min", path, INT32_MIN, INT32_MAX, out.min) && Int(v, "max", path, INT32_MIN, INT32_MAX, out.max) &&
           Int(v, "default", path, INT32_MIN, INT32_MAX, out.def) &&
           Int(v, "value", path, INT32_MIN, INT32_MAX, out.value);
  }

  bool ParameterOf(const Value& v, const std::string& path, Parameter& parameter) {
    if (!Keys(v, path, {"max", "min", "default", "value"}) || !Limits(v, path, parameter)) return false;
    if (const Value* name = v.Find("name"); name && name->IsString()) parameter.name = name->text;
    return true;
  }

  // A row's min, max, default and value repeat its parameter's for the reader. Where the
  // document lists its parameters and both say one, they must agree, so that a change made
  // in one place only is reported; nor may a row repeat what the list does not hold (a
  // parameter beyond it, or beyond the records or values sent). A file of rows alone (a
  // settings file written by hand) has only the rows' word.
  bool Agrees(const Value& v, const std::string& path, const Row& row) {
    const std::size_t p = row.param.value_or(0);
    if (!row.param || !d_.hasParameters) return true;
    const Parameter of = p < d_.parameters.size() ? d_.parameters[p] : Parameter();
    using Pair = std::tuple<const char*, const std::optional<int32_t>&, const std::optional<int32_t>&, std::optional<uint32_t>>;
    const Pair keys[] = {{"min", row.min, of.min, d_.limitsCount},
                         {"max", row.max, of.max, d_.limitsCount},
                         {"default", row.def, of.def, d_.limitsCount},
                         {"value", row.value, of.value, d_.valuesCount}};
    for (const auto& [key, shown, held, count] : keys) {
      const bool recorded = p < d_.parameters.size() && p < count.value_or(UINT32_MAX);
      if (!shown || (recorded && (!held || *shown == *held))) continue;
      fault_.key = key;
      fault_.value = recorded ? *shown : static_cast<int64_t>(p);
      fault_.held = held.value_or(0);
      fault_.text = Index("parameters", p) + "." + key;
      return Fail(*v.Find(key), Member(path, key), recorded ? Code::kDisagrees : Code::kNoRecord);
    }
    return true;
  }

  bool RowOf(const Value& v, const std::string& path, bool listed, Row& row) {
    if (!Keys(v, path, {"param", "label", "base", "min", "max", "default", "value", "valueName"})) return false;
    row.at = At(v);
    // A row beyond the list of parameters (a longer list of bases) has no parameter.
    if (listed && !v.Find("param")) {
      fault_.key = "param";
      return Fail(v, path, Code::kMissingKey);
    }
    // The base, the number of the row's first value text, is one byte on the wire; 255 means
    // plain numbers.
    if (!Int(v, "param", path, 0, 255, row.param) || !Int(v, "base", path, 0, 255, row.base)) return false;
    if (const Value* label = v.Find("label")) {
      Text read;
      if (!TextOf(*label, Member(path, "label"), read)) return false;
      row.label = std::make_shared<const Text>(std::move(read));
    }
    return Limits(v, path, row) && Given(v, "valueName", path, row.valueName, &Reader::StringOf) &&
           Agrees(v, path, row);
  }

  bool ListOf(const Value& v, const std::string& path, List& list) {
    if (const Value* entries = v.IsObject() ? v.Find("entries") : nullptr) list.entriesAt = At(*entries);
    return Keys(v, path, {"count", "entries"}) && Int(v, "count", path, kCountFirst, kCountLast, list.count) &&
           Int(v, "entries", path, 0, 255, list.entries);
  }

  bool GroupOf(const Value& v, const std::string& path, Group& group) {
    if (!Keys(v, path, {"count", "shown", "lists", "rows"})) return false;
    group.at = At(v);
    // "shown": what a dump says the monitor showed, the count read unsigned, at most 30 rows.
    if (!Int(v, "count", path, kCountFirst, kCountLast, group.count) || !Int(v, "shown", path, 0, 30, group.shown)) {
      return false;
    }
    if (const Value* lists = v.Find("lists")) {
      if (!lists->IsArray() || lists->items.size() != 2) return Fail(*lists, Member(path, "lists"), Code::kExpectedTwoLists);
      group.lists.emplace();
      for (std::size_t k = 0; k < 2; ++k) {
        if (!ListOf(lists->items[k], Index(Member(path, "lists"), k), (*group.lists)[k])) return false;
      }
    }
    const Value* rows = v.Find("rows");
    if (rows && !rows->IsArray()) return Fail(*rows, Member(path, "rows"), Code::kExpectedArray);
    if (rows) {
      const List* params = group.lists ? &(*group.lists)[0] : nullptr;
      group.rows.emplace();
      for (std::size_t r = 0; r < rows->items.size(); ++r) {
        const bool listed = !params || !params->entries || r < *params->entries;
        if (!RowOf(rows->items[r], Index(Member(path, "rows"), r), listed, group.rows->emplace_back())) return false;
        Consumed(rows->items[r]);
      }
      if (consume_) std::vector<Value>().swap(const_cast<Value*>(rows)->items);
    }
    // Without "count" the count byte is the number of rows, which must fit it.
    return group.count || !group.rows || group.rows->size() <= 255 || Fail(v, path, Code::kRowsBeyondCount);
  }

  bool EdsOf(const Value& v, const std::string& path, Eds& eds) {
    if (!Keys(v, path, {"hex", "length", "crcWord"})) return false;
    const Value* hex = v.Find("hex");
    if (hex && v.Find("length")) return Fail(v, path, Code::kHexAndLength);
    if (hex && !hex->IsString()) return Fail(*hex, Member(path, "hex"), Code::kExpectedString);
    if (hex) {
      if (const TextFault fault = ReadHex(*hex, eds.data.emplace())) return Failed(fault, path);
      const Number size = InRange(static_cast<int64_t>(eds.data->size()), Number::Fault::kNone, 0, 65535);
      if (int64_t n = 0; !Judged(size, *hex, Member(path, "hex"), std::string(), 0, 65535, n)) return false;
    }
    return Int(v, "crcWord", path, INT32_MIN, UINT32_MAX, eds.crcWord) && Int(v, "length", path, 0, 65535, eds.length);
  }

  bool FaultsOf(const Value& v, const std::string& path, Faults& f) {
    if (!Keys(v, path,
              {"openResult", "openResults", "latencyMs", "badEdsCrc", "replies", "dropWrites", "openResultAfterWrite"}) ||
        !Int(v, "openResult", path, INT32_MIN, INT32_MAX, f.openResult) ||
        !Int(v, "openResultAfterWrite", path, INT32_MIN, INT32_MAX, f.openResultAfterWrite) ||
        !Int(v, "latencyMs", path, 0, 60000, f.latencyMs) ||
        !Given(v, "badEdsCrc", path, f.badEdsCrc, &Reader::BoolOf) ||
        !Given(v, "dropWrites", path, f.dropWrites, &Reader::BoolOf) ||
        !Each(v, "openResults", path, f.openResults, &Reader::Int32)) {
      return false;
    }
    const Value* replies = v.Find("replies");
    if (replies && !replies->IsObject()) return Fail(*replies, Member(path, "replies"), Code::kExpectedObject);
    for (std::size_t i = 0; replies && i < replies->members.size(); ++i) {
      const auto& [command, given] = replies->members[i];
      const std::string at = Member(path, "replies." + command);
      ReplyFault& reply = f.replies.emplace_back();
      reply.command = command;
      reply.at = At(given);
      if (!Keys(given, at, {"length", "reportedLength"}) || !Int(given, "length", at, 0, UINT32_MAX, reply.length) ||
          !Int(given, "reportedLength", at, 0, UINT32_MAX, reply.reportedLength)) {
        return false;
      }
    }
    return true;
  }

  // A stage's "parameters" as an object changes the parameters it names, by index, and
  // keeps the others (as an array it replaces them all, as any array of a patch does).
  bool PatchParameters(Value& patch, Value& current, const std::string& path) {
    const Value* changed = patch.Find("parameters");
    if (!changed || !changed->IsObject()) return true;
    Value* held = current.Find("parameters");
    const int64_t last = held && held->IsArray() ? static_cast<int64_t>(held->items.size()) - 1 : -1;
    for (const auto& member : changed->members) {
      std::size_t param = 0;
      if (!Key(member, Member(path, "parameters"), 0, last, param)) return false;
      MergePatch(held->items[param], member.second);
    }
    patch.Erase("parameters");
    return true;
  }

  void Consumed(const Value& v) {
    if (consume_) const_cast<Value&>(v) = Value();
  }

  Document& d_;
  DocumentFault& fault_;
  bool consume_;
};

// An array of `items`, each written by `write`.
template <typename Items, typename Write>
Value ArrayOf(const Items& items, Write write) {
  Value array = Value::Array();
  for (const auto& item : items) array.Push(write(item));
  return array;
}

// An object of `items` by number, each written by `write`.
template <typename Items, typename Write>
Value ObjectOf(const Items& items, Write write) {
  Value object = Value::Object();
  for (const auto& [n, item] : items) object.Add(std::to_string(n), write(item));
  return object;
}

template <typename T>
void Put(Value& object, const char* key, const std::optional<T>& n) {
  if (n) object.Add(key, Value::Int(*n));
}

void Put(Value& object, const char* key, const std::optional<std::string>& text) {
  if (text) object.Add(key, Value::String(*text));
}

Value TextValue(const Text& text) {
  if (!text.bytes) return Value::String(text.text.value_or(""));
  Value object = Value::Object();
  Put(object, "text", text.text);
  object.Add("hex", Value::String(HexBytes(reinterpret_cast<const uint8_t*>(text.bytes->data()), text.bytes->size())));
  return object;
}

// A row's or a parameter's limits record and value.
template <typename T>
void PutLimits(Value& object, const T& limits) {
  Put(object, "min", limits.min);
  Put(object, "max", limits.max);
  Put(object, "default", limits.def);
  Put(object, "value", limits.value);
}

Value RowValue(const Row& row) {
  Value v = Value::Object();
  Put(v, "param", row.param);
  if (row.label) v.Add("label", TextValue(*row.label));
  Put(v, "base", row.base);
  PutLimits(v, row);
  Put(v, "valueName", row.valueName);
  return v;
}

Value GroupValue(const Group& group) {
  Value v = Value::Object();
  Put(v, "count", group.count);
  Put(v, "shown", group.shown);
  if (group.lists) {
    v.Add("lists", ArrayOf(*group.lists, [](const List& list) {
      Value l = Value::Object();
      Put(l, "count", list.count);
      Put(l, "entries", list.entries);
      return l;
    }));
  }
  if (group.rows) v.Add("rows", ArrayOf(*group.rows, RowValue));
  return v;
}

Value ParameterValue(const Parameter& parameter) {
  Value v = Value::Object();
  Put(v, "name", parameter.name);
  PutLimits(v, parameter);
  return v;
}

// A number (or a boolean, as 0 or 1); false for anything else, or a number that is no
// integer of 64 bits. The component reads the state at every call: nothing here throws.
bool NumberOf(const Value* value, int64_t& out) {
  const std::optional<int64_t> n = value && value->kind == Value::Kind::kBool ? int64_t{value->boolean}
                                   : value                                    ? value->AsInt()
                                                                              : std::nullopt;
  out = n.value_or(0);
  return n.has_value();
}

bool OptionalNumber(const Value& doc, const char* key, std::optional<int64_t>& out) {
  const Value* value = doc.Find(key);
  return !value || NumberOf(value, out.emplace());
}

}  // namespace

Number ReadNumber(const Value& value, int64_t lo, int64_t hi) {
  if (value.IsString()) return InRange(FromString(value.text, false), Number::Fault::kNotANumber, lo, hi);
  if (value.kind != Value::Kind::kNumber) return {Number::Fault::kNotANumber, 0};
  // An integer as written that does not fit 64 bits is too large; a fraction is no integer.
  const bool integer = value.text.find_first_of(".eE") == std::string::npos;
  return InRange(value.AsInt(), integer ? Number::Fault::kTooLarge : Number::Fault::kNotANumber, lo, hi);
}

Number ReadKeyNumber(const std::string& key, int64_t lo, int64_t hi) {
  return InRange(FromString(key, true), Number::Fault::kNotANumber, lo, hi);
}

TextFault ReadText(const Value& value, Text& out) {
  using Kind = TextFault::Kind;
  out = Text();
  if (value.IsString()) {
    out.text = value.text;
    return {};
  }
  if (!value.IsObject()) return {Kind::kNotAText, &value, "", 0};
  if (const auto* unknown = UnknownKey(value, {"text", "hex"})) {
    return {Kind::kUnknownKey, &unknown->second, unknown->first};
  }
  const Value* text = value.Find("text");
  const Value* hex = value.Find("hex");
  if (text && !text->IsString()) return {Kind::kTextNotString, text, "", 0};
  if (text) out.text = text->text;
  if (!hex) return text ? TextFault() : TextFault{Kind::kNeither, &value, "", 0};
  std::vector<uint8_t> bytes;
  const TextFault fault = ReadHex(*hex, bytes);
  if (!fault) out.bytes = std::string(bytes.begin(), bytes.end());
  return fault;
}

const std::pair<std::string, Value>* UnknownKey(const Value& object, std::initializer_list<const char*> allowed) {
  for (const auto& member : object.members) {
    const auto is = [&member](const char* key) { return member.first == key; };
    if (!is("name") && !is("comment") && std::none_of(allowed.begin(), allowed.end(), is)) return &member;
  }
  return nullptr;
}

bool ReadPrinterFile(const std::string& bytes, Document& document, DocumentFault& fault, const std::string* builtIn) {
  document = Document();
  fault = DocumentFault();
  std::optional<Value> read = Read(bytes, fault.syntax);
  if (!read) {
    fault.line = fault.syntax.line;
    fault.column = fault.syntax.column;
    return false;
  }
  Value v = std::move(*read);
  Reader reader(document, fault, !builtIn || !v.IsObject() || !v.Find("stages"));
  if (!v.IsObject()) return reader.Fail(v, "", Code::kExpectedObject);
  if (const Value* extends = v.Find("extends")) {
    document.extendsAt = At(*extends);
    if (builtIn && (!extends->IsString() || extends->text != "default")) {
      return reader.Fail(*extends, "extends", Code::kOnlyDefault);
    }
    v.Erase("extends");
    if (builtIn) {
      Value patch = std::move(v);
      v = Read(*builtIn, fault.syntax).value_or(Value::Object());
      MergePatch(v, patch);
    }
  }
  // The stages change the printer later: the document itself is the file without them.
  Value stages;
  if (const Value* given = v.Find("stages")) {
    if (builtIn) stages = *given;
    v.Erase("stages");
  }
  return reader.Whole(v) && (stages.IsNull() || reader.Stages(stages, v));
}

Value ToValue(const Document& d) {
  Value doc = Value::Object();
  Put(doc, "name", d.name);
  Put(doc, "comment", d.comment);
  if (!d.warnings.empty()) doc.Add("warnings", ArrayOf(d.warnings, Value::String));
  if (d.firmware) doc.Add("firmware", TextValue(*d.firmware));
  Put(doc, "codePage", d.codePage);
  doc.Add("statusWords", ArrayOf(d.statusWords, [](uint32_t word) { return Value::Int(static_cast<int32_t>(word)); }));
  // An empty list is written only where the document gives it: a list of no parameters
  // says that no row has a record, which a file without the list does not say.
  if (d.hasGroups || !d.groups.empty()) doc.Add("groups", ArrayOf(d.groups, GroupValue));
  if (d.hasParameters || !d.parameters.empty()) doc.Add("parameters", ArrayOf(d.parameters, ParameterValue));
  Put(doc, "limitsCount", d.limitsCount);
  Put(doc, "valuesCount", d.valuesCount);
  doc.Add("valueTexts", ObjectOf(d.valueTexts, TextValue));
  if (d.eds) {
    Value& eds = doc.Add("eds", Value::Object());
    if (d.eds->data) eds.Add("hex", Value::String(HexBytes(d.eds->data->data(), d.eds->data->size())));
    Put(eds, "length", d.eds->length);
    if (d.eds->crcWord) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(*d.eds->crcWord));
      eds.Add("crcWord", Value::String(hex));
    }
  }
  if (!d.memory.empty()) doc.Add("memory", ObjectOf(d.memory, Value::Int));
  return doc;
}

bool ReadSimulatorState(const std::string& text, SimulatorState& state) {
  Fault fault;
  const std::optional<Value> doc = Read(text, fault);
  const Value* profile = doc && doc->IsObject() ? doc->Find("profile") : nullptr;
  const Value* values = profile ? doc->Find("values") : nullptr;
  const Value* counted = profile ? doc->Find("transactions") : nullptr;
  if (!profile || !profile->IsString() || !values || !values->IsArray() || (counted && !counted->IsObject())) {
    return false;
  }
  SimulatorState read;
  read.profile = profile->text;
  read.values.resize(values->items.size());
  bool ok = NumberOf(doc->Find("selectedGroup"), read.selectedGroup) &&
            NumberOf(doc->Find("memoryAddress"), read.memoryAddress) &&
            NumberOf(doc->Find("testPagesPrinted"), read.testPagesPrinted) &&
            OptionalNumber(*doc, "openCalls", read.openCalls) && OptionalNumber(*doc, "writes", read.writes) &&
            OptionalNumber(*doc, "replayNext", read.replayNext) &&
            OptionalNumber(*doc, "replayDiverged", read.replayDiverged);
  for (std::size_t i = 0; ok && i < values->items.size(); ++i) ok = NumberOf(&values->items[i], read.values[i]);
  if (counted) read.transactions.emplace();
  for (std::size_t i = 0; ok && counted && i < counted->members.size(); ++i) {
    ok = NumberOf(&counted->members[i].second, (*read.transactions)[counted->members[i].first]);
  }
  if (ok) state = std::move(read);
  return ok;
}

}  // namespace velmo::printerfile
