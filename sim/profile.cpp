#include "sim/profile.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "link/bytes.h"
#include "sim/platform.h"

namespace velmo::sim {

using nlohmann::json;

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
    if (!object.is_object()) return Fail(where, "expected an object");
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (it.key() == "name" || it.key() == "comment") continue;
      bool known = false;
      for (const char* key : allowed) known = known || it.key() == key;
      if (!known) return Fail(where, "unknown key \"" + it.key() + "\"");
    }
    return true;
  }

  // An integer in [lo, hi]: a JSON integer, or a string in decimal or 0x hexadecimal.
  bool Int(const json& value, const std::string& where, int64_t lo, int64_t hi, int64_t& out) {
    if (value.is_number_integer()) {
      if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) return Fail(where, "number out of range");
        out = static_cast<int64_t>(u);
      } else {
        out = value.get<int64_t>();
      }
    } else if (value.is_string()) {
      // Decimal, or hexadecimal after "0x"; a leading zero does not mean octal.
      const std::string text = value.get<std::string>();
      const bool negative = !text.empty() && text[0] == '-';
      std::string digits = negative ? text.substr(1) : text;
      int base = 10;
      if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
      }
      char* end = nullptr;
      errno = 0;
      const unsigned long long magnitude = std::strtoull(digits.c_str(), &end, base);
      if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits[0])) || *end != '\0' || errno != 0 ||
          magnitude > static_cast<unsigned long long>(INT64_MAX)) {
        return Fail(where, "\"" + text + "\" is not a number");
      }
      out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    } else {
      return Fail(where, "expected an integer");
    }
    if (out < lo || out > hi) {
      return Fail(where, std::to_string(out) + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    return true;
  }

  template <typename T>
  bool Number(const json& value, const std::string& where, int64_t lo, int64_t hi, T& out) {
    int64_t n = 0;
    if (!Int(value, where, lo, hi, n)) return false;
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

  // A text: a UTF-8 string, {"hex": "B4 F2"} for bytes sent as they stand, or both as
  // {"text": "...", "hex": "..."} (a dump's form): the bytes are sent, the text is their
  // reading for a person and is not checked against them (a text that the host could not
  // convert has a reading that does not convert back).
  bool TextOf(const json& value, const std::string& where, Text& out) {
    if (value.is_string()) {
      out = {value.get<std::string>(), false};
      return true;
    }
    if (!value.is_object()) return Fail(where, "expected a string or {\"hex\": \"...\"}");
    if (!Keys(value, where, {"hex", "text"})) return false;
    if (value.contains("text") && !value["text"].is_string()) return Fail(where + ".text", "expected a string");
    if (!value.contains("hex")) {
      if (!value.contains("text")) return Fail(where, "expected \"hex\": \"...\" or \"text\": \"...\"");
      out = {value["text"].get<std::string>(), false};
      return true;
    }
    if (!value["hex"].is_string()) return Fail(where + ".hex", "expected a string");
    std::vector<uint8_t> bytes;
    if (!Hex(value["hex"].get<std::string>(), where + ".hex", bytes)) return false;
    out = {std::string(bytes.begin(), bytes.end()), true};
    return true;
  }

  // A row's min, max, default and value repeat its parameter's for the reader; they must
  // agree with "parameters", so that a change made in one place only is reported.
  bool RowAgrees(const json& row, const std::string& where, uint8_t param, const Profile& profile,
                 uint32_t limitsCount, uint32_t valuesCount) {
    static const char* const kKeys[] = {"min", "max", "default", "value"};
    for (const char* key : kKeys) {
      if (!row.contains(key)) continue;
      int32_t shown = 0;
      if (!Number(row[key], where + "." + key, INT32_MIN, INT32_MAX, shown)) return false;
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
    if (row.contains("valueName") && !row["valueName"].is_string()) return Fail(where + ".valueName", "expected a string");
    return true;
  }

  bool Parameters(const json& list, Profile& profile) {
    if (!list.is_array()) return Fail("parameters", "expected an array");
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string where = "parameters[" + std::to_string(i) + "]";
      const json& p = list[i];
      if (!Keys(p, where, {"max", "min", "default", "value"})) return false;
      ParamDef def;
      if (p.contains("max") && !Number(p["max"], where + ".max", INT32_MIN, INT32_MAX, def.maximum)) return false;
      if (p.contains("min") && !Number(p["min"], where + ".min", INT32_MIN, INT32_MAX, def.minimum)) return false;
      def.def = def.minimum;
      if (p.contains("default") && !Number(p["default"], where + ".default", INT32_MIN, INT32_MAX, def.def)) {
        return false;
      }
      if (p.contains("value") && !Number(p["value"], where + ".value", INT32_MIN, INT32_MAX, def.value)) return false;
      profile.parameters.push_back(def);
    }
    return true;
  }

  bool Groups(const json& list, Profile& profile) {
    if (!list.is_array()) return Fail("groups", "expected an array");
    const uint32_t all = static_cast<uint32_t>(profile.parameters.size());
    const uint32_t limitsCount = profile.limitsCount.value_or(all);
    const uint32_t valuesCount = profile.valuesCount.value_or(all);
    for (std::size_t g = 0; g < list.size(); ++g) {
      const std::string where = "groups[" + std::to_string(g) + "]";
      const json& group = list[g];
      // "shown" (what a dump says the monitor showed) follows from the count: not read.
      if (!Keys(group, where, {"count", "shown", "lists", "rows"})) return false;
      GroupDef def;
      // A printer whose two lists disagree: [{"count": c, "entries": n}, {...}], list 0 the
      // parameters, list 1 the bases; each key where that list differs from the group's.
      if (group.contains("lists")) {
        const json& lists = group["lists"];
        if (!lists.is_array() || lists.size() != 2) return Fail(where + ".lists", "expected an array of two objects");
        for (std::size_t k = 0; k < 2; ++k) {
          const std::string listWhere = where + ".lists[" + std::to_string(k) + "]";
          if (!Keys(lists[k], listWhere, {"count", "entries"})) return false;
          if (lists[k].contains("count")) {
            int64_t count = 0;
            if (!Int(lists[k]["count"], listWhere + ".count", -128, 255, count)) return false;
            def.listCount[k] = static_cast<uint8_t>(count & 0xFF);
          }
          if (lists[k].contains("entries")) {
            uint32_t entries = 0;
            if (!Number(lists[k]["entries"], listWhere + ".entries", 0, 255, entries)) return false;
            def.listEntries[k] = entries;
          }
        }
      }
      if (group.contains("rows")) {
        const json& rows = group["rows"];
        if (!rows.is_array()) return Fail(where + ".rows", "expected an array");
        for (std::size_t r = 0; r < rows.size(); ++r) {
          const std::string rowWhere = where + ".rows[" + std::to_string(r) + "]";
          const json& row = rows[r];
          if (!Keys(row, rowWhere, {"param", "label", "base", "min", "max", "default", "value", "valueName"})) {
            return false;
          }
          RowDef rowDef;
          // A row beyond the parameter list (a longer list of bases) has no parameter to send.
          const bool hasParam = !def.listEntries[0] || r < *def.listEntries[0];
          if (!row.contains("param") && hasParam) return Fail(rowWhere, "missing \"param\"");
          if (row.contains("param") && !Number(row["param"], rowWhere + ".param", 0, 255, rowDef.param)) return false;
          if (row.contains("base") && !Number(row["base"], rowWhere + ".base", 0, 255, rowDef.base)) return false;
          if (row.contains("label") && !TextOf(row["label"], rowWhere + ".label", rowDef.label)) return false;
          if (!RowAgrees(row, rowWhere, rowDef.param, profile, limitsCount, valuesCount)) return false;
          def.rows.push_back(rowDef);
        }
      }
      if (group.contains("count")) {
        // The count byte as the printer sends it: 0xA0 (or -96) reads as a negative count.
        int64_t count = 0;
        if (!Int(group["count"], where + ".count", -128, 255, count)) return false;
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
    if (eds.contains("hex") && eds.contains("length")) return Fail("eds", "give \"hex\" or \"length\", not both");
    if (eds.contains("hex")) {
      if (!eds["hex"].is_string()) return Fail("eds.hex", "expected a string");
      std::vector<uint8_t> data;
      if (!Hex(eds["hex"].get<std::string>(), "eds.hex", data)) return false;
      if (data.size() > 65535) return Fail("eds.hex", "more than 65535 bytes");
      profile.edsData = std::move(data);
    }
    if (eds.contains("length")) {
      uint32_t length = 0;
      if (!Number(eds["length"], "eds.length", 0, 65535, length)) return false;
      std::vector<uint8_t> data(length);
      for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
      profile.edsData = std::move(data);
    }
    if (eds.contains("crcWord")) {
      uint32_t word = 0;
      if (!Word(eds["crcWord"], "eds.crcWord", word)) return false;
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
    if (faults.contains("openResult") &&
        !Number(faults["openResult"], "faults.openResult", INT32_MIN, INT32_MAX, f.openResult)) {
      return false;
    }
    if (faults.contains("openResults")) {
      const json& list = faults["openResults"];
      if (!list.is_array()) return Fail("faults.openResults", "expected an array");
      for (std::size_t i = 0; i < list.size(); ++i) {
        int32_t result = 0;
        if (!Number(list[i], "faults.openResults[" + std::to_string(i) + "]", INT32_MIN, INT32_MAX, result)) {
          return false;
        }
        f.openResults.push_back(result);
      }
    }
    if (faults.contains("latencyMs") && !Number(faults["latencyMs"], "faults.latencyMs", 0, 60000, f.latencyMs)) {
      return false;
    }
    if (faults.contains("badEdsCrc")) {
      if (!faults["badEdsCrc"].is_boolean()) return Fail("faults.badEdsCrc", "expected true or false");
      f.badEdsCrc = faults["badEdsCrc"].get<bool>();
    }
    if (faults.contains("dropWrites")) {
      if (!faults["dropWrites"].is_boolean()) return Fail("faults.dropWrites", "expected true or false");
      f.dropWrites = faults["dropWrites"].get<bool>();
    }
    if (faults.contains("openResultAfterWrite")) {
      int32_t result = 0;
      if (!Number(faults["openResultAfterWrite"], "faults.openResultAfterWrite", INT32_MIN, INT32_MAX, result)) {
        return false;
      }
      f.openResultAfterWrite = result;
    }
    if (faults.contains("replies")) {
      const json& replies = faults["replies"];
      if (!replies.is_object()) return Fail("faults.replies", "expected an object");
      for (auto it = replies.begin(); it != replies.end(); ++it) {
        int kind = -1;
        for (int q = 0; q < kQueryKinds; ++q) {
          if (it.key() == QueryName(static_cast<QueryKind>(q))) kind = q;
        }
        const std::string where = "faults.replies." + it.key();
        if (kind < 0) return Fail(where, "not a query command name");
        if (!Keys(it.value(), where, {"length", "reportedLength"})) return false;
        ReplyFault& fault = f.replies[kind];
        if (it.value().contains("length")) {
          uint32_t length = 0;
          if (!Number(it.value()["length"], where + ".length", 0, UINT32_MAX, length)) return false;
          fault.length = length;
        }
        if (it.value().contains("reportedLength")) {
          uint32_t length = 0;
          if (!Number(it.value()["reportedLength"], where + ".reportedLength", 0, UINT32_MAX, length)) return false;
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
    if (doc.contains("warnings")) {
      const json& warnings = doc["warnings"];
      if (!warnings.is_array()) return Fail("warnings", "expected an array of texts");
      for (std::size_t i = 0; i < warnings.size(); ++i) {
        if (!warnings[i].is_string()) return Fail("warnings[" + std::to_string(i) + "]", "expected a string");
      }
    }
    if (doc.contains("name")) {
      if (!doc["name"].is_string()) return Fail("name", "expected a string");
      profile.name = doc["name"].get<std::string>();
    }
    if (doc.contains("firmware") && !TextOf(doc["firmware"], "firmware", profile.firmware)) return false;
    if (doc.contains("codePage") && !Number(doc["codePage"], "codePage", 1, 65535, profile.codePage)) return false;
    if (doc.contains("statusWords")) {
      const json& words = doc["statusWords"];
      if (!words.is_array()) return Fail("statusWords", "expected an array");
      for (std::size_t i = 0; i < words.size(); ++i) {
        uint32_t word = 0;
        if (!Word(words[i], "statusWords[" + std::to_string(i) + "]", word)) return false;
        profile.statusWords.push_back(static_cast<int32_t>(word));
      }
    }
    if (doc.contains("parameters") && !Parameters(doc["parameters"], profile)) return false;
    const int64_t count = static_cast<int64_t>(profile.parameters.size());
    if (doc.contains("limitsCount")) {
      uint32_t n = 0;
      if (!Number(doc["limitsCount"], "limitsCount", 0, count, n)) return false;
      profile.limitsCount = n;
    }
    if (doc.contains("valuesCount")) {
      uint32_t n = 0;
      if (!Number(doc["valuesCount"], "valuesCount", 0, count, n)) return false;
      profile.valuesCount = n;
    }
    if (doc.contains("valueTexts")) {
      const json& texts = doc["valueTexts"];
      if (!texts.is_object()) return Fail("valueTexts", "expected an object of text numbers 0..255");
      for (auto it = texts.begin(); it != texts.end(); ++it) {
        const std::string where = "valueTexts." + it.key();
        uint8_t n = 0;
        if (!Number(json(it.key()), where, 0, 255, n)) return false;
        Text text;
        if (!TextOf(it.value(), where, text)) return false;
        profile.valueTexts[n] = text;
      }
    }
    if (doc.contains("groups") && !Groups(doc["groups"], profile)) return false;
    if (doc.contains("eds") && !Eds(doc["eds"], profile)) return false;
    if (doc.contains("memory")) {
      const json& memory = doc["memory"];
      if (!memory.is_object()) return Fail("memory", "expected an object of addresses");
      for (auto it = memory.begin(); it != memory.end(); ++it) {
        uint32_t address = 0;
        uint32_t word = 0;
        if (!Number(json(it.key()), "memory." + it.key(), 0, UINT32_MAX, address)) return false;
        if (!Word(it.value(), "memory." + it.key(), word)) return false;
        profile.memory[address] = word;
      }
    }
    if (doc.contains("faults") && !FaultsOf(doc["faults"], profile)) return false;
    return true;
  }

  // The stages of `base` (the profile's document without its "stages"): each a patch of the
  // document as the stages before it left it, with "from" and "values" of its own.
  bool Stages(const json& stages, json current, Profile& profile) {
    if (!stages.is_array()) return Fail("stages", "expected an array");
    for (std::size_t k = 0; k < stages.size(); ++k) {
      const std::string where = "stages[" + std::to_string(k) + "]";
      const json& given = stages[k];
      if (!given.is_object()) return Fail(where, "expected an object");
      Stage stage;
      const auto from = given.find("from");
      if (from == given.end() || !from->is_object() || from->size() != 1) {
        return Fail(where + ".from", "expected {\"<command name or OpenUSBPort>\": n}");
      }
      const std::string kindName = from->begin().key();
      stage.kind = -1;
      for (int kind = 0; kind < kTransactionKinds; ++kind) {
        if (kindName == TransactionKindName(kind)) stage.kind = kind;
      }
      if (stage.kind < 0) return Fail(where + ".from." + kindName, "not a command name or OpenUSBPort");
      if (!Number(from->begin().value(), where + ".from." + kindName, 1, UINT32_MAX, stage.from)) return false;
      json patch = given;
      patch.erase("from");
      if (const auto values = given.find("values"); values != given.end()) {
        if (!values->is_object()) return Fail(where + ".values", "expected an object of parameter indices");
        for (auto it = values->begin(); it != values->end(); ++it) {
          uint32_t param = 0;
          int32_t value = 0;
          if (!Number(json(it.key()), where + ".values." + it.key(), 0, 65535, param)) return false;
          if (!Number(it.value(), where + ".values." + it.key(), INT32_MIN, INT32_MAX, value)) return false;
          stage.values[param] = value;
        }
        patch.erase("values");
      }
      // "parameters" as an object changes the parameters it names, by index, and keeps the
      // others (as an array it replaces them all, as any array of a patch does).
      if (const auto changed = patch.find("parameters"); changed != patch.end() && changed->is_object()) {
        const auto held = current.find("parameters");
        for (auto it = changed->begin(); it != changed->end(); ++it) {
          uint32_t param = 0;
          const int64_t last = held != current.end() && held->is_array() ? static_cast<int64_t>(held->size()) - 1 : -1;
          if (!Number(json(it.key()), where + ".parameters." + it.key(), 0, last, param)) return false;
          (*held)[param].merge_patch(it.value());
        }
        patch.erase("parameters");
      }
      current.merge_patch(patch);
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
  json doc = json::parse(jsonText, nullptr, false);
  if (doc.is_discarded()) {
    error = "not valid JSON (or not UTF-8)";
    return false;
  }
  std::string identityText = jsonText;
  if (doc.is_object() && doc.contains("extends")) {
    if (doc["extends"] != "default") {
      error = "extends: only \"default\" (the built-in profile) can be extended";
      return false;
    }
    json patch = doc;
    patch.erase("extends");
    doc = json::parse(DefaultProfileJson());
    doc.merge_patch(patch);
    identityText += DefaultProfileJson();
  }
  // The stages change the printer later: the profile itself is the document without them.
  json stages;
  if (doc.is_object() && doc.contains("stages")) {
    stages = doc["stages"];
    doc.erase("stages");
  }
  Parser parser;
  if (!parser.Document(doc, profile) || (!stages.is_null() && !parser.Stages(stages, doc, profile))) {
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
