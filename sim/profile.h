#pragma once
// A profile describes one printer to the simulator: its firmware text, status words,
// parameters with their limits and values, value texts, the three page groups, the EDS
// image, memory words, and the faults it shows. Profiles are JSON files (format in
// sim/README.md); the built-in default profile needs no file.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmo::sim {

// A printer text: UTF-8 from the profile, sent in the profile's code page; or raw bytes
// sent as they stand (for texts that the host cannot convert, and in the dumps of
// VelmoPrinterConfig, which keep the bytes a printer sent beside their reading).
struct Text {
  std::string bytes;
  bool raw = false;
};

struct ParamDef {
  int32_t maximum = 0;
  int32_t minimum = 0;
  int32_t def = 0;
  int32_t value = -1;  // the value the printer starts with; -1 = not set
};

struct RowDef {
  uint8_t param = 0;
  uint8_t base = 255;  // 255: plain numbers
  Text label;
};

struct GroupDef {
  std::optional<uint8_t> countByte;  // overrides the number of rows in the reply's count byte
  std::vector<RowDef> rows;
  // A printer whose two lists disagree: list k (0 the parameters, 1 the bases) sends its own
  // count byte and only its first listEntries[k] rows, where given.
  std::array<std::optional<uint8_t>, 2> listCount;
  std::array<std::optional<uint32_t>, 2> listEntries;
};

// The queries, in the order of their command bytes; a fault can be set for each.
enum class QueryKind : uint8_t {
  kFirmwareVersion,
  kParamLimits,
  kParamValues,
  kEdsImage,
  kStatusWords,
  kValueText,
  kGroupList,
  kParamLabel,
  kMemoryWord,
};
inline constexpr int kQueryKinds = 9;
const char* QueryName(QueryKind q);  // "CMD_GET_PARAM_LIMITS", ...

struct ReplyFault {
  std::optional<uint32_t> length;          // send at most this many bytes (short or empty)
  std::optional<uint32_t> reportedLength;  // report this length, whatever was written
};

struct Faults {
  int32_t openResult = 1;            // 0 absent; 1 ready; another nonzero value: present, not ready
  std::vector<int32_t> openResults;  // one per OpenUSBPort call first, then openResult
  uint32_t latencyMs = 0;            // a pause in every OpenUSBPort, so in every transaction
  bool badEdsCrc = false;            // the stored CRC word does not match the data
  std::array<ReplyFault, kQueryKinds> replies{};
  bool dropWrites = false;           // the value array after the write command, or a restore, is not kept
  // Once a value array or a restore has come (kept or dropped), every OpenUSBPort gives this.
  std::optional<int32_t> openResultAfterWrite;
};

// What a stage counts: every transaction (its OpenUSBPort), each query by its command, and
// each control command. The first kQueryKinds are the queries, in QueryKind's order.
enum class TransactionKind : uint8_t {
  kSelectGroup = kQueryKinds,
  kWriteParams,
  kRestoreDefaults,
  kPrintTestPage,
  kSetMemoryAddress,
  kOpen,
};
inline constexpr int kTransactionKinds = kQueryKinds + 6;
// "CMD_GET_PARAM_VALUES", ..., "CMD_SELECT_GROUP", ..., "OpenUSBPort".
const char* TransactionKindName(int kind);

struct Profile;

// The printer changing while a host works with it (someone at its panel, another program):
// from the `from`-th transaction of its kind on, counted from 1 since the printer's state
// began, it answers as `profile` describes; and as that transaction comes, before it is
// answered, `values` replace the printer's values (parameter index to value).
struct Stage {
  int kind = static_cast<int>(TransactionKind::kOpen);  // a TransactionKind (or QueryKind) as a number
  uint32_t from = 1;
  std::map<uint32_t, int32_t> values;
  std::shared_ptr<const Profile> profile;  // the printer from then on; never null once parsed
};

// Every field of a profile, its faults included, is also written to and read from the
// parsed-profile cache (sim/profile_cache.cpp): a field added here goes there too.
struct Profile {
  std::string identity;  // changes whenever the profile's content changes
  std::string name;
  Text firmware;
  int codePage = 936;
  std::vector<int32_t> statusWords;
  std::vector<ParamDef> parameters;
  std::optional<uint32_t> limitsCount;  // records sent; default: every parameter
  std::optional<uint32_t> valuesCount;  // values the printer starts with; default: every parameter
  std::array<std::optional<Text>, 256> valueTexts;
  std::vector<GroupDef> groups;
  std::optional<std::vector<uint8_t>> edsData;  // default: the limits records
  std::optional<uint32_t> edsCrcWord;           // overrides the computed CRC word
  std::map<uint32_t, uint32_t> memory;
  Faults faults;
  // In the order given; each stage's profile is this one with that stage's changes and those
  // of the stages before it. A stage's own profile has no stages.
  std::vector<Stage> stages;
};

// FNV-1a of the text, 64 bits, as 16 hex digits: enough to tell two profiles (or two traces)
// apart, for the identity the printer's state belongs to.
std::string Fingerprint(const std::string& text);

// The built-in default profile, as JSON text.
const std::string& DefaultProfileJson();

// Parses a profile. `jsonText` may say "extends": "default" to start from the built-in
// profile and change only what it gives. False with a readable reason on any error.
bool ParseProfile(const std::string& jsonText, Profile& profile, std::string& error);

// The profile that VELMO_SIM_PROFILE names (a file), or the built-in one when unset.
bool LoadProfile(const std::optional<std::string>& path, Profile& profile, std::string& error);

}  // namespace velmo::sim
