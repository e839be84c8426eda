#include "sim/profile.h"

#include <cstdio>
#include <initializer_list>

#include "link/bytes.h"
#include "printerfile/document.h"
#include "printerfile/fields.h"
#include "sim/platform.h"

namespace velmo::sim {

using NumberRead = printerfile::Number;
using printerfile::TextFault;
using json = printerfile::Value;

namespace {

// FNV-1a, 64 bits: enough to tell two profile texts apart.
std::string Fingerprint(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

// What is wrong with a text, as the profile's errors say it.
std::string What(const TextFault& fault) {
  switch (fault.kind) {
    case TextFault::Kind::kNotAText:
      return "expected a string or {\"hex\": \"...\"}";
    case TextFault::Kind::kUnknownKey:
      return "unknown key \"" + fault.key + "\"";
    case TextFault::Kind::kNeither:
      return "expected \"hex\": \"...\" or \"text\": \"...\"";
    case TextFault::Kind::kNotHexDigit:
      return std::string("'") + fault.digit + "' is not a hex digit";
    case TextFault::Kind::kSplitByte:
      return "hex bytes take two digits each";
    default:
      return "expected a string";
  }
}

class Parser {
 public:
  std::string error;

  bool Fail(const std::string& where, const std::string& what) {
    if (error.empty()) error = (where.empty() ? std::string("profile") : where) + ": " + what;
    return false;
  }

  // Every key must be known, so that a misspelt key is reported rather than ignored.
  // "name" and "comment" are free text anywhere.
  bool Keys(const json& object, const std::string& where, std::initializer_list<const char*> allowed) {
    if (!object.IsObject()) return Fail(where, "expected an object");
    if (const auto* unknown = printerfile::UnknownKey(object, allowed)) {
      return Fail(where, "unknown key \"" + unknown->first + "\"");
    }
    return true;
  }

  // An integer in [lo, hi], in a form the format allows for a number (printerfile/fields.h).
  bool Int(const json& value, const std::string& where, int64_t lo, int64_t hi, int64_t& out) {
    return Judged(printerfile::ReadNumber(value, lo, hi), value.IsString() ? value.text : std::string(), where, lo, hi,
                  out);
  }

  // A number that is a key: decimal or 0x hexadecimal.
  bool KeyInt(const std::string& key, const std::string& where, int64_t lo, int64_t hi, int64_t& out) {
    return Judged(printerfile::ReadKeyNumber(key, lo, hi), key, where, lo, hi, out);
  }

  bool Judged(const NumberRead& n, const std::string& text, const std::string& where, int64_t lo, int64_t hi,
              int64_t& out) {
    switch (n.fault) {
      case NumberRead::Fault::kNone:
        out = n.value;
        return true;
      case NumberRead::Fault::kTooLarge:
        return Fail(where, "number out of range");
      case NumberRead::Fault::kOutOfRange:
        return Fail(where, std::to_string(n.value) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
      case NumberRead::Fault::kNotANumber:
        break;
    }
    return Fail(where, text.empty() ? std::string("expected an integer") : "\"" + text + "\" is not a number");
  }

  template <typename T>
  bool Number(const json& value, const std::string& where, int64_t lo, int64_t hi, T& out) {
    int64_t n = 0;
    if (!Int(value, where, lo, hi, n)) return false;
    out = static_cast<T>(n);
    return true;
  }

  template <typename T>
  bool KeyNumber(const std::string& key, const std::string& where, int64_t lo, int64_t hi, T& out) {
    int64_t n = 0;
    if (!KeyInt(key, where, lo, hi, n)) return false;
    out = static_cast<T>(n);
    return true;
  }

  // A signed or unsigned 32-bit word, kept as its 32 bits.
  bool Word(const json& value, const std::string& where, uint32_t& out) {
    return Number(value, where, INT32_MIN, UINT32_MAX, out);
  }

  bool Hex(const std::string& text, const std::string& where, std::vector<uint8_t>& out) {
    const HexParse read = ParseHexBytes(text, out);
    if (read.fault == HexParse::Fault::kNotHexDigit) return Fail(where, std::string("'") + read.at + "' is not a hex digit");
    if (!read) return Fail(where, "hex bytes take two digits each");
    return true;
  }

  // A text (printerfile/fields.h): a UTF-8 string, sent in the profile's code page; bytes
  // ("hex") sent as they stand, whatever reading is given beside them (a text that the host
  // could not convert has a reading that does not convert back).
  bool TextOf(const json& value, const std::string& where, Text& out) {
    printerfile::Text read;
    const TextFault fault = printerfile::ReadText(value, read);
    // An unknown key is named at the text, as every object's unknown key is.
    if (fault) return Fail(fault.kind == TextFault::Kind::kUnknownKey ? where : where + fault.Below(), What(fault));
    out = read.bytes ? Text{*read.bytes, true} : Text{*read.text, false};
    return true;
  }

  // A row's min, max, default and value repeat its parameter's for the reader; they must
  // agree with "parameters", so that a change made in one place only is reported.
  bool RowAgrees(const json& row, const std::string& where, uint8_t param, const Profile& profile,
                 uint32_t limitsCount, uint32_t valuesCount) {
    static const char* const kKeys[] = {"min", "max", "default", "value"};
    for (const char* key : kKeys) {
      if (!row.Find(key)) continue;
      int32_t shown = 0;
      if (!Number(*row.Find(key), where + "." + key, INT32_MIN, INT32_MAX, shown)) return false;
      const bool isValue = std::string(key) == "value";
      const std::string of = "parameters[" + std::to_string(param) + "]";
      if (param >= (isValue ? valuesCount : limitsCount)) {
        return Fail(where + "." + key, std::string("parameter ") + std::to_string(param) + " has no " +
                                           (isValue ? "value" : "limits record"));
      }
      const ParamDef& p = profile.parameters[param];
      const int32_t held = key == kKeys[0] ? p.minimum : key == kKeys[1] ? p.maximum : key == kKeys[2] ? p.def : p.value;
      if (shown != held) {
        return Fail(where + "." + key, std::to_string(shown) + ", but " + of + "." + key + " is " + std::to_string(held));
      }
    }
    if (row.Find("valueName") && !row.Find("valueName")->IsString()) return Fail(where + ".valueName", "expected a string");
    return true;
  }

  bool Parameters(const json& list, Profile& profile) {
    if (!list.IsArray()) return Fail("parameters", "expected an array");
    for (std::size_t i = 0; i < list.items.size(); ++i) {
      const std::string where = "parameters[" + std::to_string(i) + "]";
      const json& p = list.items[i];
      if (!Keys(p, where, {"max", "min", "default", "value"})) return false;
      ParamDef def;
      if (p.Find("max") && !Number(*p.Find("max"), where + ".max", INT32_MIN, INT32_MAX, def.maximum)) return false;
      if (p.Find("min") && !Number(*p.Find("min"), where + ".min", INT32_MIN, INT32_MAX, def.minimum)) return false;
      def.def = def.minimum;
      if (p.Find("default") && !Number(*p.Find("default"), where + ".default", INT32_MIN, INT32_MAX, def.def)) {
        return false;
      }
      if (p.Find("value") && !Number(*p.Find("value"), where + ".value", INT32_MIN, INT32_MAX, def.value)) return false;
      profile.parameters.push_back(def);
    }
    return true;
  }

  bool Groups(const json& list, Profile& profile) {
    if (!list.IsArray()) return Fail("groups", "expected an array");
    const uint32_t all = static_cast<uint32_t>(profile.parameters.size());
    const uint32_t limitsCount = profile.limitsCount.value_or(all);
    const uint32_t valuesCount = profile.valuesCount.value_or(all);
    for (std::size_t g = 0; g < list.items.size(); ++g) {
      const std::string where = "groups[" + std::to_string(g) + "]";
      const json& group = list.items[g];
      // "shown" (what a dump says the monitor showed) follows from the count: not read.
      if (!Keys(group, where, {"count", "shown", "lists", "rows"})) return false;
      GroupDef def;
      // A printer whose two lists disagree: [{"count": c, "entries": n}, {...}], list 0 the
      // parameters, list 1 the bases; each key where that list differs from the group's.
      if (group.Find("lists")) {
        const json& lists = *group.Find("lists");
        if (!lists.IsArray() || lists.items.size() != 2) return Fail(where + ".lists", "expected an array of two objects");
        for (std::size_t k = 0; k < 2; ++k) {
          const std::string listWhere = where + ".lists[" + std::to_string(k) + "]";
          if (!Keys(lists.items[k], listWhere, {"count", "entries"})) return false;
          if (lists.items[k].Find("count")) {
            int64_t count = 0;
            if (!Int(*lists.items[k].Find("count"), listWhere + ".count", -128, 255, count)) return false;
            def.listCount[k] = static_cast<uint8_t>(count & 0xFF);
          }
          if (lists.items[k].Find("entries")) {
            uint32_t entries = 0;
            if (!Number(*lists.items[k].Find("entries"), listWhere + ".entries", 0, 255, entries)) return false;
            def.listEntries[k] = entries;
          }
        }
      }
      if (group.Find("rows")) {
        const json& rows = *group.Find("rows");
        if (!rows.IsArray()) return Fail(where + ".rows", "expected an array");
        for (std::size_t r = 0; r < rows.items.size(); ++r) {
          const std::string rowWhere = where + ".rows[" + std::to_string(r) + "]";
          const json& row = rows.items[r];
          if (!Keys(row, rowWhere, {"param", "label", "base", "min", "max", "default", "value", "valueName"})) {
            return false;
          }
          RowDef rowDef;
          // A row beyond the parameter list (a longer list of bases) has no parameter to send.
          const bool hasParam = !def.listEntries[0] || r < *def.listEntries[0];
          if (!row.Find("param") && hasParam) return Fail(rowWhere, "missing \"param\"");
          if (row.Find("param") && !Number(*row.Find("param"), rowWhere + ".param", 0, 255, rowDef.param)) return false;
          if (row.Find("base") && !Number(*row.Find("base"), rowWhere + ".base", printerfile::kBaseFirst,
                                          printerfile::kBaseLast, rowDef.base)) {
            return false;
          }
          if (row.Find("label") && !TextOf(*row.Find("label"), rowWhere + ".label", rowDef.label)) return false;
          if (!RowAgrees(row, rowWhere, rowDef.param, profile, limitsCount, valuesCount)) return false;
          def.rows.push_back(rowDef);
        }
      }
      if (group.Find("count")) {
        // The count byte as the printer sends it: 0xA0 (or -96) reads as a negative count.
        int64_t count = 0;
        if (!Int(*group.Find("count"), where + ".count", -128, 255, count)) return false;
        def.countByte = static_cast<uint8_t>(count & 0xFF);
      } else if (def.rows.size() > 255) {
        return Fail(where, "more than 255 rows do not fit the count byte; give \"count\"");
      }
      profile.groups.push_back(std::move(def));
    }
    return true;
  }

  bool Eds(const json& eds, Profile& profile) {
    if (!Keys(eds, "eds", {"hex", "length", "crcWord"})) return false;
    if (eds.Find("hex") && eds.Find("length")) return Fail("eds", "give \"hex\" or \"length\", not both");
    if (eds.Find("hex")) {
      if (!eds.Find("hex")->IsString()) return Fail("eds.hex", "expected a string");
      std::vector<uint8_t> data;
      if (!Hex(eds.Find("hex")->text, "eds.hex", data)) return false;
      if (data.size() > 65535) return Fail("eds.hex", "more than 65535 bytes");
      profile.edsData = std::move(data);
    }
    if (eds.Find("length")) {
      uint32_t length = 0;
      if (!Number(*eds.Find("length"), "eds.length", 0, 65535, length)) return false;
      std::vector<uint8_t> data(length);
      for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
      profile.edsData = std::move(data);
    }
    if (eds.Find("crcWord")) {
      uint32_t word = 0;
      if (!Word(*eds.Find("crcWord"), "eds.crcWord", word)) return false;
      profile.edsCrcWord = word;
    }
    return true;
  }

  bool FaultsOf(const json& faults, Profile& profile) {
    Faults& f = profile.faults;
    if (!Keys(faults, "faults",
              {"openResult", "openResults", "latencyMs", "badEdsCrc", "replies", "dropWrites", "openResultAfterWrite"})) {
      return false;
    }
    if (faults.Find("openResult") &&
        !Number(*faults.Find("openResult"), "faults.openResult", INT32_MIN, INT32_MAX, f.openResult)) {
      return false;
    }
    if (faults.Find("openResults")) {
      const json& list = *faults.Find("openResults");
      if (!list.IsArray()) return Fail("faults.openResults", "expected an array");
      for (std::size_t i = 0; i < list.items.size(); ++i) {
        int32_t result = 0;
        if (!Number(list.items[i], "faults.openResults[" + std::to_string(i) + "]", INT32_MIN, INT32_MAX, result)) {
          return false;
        }
        f.openResults.push_back(result);
      }
    }
    if (faults.Find("latencyMs") && !Number(*faults.Find("latencyMs"), "faults.latencyMs", 0, 60000, f.latencyMs)) {
      return false;
    }
    if (faults.Find("badEdsCrc")) {
      if (faults.Find("badEdsCrc")->kind != json::Kind::kBool) return Fail("faults.badEdsCrc", "expected true or false");
      f.badEdsCrc = faults.Find("badEdsCrc")->boolean;
    }
    if (faults.Find("dropWrites")) {
      if (faults.Find("dropWrites")->kind != json::Kind::kBool) return Fail("faults.dropWrites", "expected true or false");
      f.dropWrites = faults.Find("dropWrites")->boolean;
    }
    if (faults.Find("openResultAfterWrite")) {
      int32_t result = 0;
      if (!Number(*faults.Find("openResultAfterWrite"), "faults.openResultAfterWrite", INT32_MIN, INT32_MAX, result)) {
        return false;
      }
      f.openResultAfterWrite = result;
    }
    if (faults.Find("replies")) {
      const json& replies = *faults.Find("replies");
      if (!replies.IsObject()) return Fail("faults.replies", "expected an object");
      for (const auto& member : replies.members) {
        int kind = -1;
        for (int q = 0; q < kQueryKinds; ++q) {
          if (member.first == QueryName(static_cast<QueryKind>(q))) kind = q;
        }
        const std::string where = "faults.replies." + member.first;
        if (kind < 0) return Fail(where, "not a query command name");
        if (!Keys(member.second, where, {"length", "reportedLength"})) return false;
        ReplyFault& fault = f.replies[kind];
        if (member.second.Find("length")) {
          uint32_t length = 0;
          if (!Number(*member.second.Find("length"), where + ".length", 0, UINT32_MAX, length)) return false;
          fault.length = length;
        }
        if (member.second.Find("reportedLength")) {
          uint32_t length = 0;
          if (!Number(*member.second.Find("reportedLength"), where + ".reportedLength", 0, UINT32_MAX, length)) return false;
          fault.reportedLength = length;
        }
      }
    }
    return true;
  }

  bool Document(const json& doc, Profile& profile) {
    if (!Keys(doc, "", {"firmware", "codePage", "statusWords", "parameters", "limitsCount", "valuesCount",
                        "valueTexts", "groups", "eds", "memory", "faults", "warnings"})) {
      return false;
    }
    // What the printer warned about when it was dumped: for the reader only.
    if (doc.Find("warnings")) {
      const json& warnings = *doc.Find("warnings");
      if (!warnings.IsArray()) return Fail("warnings", "expected an array of texts");
      for (std::size_t i = 0; i < warnings.items.size(); ++i) {
        if (!warnings.items[i].IsString()) return Fail("warnings[" + std::to_string(i) + "]", "expected a string");
      }
    }
    if (doc.Find("name")) {
      if (!doc.Find("name")->IsString()) return Fail("name", "expected a string");
      profile.name = doc.Find("name")->text;
    }
    if (doc.Find("firmware") && !TextOf(*doc.Find("firmware"), "firmware", profile.firmware)) return false;
    if (doc.Find("codePage") && !Number(*doc.Find("codePage"), "codePage", 1, 65535, profile.codePage)) return false;
    if (doc.Find("statusWords")) {
      const json& words = *doc.Find("statusWords");
      if (!words.IsArray()) return Fail("statusWords", "expected an array");
      for (std::size_t i = 0; i < words.items.size(); ++i) {
        uint32_t word = 0;
        if (!Word(words.items[i], "statusWords[" + std::to_string(i) + "]", word)) return false;
        profile.statusWords.push_back(static_cast<int32_t>(word));
      }
    }
    if (doc.Find("parameters") && !Parameters(*doc.Find("parameters"), profile)) return false;
    const int64_t count = static_cast<int64_t>(profile.parameters.size());
    if (doc.Find("limitsCount")) {
      uint32_t n = 0;
      if (!Number(*doc.Find("limitsCount"), "limitsCount", 0, count, n)) return false;
      profile.limitsCount = n;
    }
    if (doc.Find("valuesCount")) {
      uint32_t n = 0;
      if (!Number(*doc.Find("valuesCount"), "valuesCount", 0, count, n)) return false;
      profile.valuesCount = n;
    }
    if (doc.Find("valueTexts")) {
      const json& texts = *doc.Find("valueTexts");
      if (!texts.IsObject()) return Fail("valueTexts", "expected an object of text numbers 0..255");
      for (const auto& member : texts.members) {
        const std::string where = "valueTexts." + member.first;
        uint8_t n = 0;
        if (!KeyNumber(member.first, where, 0, 255, n)) return false;
        Text text;
        if (!TextOf(member.second, where, text)) return false;
        profile.valueTexts[n] = text;
      }
    }
    if (doc.Find("groups") && !Groups(*doc.Find("groups"), profile)) return false;
    if (doc.Find("eds") && !Eds(*doc.Find("eds"), profile)) return false;
    if (doc.Find("memory")) {
      const json& memory = *doc.Find("memory");
      if (!memory.IsObject()) return Fail("memory", "expected an object of addresses");
      for (const auto& member : memory.members) {
        uint32_t address = 0;
        uint32_t word = 0;
        if (!KeyNumber(member.first, "memory." + member.first, 0, UINT32_MAX, address)) return false;
        if (!Word(member.second, "memory." + member.first, word)) return false;
        profile.memory[address] = word;
      }
    }
    if (doc.Find("faults") && !FaultsOf(*doc.Find("faults"), profile)) return false;
    return true;
  }

  // The stages of `base` (the profile's document without its "stages"): each a patch of the
  // document as the stages before it left it, with "from" and "values" of its own.
  bool Stages(const json& stages, json current, Profile& profile) {
    if (!stages.IsArray()) return Fail("stages", "expected an array");
    for (std::size_t k = 0; k < stages.items.size(); ++k) {
      const std::string where = "stages[" + std::to_string(k) + "]";
      const json& given = stages.items[k];
      if (!given.IsObject()) return Fail(where, "expected an object");
      Stage stage;
      const json* from = given.Find("from");
      if (!from || !from->IsObject() || from->members.size() != 1) {
        return Fail(where + ".from", "expected {\"<command name or OpenUSBPort>\": n}");
      }
      const std::string kindName = from->members[0].first;
      stage.kind = -1;
      for (int kind = 0; kind < kTransactionKinds; ++kind) {
        if (kindName == TransactionKindName(kind)) stage.kind = kind;
      }
      if (stage.kind < 0) return Fail(where + ".from." + kindName, "not a command name or OpenUSBPort");
      if (!Number(from->members[0].second, where + ".from." + kindName, 1, UINT32_MAX, stage.from)) return false;
      json patch = given;
      patch.Erase("from");
      if (const json* values = given.Find("values")) {
        if (!values->IsObject()) return Fail(where + ".values", "expected an object of parameter indices");
        for (const auto& member : values->members) {
          uint32_t param = 0;
          int32_t value = 0;
          if (!KeyNumber(member.first, where + ".values." + member.first, 0, 65535, param)) return false;
          if (!Number(member.second, where + ".values." + member.first, INT32_MIN, INT32_MAX, value)) return false;
          stage.values[param] = value;
        }
        patch.Erase("values");
      }
      // "parameters" as an object changes the parameters it names, by index, and keeps the
      // others (as an array it replaces them all, as any array of a patch does).
      if (const json* changed = patch.Find("parameters"); changed && changed->IsObject()) {
        json* held = current.Find("parameters");
        for (const auto& member : changed->members) {
          uint32_t param = 0;
          const int64_t last = held && held->IsArray() ? static_cast<int64_t>(held->items.size()) - 1 : -1;
          if (!KeyNumber(member.first, where + ".parameters." + member.first, 0, last, param)) return false;
          printerfile::MergePatch(held->items[param], member.second);
        }
        patch.Erase("parameters");
      }
      printerfile::MergePatch(current, patch);
      Parser parser;
      auto staged = std::make_shared<Profile>();
      if (!parser.Document(current, *staged)) return Fail(where, parser.error);
      stage.profile = std::move(staged);
      profile.stages.push_back(std::move(stage));
    }
    return true;
  }
};

}  // namespace

bool ParseProfile(const std::string& jsonText, Profile& profile, std::string& error) {
  profile = Profile();
  printerfile::Fault fault;
  std::optional<json> read = printerfile::Read(jsonText, fault);
  if (!read) {
    error = "not valid JSON (or not UTF-8)";
    return false;
  }
  json doc = std::move(*read);
  std::string identityText = jsonText;
  if (const json* extends = doc.Find("extends")) {
    if (!extends->IsString() || extends->text != "default") {
      error = "extends: only \"default\" (the built-in profile) can be extended";
      return false;
    }
    json patch = std::move(doc);
    patch.Erase("extends");
    doc = printerfile::Read(DefaultProfileJson(), fault).value_or(json());
    printerfile::MergePatch(doc, patch);
    identityText += DefaultProfileJson();
  }
  // The stages change the printer later: the profile itself is the document without them.
  json stages;
  if (const json* given = doc.Find("stages")) {
    stages = *given;
    doc.Erase("stages");
  }
  Parser parser;
  if (!parser.Document(doc, profile) || (!stages.IsNull() && !parser.Stages(stages, doc, profile))) {
    error = parser.error;
    profile = Profile();
    return false;
  }
  profile.identity = Fingerprint(identityText);
  // The printer's state belongs to the printer, whichever stage it is in.
  for (Stage& stage : profile.stages) {
    auto staged = std::make_shared<Profile>(*stage.profile);
    staged->identity = profile.identity;
    stage.profile = std::move(staged);
  }
  return true;
}

bool LoadProfile(const std::optional<std::string>& path, Profile& profile, std::string& error) {
  if (!path || path->empty()) {
    if (!ParseProfile(DefaultProfileJson(), profile, error)) return false;
    profile.identity = "default-" + profile.identity;
    return true;
  }
  const std::optional<std::string> text = ReadWholeFile(*path);
  if (!text) {
    error = "cannot read the profile file " + *path;
    return false;
  }
  if (!ParseProfile(*text, profile, error)) {
    error = "profile " + *path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace velmo::sim
