/*
 * Stores a parsed Profile as bytes and reads it back. WriteProfile writes the fields in a fixed
 * order through Writer, and ReadProfile reads the same fields in the same order through Reader, so
 * a change to one must be made to the other. The cache bytes begin with a magic line, followed by
 * the key and the built-in profile's text that the profile was parsed with. ProfileFromCache
 * accepts the bytes only when both match and nothing is left over. LoadProfileCached tries the
 * cache file first; on a miss it parses and stores the result.
 */
#include "sim/profile_cache.h"

#include "sim/cache_bytes.h"
#include "sim/platform.h"

namespace velmo::sim {

namespace {

// Bytes that do not begin with exactly this text are never read as a profile cache.
constexpr char kMagic[] = "velmo-sim profile cache 5\n";

void WriteProfile(Writer& w, const Profile& p) {
  w.Bytes(p.identity);
  w.Bytes(p.name);
  w.TextOf(p.firmware);
  w.I32(p.codePage);
  w.U32(static_cast<uint32_t>(p.statusWords.size()));
  for (int32_t v : p.statusWords) w.I32(v);
  w.U32(static_cast<uint32_t>(p.parameters.size()));
  for (const ParamDef& d : p.parameters) {
    w.I32(d.maximum);
    w.I32(d.minimum);
    w.I32(d.def);
    w.I32(d.value);
  }
  w.OptU32(p.limitsCount);
  w.OptU32(p.valuesCount);
  // All 256 slots are written, each as a presence flag followed by its text when present.
  for (const std::optional<Text>& t : p.valueTexts) {
    w.U32(t ? 1 : 0);
    if (t) w.TextOf(*t);
  }
  w.U32(static_cast<uint32_t>(p.groups.size()));
  for (const GroupDef& g : p.groups) {
    // The uint8_t overrides are widened to 32 bits here, and ReadProfile narrows them back.
    w.OptU32(g.countByte ? std::optional<uint32_t>(*g.countByte) : std::nullopt);
    for (int k = 0; k < 2; ++k) {
      w.OptU32(g.listCount[k] ? std::optional<uint32_t>(*g.listCount[k]) : std::nullopt);
      w.OptU32(g.listEntries[k]);
    }
    w.U32(static_cast<uint32_t>(g.rows.size()));
    for (const RowDef& r : g.rows) {
      w.U32(r.param);
      w.U32(r.base);
      w.TextOf(r.label);
    }
  }
  // A presence flag, then the EDS image as one byte string.
  w.U32(p.edsData ? 1 : 0);
  if (p.edsData) w.Bytes(std::string(p.edsData->begin(), p.edsData->end()));
  w.OptU32(p.edsCrcWord);
  w.U32(static_cast<uint32_t>(p.memory.size()));
  for (const auto& [address, word] : p.memory) {
    w.U32(address);
    w.U32(word);
  }
  w.I32(p.faults.openResult);
  w.U32(static_cast<uint32_t>(p.faults.openResults.size()));
  for (int32_t v : p.faults.openResults) w.I32(v);
  w.U32(p.faults.latencyMs);
  w.U32(p.faults.badEdsCrc ? 1 : 0);
  for (const ReplyFault& f : p.faults.replies) {
    w.OptU32(f.length);
    w.OptU32(f.reportedLength);
  }
  w.U32(p.faults.dropWrites ? 1 : 0);
  // A negative result is stored through its uint32_t conversion, and ReadProfile converts it back
  // to int32_t.
  w.OptU32(p.faults.openResultAfterWrite ? std::optional<uint32_t>(static_cast<uint32_t>(*p.faults.openResultAfterWrite))
                                         : std::nullopt);
  w.U32(static_cast<uint32_t>(p.stages.size()));
  for (const Stage& stage : p.stages) {
    w.I32(stage.kind);
    w.U32(stage.from);
    w.U32(static_cast<uint32_t>(stage.values.size()));
    for (const auto& [param, value] : stage.values) {
      w.U32(param);
      w.I32(value);
    }
    // The recursion goes only one level deep: ReadProfile refuses a stage profile that has stages.
    WriteProfile(w, *stage.profile);  // a stage's own profile has no stages
  }
}

// A profile as WriteProfile wrote it; `staged`: a stage's, which has no stages of its own.
// Anything else, or a cut, leaves the reader not ok.
Profile ReadProfile(Reader& r, bool staged) {
  Profile p;
  p.identity = r.Bytes();
  p.name = r.Bytes();
  p.firmware = r.TextOf();
  p.codePage = r.I32();
  for (uint32_t n = r.Count(4), i = 0; i < n; ++i) p.statusWords.push_back(r.I32());
  // Each Count argument equals the fewest bytes one element takes as WriteProfile writes it: four
  // int32 values make a parameter 16 bytes, and a stage's kind, from and values count make 12.
  for (uint32_t n = r.Count(16), i = 0; i < n; ++i) {
    ParamDef d;
    d.maximum = r.I32();
    d.minimum = r.I32();
    d.def = r.I32();
    d.value = r.I32();
    p.parameters.push_back(d);
  }
  p.limitsCount = r.OptU32();
  p.valuesCount = r.OptU32();
  for (std::optional<Text>& t : p.valueTexts) {
    if (r.U32() != 0) t = r.TextOf();
  }
  for (uint32_t n = r.Count(12), i = 0; i < n; ++i) {
    GroupDef g;
    if (const std::optional<uint32_t> count = r.OptU32()) g.countByte = static_cast<uint8_t>(*count);
    for (int k = 0; k < 2; ++k) {
      if (const std::optional<uint32_t> count = r.OptU32()) g.listCount[k] = static_cast<uint8_t>(*count);
      g.listEntries[k] = r.OptU32();
    }
    for (uint32_t rows = r.Count(16), k = 0; k < rows; ++k) {
      RowDef row;
      row.param = static_cast<uint8_t>(r.U32());
      row.base = static_cast<uint8_t>(r.U32());
      row.label = r.TextOf();
      g.rows.push_back(std::move(row));
    }
    p.groups.push_back(std::move(g));
  }
  if (r.U32() != 0) {
    const std::string eds = r.Bytes();
    p.edsData = std::vector<uint8_t>(eds.begin(), eds.end());
  }
  p.edsCrcWord = r.OptU32();
  for (uint32_t n = r.Count(8), i = 0; i < n; ++i) {
    const uint32_t address = r.U32();
    p.memory[address] = r.U32();
  }
  p.faults.openResult = r.I32();
  for (uint32_t n = r.Count(4), i = 0; i < n; ++i) p.faults.openResults.push_back(r.I32());
  p.faults.latencyMs = r.U32();
  p.faults.badEdsCrc = r.U32() != 0;
  for (ReplyFault& f : p.faults.replies) {
    f.length = r.OptU32();
    f.reportedLength = r.OptU32();
  }
  p.faults.dropWrites = r.U32() != 0;
  if (const std::optional<uint32_t> result = r.OptU32()) p.faults.openResultAfterWrite = static_cast<int32_t>(*result);
  const uint32_t stages = r.Count(12);
  // A stage profile that holds stages fails the read, which also stops a damaged file from
  // recursing deeper.
  if (staged && stages != 0) r.ok = false;
  // The loop stops at the first failure, so a bad file builds no further stages.
  for (uint32_t i = 0; r.ok && i < stages; ++i) {
    Stage stage;
    stage.kind = r.I32();
    stage.from = r.U32();
    // A kind outside the TransactionKind numbers fails the read.
    if (stage.kind < 0 || stage.kind >= kTransactionKinds) r.ok = false;
    for (uint32_t n = r.Count(8), k = 0; k < n; ++k) {
      const uint32_t param = r.U32();
      stage.values[param] = r.I32();
    }
    stage.profile = std::make_shared<const Profile>(ReadProfile(r, true));
    p.stages.push_back(std::move(stage));
  }
  return p;
}

}  // namespace

std::string ProfileCacheBytes(const std::string& key, const std::string& defaultText, const Profile& p) {
  Writer w;
  w.out = kMagic;
  w.Bytes(key);
  w.Bytes(defaultText);
  WriteProfile(w, p);
  return w.out;
}

std::optional<Profile> ProfileFromCache(const std::string& bytes, const std::string& key,
                                        const std::string& defaultText) {
  const std::size_t magic = sizeof kMagic - 1;
  // The size check comes first, so compare never reads past the end of a short file.
  if (bytes.size() < magic || bytes.compare(0, magic, kMagic) != 0) return std::nullopt;
  Reader r(bytes, magic);
  // A different key or built-in text means the bytes were made for another profile or another
  // built-in profile, so they are a miss.
  if (r.Bytes() != key || !r.ok || r.Bytes() != defaultText || !r.ok) return std::nullopt;
  Profile p = ReadProfile(r, false);
  // Trailing bytes after the profile make the whole file a miss.
  if (!r.ok || !r.AtEnd()) return std::nullopt;
  return p;
}

bool LoadProfileCached(const std::optional<std::string>& path, const std::string& cachePath, Profile& profile,
                       std::string& error, const std::string* read) {
  const bool builtIn = !path || path->empty();
  std::string text;
  // Using the caller's text avoids reading the file a second time.
  if (!builtIn && read) {
    text = *read;
  } else if (!builtIn) {
    std::optional<std::string> file = ReadWholeFile(*path);
    // LoadProfile tries the file again and writes its own unreadable-file error.
    if (!file) return LoadProfile(path, profile, error);  // reports the unreadable file
    text = std::move(*file);
  }
  // The key tells the built-in profile from a file, whatever the file holds.
  const std::string key = builtIn ? std::string("built-in") : "file\n" + text;
  const std::string& defaultText = DefaultProfileJson();
  // A missing, stale or damaged cache file falls through to a fresh parse.
  if (const std::optional<std::string> cached = ReadWholeFile(cachePath)) {
    if (std::optional<Profile> hit = ProfileFromCache(*cached, key, defaultText)) {
      profile = std::move(*hit);
      return true;
    }
  }
  bool ok = false;
  if (builtIn) {
    // The built-in profile goes through LoadProfile so that it gets the "default-" identity
    // prefix.
    ok = LoadProfile(std::nullopt, profile, error);
  } else if (ParseProfile(text, profile, error)) {
    ok = true;
  } else {
    // The error is worded as LoadProfile words it for a file.
    error = "profile " + *path + ": " + error;
  }
  // Only a successful parse is stored, so errors are reported afresh on every load.
  if (ok) StoreFile(cachePath, ProfileCacheBytes(key, defaultText, profile));
  return ok;
}

}  // namespace velmo::sim
