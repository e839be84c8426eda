#pragma once
// The simulator's own cache files (profile.cache, replay.cache) as bytes: numbers in the
// machine's order, byte strings after their length. A cache is the simulator's file, but it
// may be damaged or cut like any file: the reader never reads past its end, and a count of
// items is never more than the bytes left could hold.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "sim/profile.h"

namespace velmo::sim {

class Writer {
 public:
  std::string out;
  void U32(uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void Bytes(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    out += s;
  }
  void TextOf(const Text& t) {
    Bytes(t.bytes);
    U32(t.raw ? 1 : 0);
  }
  void OptU32(const std::optional<uint32_t>& v) {
    U32(v ? 1 : 0);
    U32(v.value_or(0));
  }
};

class Reader {
 public:
  // Reads `in` from byte `from` on (at most its size).
  Reader(const std::string& in, std::size_t from) : in_(in), pos_(std::min(from, in.size())) {}
  bool ok = true;
  bool AtEnd() const { return pos_ == in_.size(); }
  uint32_t U32() {
    uint32_t v = 0;
    if (!ok || in_.size() - pos_ < sizeof v) {
      ok = false;
      return 0;
    }
    std::memcpy(&v, in_.data() + pos_, sizeof v);
    pos_ += sizeof v;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  std::string Bytes() {
    const uint32_t n = U32();
    if (!ok || in_.size() - pos_ < n) {
      ok = false;
      return std::string();
    }
    std::string s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  Text TextOf() {
    Text t;
    t.bytes = Bytes();
    t.raw = U32() != 0;
    return t;
  }
  std::optional<uint32_t> OptU32() {
    const bool present = U32() != 0;
    const uint32_t v = U32();
    if (!present) return std::nullopt;
    return v;
  }
  // A count of items that each take at least `itemBytes`: never more than the bytes left.
  uint32_t Count(std::size_t itemBytes) {
    const uint32_t n = U32();
    if (ok && static_cast<uint64_t>(n) * itemBytes > in_.size() - pos_) ok = false;
    return ok ? n : 0;
  }

 private:
  const std::string& in_;
  std::size_t pos_;
};

}  // namespace velmo::sim
