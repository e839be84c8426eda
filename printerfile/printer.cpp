#include "printerfile/printer.h"

#include <cstdio>
#include <tuple>

#include "link/bytes.h"

namespace velmo::printerfile {

namespace {

using Code = DocumentFault::Code;

Place At(const Value& v) { return {v.line, v.column}; }

std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }
std::string Member(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// Reads the document's fields into their types; the first fault ends the reading.
class Reader {
 public:
  // `consume`: the JSON read is the reader's own and nothing reads it again, so that each row
  // and warning gives up its JSON once typed.
  Reader(DocumentFault& fault, bool consume) : fault_(fault), consume_(consume) {}

  bool Fail(const Value& at, const std::string& path, Code code) {
    fault_.code = code;
    fault_.path = path;
    fault_.line = at.line;
    fault_.column = at.column;
    return false;
  }

  // Every key must be known, so that a misspelt key is reported rather than passed over.
  bool Keys(const Value& object, const std::string& path, std::initializer_list<const char*> allowed) {
    if (!object.IsObject()) return Fail(object, path, Code::kExpectedObject);
    const auto* unknown = UnknownKey(object, allowed);
    if (!unknown) return true;
    fault_.key = unknown->first;
    return Fail(unknown->second, Member(path, unknown->first), Code::kUnknownKey);
  }

  bool Judged(const Number& n, const Value& at, const std::string& path, const std::string& text, int64_t lo,
              int64_t hi) {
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

  // A number in lo..hi, in a form the format allows (fields.h).
  template <typename T>
  bool Int(const Value& v, const std::string& path, int64_t lo, int64_t hi, T& out) {
    const Number n = ReadNumber(v, lo, hi);
    out = static_cast<T>(n.value);
    return Judged(n, v, path, v.IsString() ? v.text : std::string(), lo, hi);
  }

  // The same for an object's member, when it is given.
  template <typename T>
  bool Int(const Value& object, const char* key, const std::string& path, int64_t lo, int64_t hi,
           std::optional<T>& out) {
    const Value* v = object.Find(key);
    if (!v) return true;
    T n{};
    if (!Int(*v, Member(path, key), lo, hi, n)) return false;
    out = n;
    return true;
  }

  // A number that is an object's key, its place the member's value's.
  template <typename T>
  bool Key(const std::pair<std::string, Value>& member, const std::string& path, int64_t lo, int64_t hi, T& out) {
    const Number n = ReadKeyNumber(member.first, lo, hi);
    out = static_cast<T>(n.value);
    return Judged(n, member.second, Member(path, member.first), member.first, lo, hi);
  }

  bool Word(const Value& v, const std::string& path, uint32_t& out) { return Int(v, path, INT32_MIN, UINT32_MAX, out); }

  bool TextOf(const Value& v, const std::string& path, std::optional<Text>& out) {
    Text read;
    const TextFault fault = ReadText(v, read);
    if (!fault) {
      out = std::move(read);
      return true;
    }
    fault_.key = fault.key;
    fault_.textKind = fault.kind;
    fault_.digit = fault.digit;
    return Fail(*fault.at, path + fault.Below(), fault.kind == TextFault::Kind::kUnknownKey ? Code::kUnknownKey : Code::kText);
  }

  bool String(const Value& object, const char* key, const std::string& path, std::optional<std::string>& out) {
    const Value* v = object.Find(key);
    if (!v) return true;
    if (!v->IsString()) return Fail(*v, Member(path, key), Code::kExpectedString);
    out = v->text;
    return true;
  }

  bool Bool(const Value& object, const char* key, std::optional<bool>& out) {
    const Value* v = object.Find(key);
    if (!v) return true;
    if (v->kind != Value::Kind::kBool) return Fail(*v, Member("faults", key), Code::kExpectedBool);
    out = v->boolean;
    return true;
  }

  const Value* Array(const Value& object, const char* key, const std::string& path, bool& ok) {
    const Value* v = object.Find(key);
    ok = !v || v->IsArray() || Fail(*v, Member(path, key), Code::kExpectedArray);
    return ok ? v : nullptr;
  }

  bool Limits(const Value& v, const std::string& path, std::optional<int32_t>& min, std::optional<int32_t>& max,
              std::optional<int32_t>& def, std::optional<int32_t>& value) {
    return Int(v, "min", path, INT32_MIN, INT32_MAX, min) && Int(v, "max", path, INT32_MIN, INT32_MAX, max) &&
           Int(v, "default", path, INT32_MIN, INT32_MAX, def) && Int(v, "value", path, INT32_MIN, INT32_MAX, value);
  }

  // A row's min, max, default and value repeat its parameter's for the reader. Where the
  // document lists its parameters and both say one, they must agree, so that a change made
  // in one place only is reported; nor may a row repeat what the list does not hold (a
  // parameter beyond it, or beyond the records or values sent). A file of rows alone (a
  // settings file written by hand) has only the rows' word.
  bool Agrees(const Value& v, const std::string& path, const Row& row, const Document& d) {
    const std::size_t p = row.param.value_or(0);
    if (!row.param || !d.hasParameters) return true;
    const Parameter of = p < d.parameters.size() ? d.parameters[p] : Parameter();
    using Pair = std::tuple<const char*, const std::optional<int32_t>&, const std::optional<int32_t>&, std::optional<uint32_t>>;
    const Pair keys[] = {{"min", row.min, of.min, d.limitsCount},
                         {"max", row.max, of.max, d.limitsCount},
                         {"default", row.def, of.def, d.limitsCount},
                         {"value", row.value, of.value, d.valuesCount}};
    for (const auto& [key, shown, held, count] : keys) {
      const bool recorded = p < d.parameters.size() && p < count.value_or(UINT32_MAX);
      if (!shown || (recorded && (!held || *shown == *held))) continue;
      fault_.key = key;
      fault_.value = recorded ? *shown : static_cast<int64_t>(p);
      fault_.held = held.value_or(0);
      fault_.text = Index("parameters", p) + "." + key;
      return Fail(*v.Find(key), Member(path, key), recorded ? Code::kDisagrees : Code::kNoRecord);
    }
    return true;
  }

  bool RowOf(const Value& v, const std::string& path, bool listed, const Document& d, Row& row) {
    if (!Keys(v, path, {"param", "label", "base", "min", "max", "default", "value", "valueName"})) return false;
    row.at = At(v);
    // A row beyond the list of parameters (a longer list of bases) has no parameter.
    if (listed && !v.Find("param")) return MissingKey(v, path, "param");
    if (!Int(v, "param", path, 0, 255, row.param) || !Int(v, "base", path, kBaseFirst, kBaseLast, row.base)) return false;
    if (const Value* label = v.Find("label")) {
      std::optional<Text> read;
      if (!TextOf(*label, Member(path, "label"), read)) return false;
      row.label = std::make_shared<const Text>(std::move(*read));
    }
    if (!Limits(v, path, row.min, row.max, row.def, row.value)) return false;
    if (const Value* value = v.Find("value")) row.valueAt = At(*value);
    return String(v, "valueName", path, row.valueName) && Agrees(v, path, row, d);
  }

  bool MissingKey(const Value& at, const std::string& path, const char* key) {
    fault_.key = key;
    return Fail(at, path, Code::kMissingKey);
  }

  bool GroupOf(const Value& v, const std::string& path, const Document& d, Group& group) {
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
        const std::string at = Index(Member(path, "lists"), k);
        const Value& list = lists->items[k];
        List& read = (*group.lists)[k];
        if (!Keys(list, at, {"count", "entries"}) || !Int(list, "count", at, kCountFirst, kCountLast, read.count) ||
            !Int(list, "entries", at, 0, 255, read.entries)) {
          return false;
        }
        if (const Value* entries = list.Find("entries")) read.entriesAt = At(*entries);
      }
    }
    bool ok = true;
    if (const Value* rows = Array(v, "rows", path, ok)) {
      const List* params = group.lists ? &(*group.lists)[0] : nullptr;
      group.rows.emplace();
      for (std::size_t r = 0; r < rows->items.size(); ++r) {
        const bool listed = !params || !params->entries || r < *params->entries;
        if (!RowOf(rows->items[r], Index(Member(path, "rows"), r), listed, d, group.rows->emplace_back())) return false;
        Consumed(rows->items[r]);
      }
      if (consume_) std::vector<Value>().swap(const_cast<Value*>(rows)->items);
    }
    // Without "count" the count byte is the number of rows, which must fit it.
    if (ok && !group.count && group.rows && group.rows->size() > 255) return Fail(v, path, Code::kRowsBeyondCount);
    return ok;
  }

  bool EdsOf(const Value& v, Eds& eds) {
    if (!Keys(v, "eds", {"hex", "length", "crcWord"})) return false;
    if (v.Find("hex") && v.Find("length")) return Fail(v, "eds", Code::kHexAndLength);
    if (const Value* hex = v.Find("hex")) {
      if (!hex->IsString()) return Fail(*hex, "eds.hex", Code::kExpectedString);
      std::vector<uint8_t> data;
      const HexParse read = ParseHexBytes(hex->text, data);
      if (!read) {
        fault_.textKind = read.fault == HexParse::Fault::kNotHexDigit ? TextFault::Kind::kNotHexDigit : TextFault::Kind::kSplitByte;
        fault_.digit = read.at;
        return Fail(*hex, "eds.hex", Code::kText);
      }
      const Number size{data.size() > 65535 ? Number::Fault::kOutOfRange : Number::Fault::kNone,
                        static_cast<int64_t>(data.size())};
      if (!Judged(size, *hex, "eds.hex", std::string(), 0, 65535)) return false;
      eds.data = std::move(data);
    }
    if (const Value* word = v.Find("crcWord")) {
      uint32_t n = 0;
      if (!Word(*word, "eds.crcWord", n)) return false;
      eds.crcWord = n;
    }
    return Int(v, "length", "eds", 0, 65535, eds.length);
  }

  bool FaultsOf(const Value& v, Faults& f) {
    if (!Keys(v, "faults",
              {"openResult", "openResults", "latencyMs", "badEdsCrc", "replies", "dropWrites", "openResultAfterWrite"})) {
      return false;
    }
    bool ok = Int(v, "openResult", "faults", INT32_MIN, INT32_MAX, f.openResult) &&
              Int(v, "openResultAfterWrite", "faults", INT32_MIN, INT32_MAX, f.openResultAfterWrite) &&
              Int(v, "latencyMs", "faults", 0, 60000, f.latencyMs) && Bool(v, "badEdsCrc", f.badEdsCrc) &&
              Bool(v, "dropWrites", f.dropWrites);
    if (const Value* list = ok ? Array(v, "openResults", "faults", ok) : nullptr) {
      f.openResults.resize(list->items.size());
      for (std::size_t i = 0; ok && i < list->items.size(); ++i) {
        ok = Int(list->items[i], Index("faults.openResults", i), INT32_MIN, INT32_MAX, f.openResults[i]);
      }
    }
    const Value* replies = ok ? v.Find("replies") : nullptr;
    if (replies && !replies->IsObject()) return Fail(*replies, "faults.replies", Code::kExpectedObject);
    for (std::size_t i = 0; ok && replies && i < replies->members.size(); ++i) {
      const auto& [command, given] = replies->members[i];
      const std::string path = "faults.replies." + command;
      ReplyFault& reply = f.replies.emplace_back();
      reply.command = command;
      reply.at = At(given);
      ok = Keys(given, path, {"length", "reportedLength"}) && Int(given, "length", path, 0, UINT32_MAX, reply.length) &&
           Int(given, "reportedLength", path, 0, UINT32_MAX, reply.reportedLength);
    }
    return ok;
  }

  bool Texts(const Value& v, Document& d) {
    if (!v.IsObject()) return Fail(v, "valueTexts", Code::kExpectedObject);
    for (const auto& member : v.members) {
      uint8_t n = 0;
      std::optional<Text> text;
      if (!Key(member, "valueTexts", 0, 255, n) || !TextOf(member.second, Member("valueTexts", member.first), text)) {
        return false;
      }
      d.valueTexts[n] = std::move(*text);
    }
    return true;
  }

  bool Memory(const Value& v, Document& d) {
    if (!v.IsObject()) return Fail(v, "memory", Code::kExpectedObject);
    for (const auto& member : v.members) {
      uint32_t address = 0;
      uint32_t word = 0;
      if (!Key(member, "memory", 0, UINT32_MAX, address) || !Word(member.second, Member("memory", member.first), word)) {
        return false;
      }
      d.memory[address] = word;
    }
    return true;
  }

  bool Top(const Value& v, Document& d) {
    if (!Keys(v, "", {"firmware", "codePage", "statusWords", "parameters", "limitsCount", "valuesCount", "valueTexts",
                      "groups", "eds", "memory", "faults", "warnings"})) {
      return false;
    }
    bool ok = true;
    if (const Value* warnings = Array(v, "warnings", "", ok)) {
      d.warnings.reserve(warnings->items.size());
      for (std::size_t i = 0; i < warnings->items.size(); ++i) {
        if (!warnings->items[i].IsString()) return Fail(warnings->items[i], Index("warnings", i), Code::kExpectedString);
        d.warnings.push_back(warnings->items[i].text);
        Consumed(warnings->items[i]);
      }
    }
    if (!ok || !String(v, "name", "", d.name)) return false;
    if (const Value* comment = v.Find("comment"); comment && comment->IsString()) d.comment = comment->text;
    if (const Value* firmware = v.Find("firmware"); firmware && !TextOf(*firmware, "firmware", d.firmware)) return false;
    if (!Int(v, "codePage", "", 1, 65535, d.codePage)) return false;
    if (const Value* words = Array(v, "statusWords", "", ok)) {
      d.statusWords.resize(words->items.size());
      for (std::size_t i = 0; i < words->items.size(); ++i) {
        if (!Word(words->items[i], Index("statusWords", i), d.statusWords[i])) return false;
      }
    }
    return ok && Parameters(v, d);
  }

  bool Parameters(const Value& v, Document& d) {
    bool ok = true;
    if (const Value* list = Array(v, "parameters", "", ok)) {
      d.hasParameters = true;
      d.parameters.resize(list->items.size());
      for (std::size_t i = 0; i < list->items.size(); ++i) {
        const std::string path = Index("parameters", i);
        const Value& p = list->items[i];
        Parameter& read = d.parameters[i];
        if (!Keys(p, path, {"max", "min", "default", "value"}) || !Limits(p, path, read.min, read.max, read.def, read.value)) {
          return false;
        }
        if (const Value* name = p.Find("name"); name && name->IsString()) read.name = name->text;
        if (const Value* value = p.Find("value")) read.valueAt = At(*value);
      }
    }
    const int64_t count = static_cast<int64_t>(d.parameters.size());
    return ok && Int(v, "limitsCount", "", 0, count, d.limitsCount) && Int(v, "valuesCount", "", 0, count, d.valuesCount);
  }

  bool Whole(const Value& v, Document& d) {
    d.at = At(v);
    if (!Top(v, d)) return false;
    if (const Value* texts = v.Find("valueTexts"); texts && !Texts(*texts, d)) return false;
    bool ok = true;
    if (const Value* groups = Array(v, "groups", "", ok)) {
      d.hasGroups = true;
      d.groups.resize(groups->items.size());
      for (std::size_t g = 0; g < groups->items.size(); ++g) {
        if (!GroupOf(groups->items[g], Index("groups", g), d, d.groups[g])) return false;
      }
    }
    if (const Value* eds = ok ? v.Find("eds") : nullptr; eds && !EdsOf(*eds, d.eds.emplace())) return false;
    if (const Value* memory = ok ? v.Find("memory") : nullptr; memory && !Memory(*memory, d)) return false;
    if (const Value* faults = ok ? v.Find("faults") : nullptr) {
      d.faultsAt = At(*faults);
      if (!FaultsOf(*faults, d.faults.emplace())) return false;
    }
    return ok;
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

  // Each stage patches the document as the stages before it left it.
  bool Stages(const Value& stages, Value current, Document& d) {
    if (!stages.IsArray()) return Fail(stages, "stages", Code::kExpectedArray);
    for (std::size_t k = 0; k < stages.items.size(); ++k) {
      const std::string path = Index("stages", k);
      const Value& given = stages.items[k];
      if (!given.IsObject()) return Fail(given, path, Code::kExpectedObject);
      Stage& stage = d.stages.emplace_back();
      const Value* from = given.Find("from");
      if (!from || !from->IsObject() || from->members.size() != 1) {
        return Fail(from ? *from : given, Member(path, "from"), Code::kExpectedFrom);
      }
      stage.command = from->members[0].first;
      stage.fromAt = At(from->members[0].second);
      if (!Int(from->members[0].second, path + ".from." + stage.command, 1, UINT32_MAX, stage.from)) return false;
      Value patch = given;
      patch.Erase("from");
      if (const Value* values = given.Find("values")) {
        if (!values->IsObject()) return Fail(*values, Member(path, "values"), Code::kExpectedObject);
        for (const auto& member : values->members) {
          uint32_t param = 0;
          int32_t value = 0;
          const std::string at = Member(path, "values." + member.first);
          if (!Key(member, Member(path, "values"), 0, 65535, param) || !Int(member.second, at, INT32_MIN, INT32_MAX, value)) {
            return false;
          }
          stage.values[param] = value;
        }
        patch.Erase("values");
      }
      if (!PatchParameters(patch, current, path)) return false;
      MergePatch(current, patch);
      auto staged = std::make_shared<Document>();
      if (!Whole(current, *staged)) {
        fault_.path = Member(path, fault_.path);
        return false;
      }
      stage.document = std::move(staged);
    }
    return true;
  }

 private:
  void Consumed(const Value& v) {
    if (consume_) const_cast<Value&>(v) = Value();
  }

  DocumentFault& fault_;
  bool consume_;
};

Value TextValue(const Text& text) {
  if (!text.bytes) return Value::String(text.text.value_or(""));
  Value object = Value::Object();
  if (text.text) object.Add("text", Value::String(*text.text));
  object.Add("hex", Value::String(HexBytes(reinterpret_cast<const uint8_t*>(text.bytes->data()), text.bytes->size())));
  return object;
}

template <typename T>
void Put(Value& object, const char* key, const std::optional<T>& n) {
  if (n) object.Add(key, Value::Int(*n));
}

void PutLimits(Value& object, const std::optional<int32_t>& min, const std::optional<int32_t>& max,
               const std::optional<int32_t>& def) {
  Put(object, "min", min);
  Put(object, "max", max);
  Put(object, "default", def);
}

Value GroupValue(const Group& group) {
  Value v = Value::Object();
  Put(v, "count", group.count);
  Put(v, "shown", group.shown);
  if (group.lists) {
    Value& lists = v.Add("lists", Value::Array());
    for (const List& list : *group.lists) {
      Value& l = lists.Push(Value::Object());
      Put(l, "count", list.count);
      Put(l, "entries", list.entries);
    }
  }
  if (!group.rows) return v;
  Value& rows = v.Add("rows", Value::Array());
  for (const Row& row : *group.rows) {
    Value& r = rows.Push(Value::Object());
    Put(r, "param", row.param);
    if (row.label) r.Add("label", TextValue(*row.label));
    Put(r, "base", row.base);
    PutLimits(r, row.min, row.max, row.def);
    Put(r, "value", row.value);
    if (row.valueName) r.Add("valueName", Value::String(*row.valueName));
  }
  return v;
}

}  // namespace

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
  Reader reader(fault, !builtIn || !v.IsObject() || !v.Find("stages"));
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
  return reader.Whole(v, document) && (stages.IsNull() || reader.Stages(stages, v, document));
}

Value ToValue(const Document& d) {
  Value doc = Value::Object();
  if (d.name) doc.Add("name", Value::String(*d.name));
  if (d.comment) doc.Add("comment", Value::String(*d.comment));
  if (!d.warnings.empty()) {
    Value& warnings = doc.Add("warnings", Value::Array());
    for (const std::string& warning : d.warnings) warnings.Push(Value::String(warning));
  }
  if (d.firmware) doc.Add("firmware", TextValue(*d.firmware));
  Put(doc, "codePage", d.codePage);
  Value& words = doc.Add("statusWords", Value::Array());
  for (uint32_t word : d.statusWords) words.Push(Value::Int(static_cast<int32_t>(word)));
  Value& groups = doc.Add("groups", Value::Array());
  for (const Group& group : d.groups) groups.Push(GroupValue(group));
  Value& parameters = doc.Add("parameters", Value::Array());
  for (const Parameter& p : d.parameters) {
    Value& v = parameters.Push(Value::Object());
    if (p.name) v.Add("name", Value::String(*p.name));
    PutLimits(v, p.min, p.max, p.def);
    Put(v, "value", p.value);
  }
  Put(doc, "limitsCount", d.limitsCount);
  Put(doc, "valuesCount", d.valuesCount);
  Value& texts = doc.Add("valueTexts", Value::Object());
  for (const auto& [n, text] : d.valueTexts) texts.Add(std::to_string(n), TextValue(text));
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
  if (!d.memory.empty()) {
    Value& memory = doc.Add("memory", Value::Object());
    for (const auto& [address, word] : d.memory) memory.Add(std::to_string(address), Value::Int(word));
  }
  return doc;
}

namespace {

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
  int64_t n = 0;
  if (value && !NumberOf(value, n)) return false;
  if (value) out = n;
  return true;
}

}  // namespace

bool ReadSimulatorState(const std::string& text, SimulatorState& state) {
  Fault fault;
  const std::optional<Value> doc = Read(text, fault);
  if (!doc || !doc->IsObject()) return false;
  SimulatorState read;
  const Value* profile = doc->Find("profile");
  const Value* values = doc->Find("values");
  if (!profile || !profile->IsString() || !values || !values->IsArray()) return false;
  read.profile = profile->text;
  if (!NumberOf(doc->Find("selectedGroup"), read.selectedGroup) ||
      !NumberOf(doc->Find("memoryAddress"), read.memoryAddress) ||
      !NumberOf(doc->Find("testPagesPrinted"), read.testPagesPrinted) || !OptionalNumber(*doc, "openCalls", read.openCalls) ||
      !OptionalNumber(*doc, "writes", read.writes)) {
    return false;
  }
  read.values.resize(values->items.size());
  for (std::size_t i = 0; i < values->items.size(); ++i) {
    if (!NumberOf(&values->items[i], read.values[i])) return false;
  }
  if (const Value* counted = doc->Find("transactions")) {
    if (!counted->IsObject()) return false;
    read.transactions.emplace();
    for (const auto& [kind, n] : counted->members) {
      if (!NumberOf(&n, (*read.transactions)[kind])) return false;
    }
  }
  state = std::move(read);
  return true;
}

}  // namespace velmo::printerfile
