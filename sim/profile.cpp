/*
 * Turns a profile's JSON text into a Profile. printerfile::ReadPrinterFile reads and checks the
 * document, with the built-in profile's JSON at hand for "extends". Mapped then copies the printer
 * the document describes, and StagesMapped maps each stage's document the same way into a profile
 * of its own. On any fault the profile is left default-constructed and the fault becomes one
 * readable error string. A finished profile gets an identity from the fingerprint of its text,
 * shared by every stage's profile; LoadProfile supplies either the built-in JSON or a file's text.
 */
#include "sim/profile.h"

#include <cstdio>
#include <initializer_list>

#include "printerfile/printer.h"
#include "sim/platform.h"

namespace velmo::sim {

using printerfile::TextFault;

std::string Fingerprint(const std::string& text) {
  // The FNV-1a 64-bit offset basis and prime: each byte is XORed in, then the hash is multiplied,
  // wrapping modulo 2^64.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  char hex[17];
  // %016llx always pads to exactly 16 digits, so hex's 17th char holds the terminating NUL.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

namespace {

std::string PlaceOf(const printerfile::Place& at) {
  return " (line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ")";
}

// A fault of the profile in the simulator's words, with its place: "groups[0].rows[0].param:
// 300 is outside 0..255 (line 3, column 21)".
std::string Described(const printerfile::DocumentFault& fault) {
  using Code = printerfile::DocumentFault::Code;
  // The fault's number as text, for the out-of-range, disagreement and missing-record
  // descriptions.
  const std::string n = std::to_string(fault.value);
  // A file that is no JSON keeps the words the simulator's exchange logs have always had.
  if (fault.code == Code::kSyntax) return "not valid JSON (or not UTF-8)";
  std::string what;
  switch (fault.code) {
    case Code::kSyntax: break;
    case Code::kExpectedObject: what = "expected an object"; break;
    case Code::kExpectedArray: what = "expected an array"; break;
    case Code::kExpectedTwoLists: what = "expected an array of two objects"; break;
    case Code::kExpectedString: what = "expected a string"; break;
    case Code::kExpectedBool: what = "expected true or false"; break;
    // An empty fault text means no value was given to quote.
    case Code::kNotANumber: what = fault.text.empty() ? "expected an integer" : "\"" + fault.text + "\" is not a number"; break;
    case Code::kTooLarge: what = "number out of range"; break;
    case Code::kOutOfRange: what = n + " is outside " + std::to_string(fault.lo) + ".." + std::to_string(fault.hi); break;
    case Code::kUnknownKey: what = "unknown key \"" + fault.key + "\""; break;
    case Code::kMissingKey: what = "missing \"" + fault.key + "\""; break;
    case Code::kDisagrees: what = n + ", but " + fault.text + " is " + std::to_string(fault.held); break;
    case Code::kNoRecord:
      what = "parameter " + n + " has no " + (fault.key == "value" ? "value" : "limits record");
      break;
    case Code::kRowsBeyondCount: what = "more than 255 rows do not fit the count byte; give \"count\""; break;
    case Code::kHexAndLength: what = "give \"hex\" or \"length\", not both"; break;
    case Code::kExpectedFrom: what = "expected {\"<command name or OpenUSBPort>\": n}"; break;
    case Code::kOnlyDefault: what = "only \"default\" (the built-in profile) can be extended"; break;
    case Code::kText:
      switch (fault.textKind) {
        case TextFault::Kind::kNotAText: what = "expected a string or {\"hex\": \"...\"}"; break;
        case TextFault::Kind::kNeither: what = "expected \"hex\": \"...\" or \"text\": \"...\""; break;
        case TextFault::Kind::kNotHexDigit: what = std::string("'") + fault.digit + "' is not a hex digit"; break;
        case TextFault::Kind::kSplitByte: what = "hex bytes take two digits each"; break;
        default: what = "expected a string";
      }
  }
  // A fault with no path belongs to the document as a whole and is named "profile".
  return (fault.path.empty() ? std::string("profile") : fault.path) + ": " + what + PlaceOf({fault.line, fault.column});
}

Text TextOf(const printerfile::Text* read) {
  // A missing text is empty and not raw. A text given as bytes is sent raw; otherwise its UTF-8
  // text, empty when absent, is converted to the code page.
  if (!read) return Text();
  return read->bytes ? Text{*read->bytes, true} : Text{read->text.value_or(""), false};
}

// The printer a document describes (its stages aside).
bool Mapped(const printerfile::Document& d, Profile& profile, std::string& error) {
  profile.name = d.name.value_or("");
  profile.firmware = TextOf(d.firmware ? &*d.firmware : nullptr);
  // An absent code page falls back to 936, the Profile field's own default.
  profile.codePage = d.codePage.value_or(936);
  // Status words are read unsigned and stored as int32_t with the same bits.
  for (uint32_t word : d.statusWords) profile.statusWords.push_back(static_cast<int32_t>(word));
  for (const printerfile::Parameter& p : d.parameters) {
    // The fields follow ParamDef's order: maximum, minimum, default, starting value. An absent
    // default takes the minimum, and an absent value takes -1, the "not set" mark.
    profile.parameters.push_back({p.max.value_or(0), p.min.value_or(0), p.def.value_or(p.min.value_or(0)), p.value.value_or(-1)});
  }
  profile.limitsCount = d.limitsCount;
  profile.valuesCount = d.valuesCount;
  for (const auto& [n, text] : d.valueTexts) profile.valueTexts[n] = TextOf(&text);
  for (const printerfile::Group& group : d.groups) {
    GroupDef& def = profile.groups.emplace_back();
    // Only the low byte is kept, so a count of 300 would become 44.
    if (group.count) def.countByte = static_cast<uint8_t>(*group.count & 0xFF);
    // When a group has lists it has two: k = 0 is the parameters list and k = 1 the bases list,
    // indexing listCount and listEntries alike.
    for (std::size_t k = 0; group.lists && k < 2; ++k) {
      const printerfile::List& list = (*group.lists)[k];
      if (list.count) def.listCount[k] = static_cast<uint8_t>(*list.count & 0xFF);
      def.listEntries[k] = list.entries;
    }
    for (std::size_t r = 0; group.rows && r < group.rows->size(); ++r) {
      const printerfile::Row& row = (*group.rows)[r];
      // Absent fields fall back to parameter 0 and base 255 (plain numbers); TextOf takes a null
      // label as an empty text.
      def.rows.push_back({row.param.value_or(0), row.base.value_or(255), TextOf(row.label.get())});
    }
  }
  if (d.eds && d.eds->data) profile.edsData = d.eds->data;
  // A length is applied after data and so replaces it with that many generated bytes, each the low
  // byte of i*7+3: 3, 10, 17, … and 6 at i = 37.
  if (d.eds && d.eds->length) {
    std::vector<uint8_t> data(*d.eds->length);
    for (uint32_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    profile.edsData = std::move(data);
  }
  if (d.eds) profile.edsCrcWord = d.eds->crcWord;
  profile.memory = d.memory;
  // Without a faults section the profile keeps every Faults default.
  if (!d.faults) return true;
  Faults& f = profile.faults;
  f.openResult = d.faults->openResult.value_or(1);
  f.openResults = d.faults->openResults;
  f.latencyMs = d.faults->latencyMs.value_or(0);
  f.badEdsCrc = d.faults->badEdsCrc.value_or(false);
  f.dropWrites = d.faults->dropWrites.value_or(false);
  f.openResultAfterWrite = d.faults->openResultAfterWrite;
  for (const printerfile::ReplyFault& reply : d.faults->replies) {
    int kind = -1;
    // A reply fault names its query by QueryName's text; the index that matches selects its slot
    // in f.replies.
    for (int q = 0; q < kQueryKinds; ++q) {
      if (reply.command == QueryName(static_cast<QueryKind>(q))) kind = q;
    }
    if (kind < 0) {
      error = "faults.replies." + reply.command + ": not a query command name" + PlaceOf(reply.at);
      return false;
    }
    f.replies[kind] = {reply.length, reply.reportedLength};
  }
  return true;
}

bool StagesMapped(const printerfile::Document& d, Profile& profile, std::string& error) {
  for (std::size_t k = 0; k < d.stages.size(); ++k) {
    const printerfile::Stage& given = d.stages[k];
    Stage stage;
    stage.kind = -1;
    for (int kind = 0; kind < kTransactionKinds; ++kind) {
      if (given.command == TransactionKindName(kind)) stage.kind = kind;
    }
    const std::string where = "stages[" + std::to_string(k) + "]";
    if (stage.kind < 0) {
      error = where + ".from." + given.command + ": not a command name or OpenUSBPort" + PlaceOf(given.fromAt);
      return false;
    }
    stage.from = given.from;
    stage.values = given.values;
    // Each stage gets a fresh Profile filled by Mapped alone, so a stage's own profile never has
    // stages.
    auto staged = std::make_shared<Profile>();
    if (!Mapped(*given.document, *staged, error)) {
      // Mapped's error gets the stage's place as a prefix, as in "stages[2]: …".
      error = where + ": " + error;
      return false;
    }
    stage.profile = std::move(staged);
    profile.stages.push_back(std::move(stage));
  }
  return true;
}

}  // namespace

bool ParseProfile(const std::string& jsonText, Profile& profile, std::string& error) {
  // Reset first, so nothing from an earlier profile survives into this one.
  profile = Profile();
  printerfile::Document doc;
  printerfile::DocumentFault fault;
  if (!printerfile::ReadPrinterFile(jsonText, doc, fault, &DefaultProfileJson())) {
    error = Described(fault);
    return false;
  }
  if (!Mapped(doc, profile, error) || !StagesMapped(doc, profile, error)) {
    // A mapping error leaves a default profile, not a half-filled one.
    profile = Profile();
    return false;
  }
  // When the document extends the built-in profile, the built-in text joins the hash, so a change
  // to either text changes the identity.
  profile.identity = Fingerprint(doc.extendsAt ? jsonText + DefaultProfileJson() : jsonText);
  // The printer's state belongs to the printer, whichever stage it is in.
  for (Stage& stage : profile.stages) {
    // Stage profiles are held as pointers to const, so each one is copied in order to take the
    // shared identity.
    auto staged = std::make_shared<Profile>(*stage.profile);
    staged->identity = profile.identity;
    stage.profile = std::move(staged);
  }
  return true;
}

bool LoadProfile(const std::optional<std::string>& path, Profile& profile, std::string& error) {
  if (!path || path->empty()) {
    if (!ParseProfile(DefaultProfileJson(), profile, error)) return false;
    // The prefix keeps the built-in profile's identity apart from that of a file holding the same
    // text.
    profile.identity = "default-" + profile.identity;
    return true;
  }
  const std::optional<std::string> text = ReadWholeFile(*path);
  if (!text) {
    error = "cannot read the profile file " + *path;
    return false;
  }
  if (!ParseProfile(*text, profile, error)) {
    // Parse errors get the path as a prefix; an unreadable file already got its own message above.
    error = "profile " + *path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace velmo::sim
