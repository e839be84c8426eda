// The parsed profile kept in the simulator's folder: a hit gives exactly what a parse
// gives, and anything but the very texts it was made from is a miss.
#include <dirent.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "sim/platform.h"
#include "sim/profile_cache.h"
#include "sim/sim_testing.h"

using namespace velmo::sim;

// Every shipped profile, and the built-in one, comes back from its cache bytes as parsed:
// writing it again gives the same bytes, field for field.
TEST(SimProfileCache, EveryProfileComesBackAsParsed) {
  std::vector<std::string> keys = {"built-in"};
  std::vector<Profile> profiles(1);
  std::string error;
  ASSERT_TRUE(LoadProfile(std::nullopt, profiles[0], error)) << error;
  DIR* dir = opendir(ProfilesDir().c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() < 5 || name.substr(name.size() - 5) != ".json" || name == "broken.json") continue;
    Profile profile;
    ASSERT_TRUE(LoadProfile(ProfilesDir() + "/" + name, profile, error)) << error;
    keys.push_back("file\n" + ReadWholeFile(ProfilesDir() + "/" + name).value_or(""));
    profiles.push_back(profile);
  }
  closedir(dir);
  ASSERT_GT(profiles.size(), 10u);
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    const std::string bytes = ProfileCacheBytes(keys[i], DefaultProfileJson(), profiles[i]);
    const std::optional<Profile> back = ProfileFromCache(bytes, keys[i], DefaultProfileJson());
    ASSERT_TRUE(back.has_value()) << i;
    EXPECT_EQ(back->identity, profiles[i].identity);
    EXPECT_EQ(ProfileCacheBytes(keys[i], DefaultProfileJson(), *back), bytes) << i;
  }
}

// Every fault survives the cache, whatever the shipped profiles happen to use.
TEST(SimProfileCache, EveryFaultComesBack) {
  const std::string text = R"({"extends": "default", "faults": {"openResult": 2, "openResults": [0, 1],
      "latencyMs": 7, "badEdsCrc": true, "dropWrites": true, "openResultAfterWrite": 3,
      "replies": {"CMD_GET_PARAM_LIMITS": {"length": 5, "reportedLength": 1537}}}})";
  Profile profile;
  std::string error;
  ASSERT_TRUE(ParseProfile(text, profile, error)) << error;
  const std::optional<Profile> back =
      ProfileFromCache(ProfileCacheBytes("k", DefaultProfileJson(), profile), "k", DefaultProfileJson());
  ASSERT_TRUE(back.has_value());
  const Faults& f = back->faults;
  EXPECT_EQ(f.openResult, 2);
  EXPECT_EQ(f.openResults, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(f.latencyMs, 7u);
  EXPECT_TRUE(f.badEdsCrc);
  EXPECT_TRUE(f.dropWrites);
  EXPECT_EQ(f.openResultAfterWrite, std::optional<int32_t>(3));
  const ReplyFault& limits = f.replies[static_cast<int>(QueryKind::kParamLimits)];
  EXPECT_EQ(limits.length, std::optional<uint32_t>(5));
  EXPECT_EQ(limits.reportedLength, std::optional<uint32_t>(1537));
}

// A profile's stages, each with its own profile, survive the cache.
TEST(SimProfileCache, StagesComeBack) {
  const std::string text = R"({"extends": "default", "stages": [
      {"from": {"CMD_GET_PARAM_VALUES": 2}, "values": {"6": 9}, "parameters": {"6": {"max": 8}}},
      {"from": {"OpenUSBPort": 7}, "faults": {"openResult": 2}}]})";
  Profile profile;
  std::string error;
  ASSERT_TRUE(ParseProfile(text, profile, error)) << error;
  const std::string bytes = ProfileCacheBytes("k", DefaultProfileJson(), profile);
  const std::optional<Profile> back = ProfileFromCache(bytes, "k", DefaultProfileJson());
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->stages.size(), 2u);
  EXPECT_EQ(back->stages[0].kind, static_cast<int>(QueryKind::kParamValues));
  EXPECT_EQ(back->stages[0].from, 2u);
  EXPECT_EQ(back->stages[0].values, (std::map<uint32_t, int32_t>{{6, 9}}));
  EXPECT_EQ(back->stages[0].profile->parameters[6].maximum, 8);
  EXPECT_EQ(back->stages[1].kind, static_cast<int>(TransactionKind::kOpen));
  EXPECT_EQ(back->stages[1].profile->faults.openResult, 2);
  EXPECT_EQ(back->stages[1].profile->parameters[6].maximum, 8);  // the stage before's change stays
  EXPECT_EQ(back->stages[1].profile->identity, profile.identity);
  EXPECT_EQ(ProfileCacheBytes("k", DefaultProfileJson(), *back), bytes);
  for (std::size_t n = 0; n < bytes.size(); n += 11) {
    EXPECT_FALSE(ProfileFromCache(bytes.substr(0, n), "k", DefaultProfileJson()).has_value()) << n;
  }
}

TEST(SimProfileCache, AnythingButTheSameTextsIsAMiss) {
  Profile profile;
  std::string error;
  ASSERT_TRUE(LoadProfile(ProfilesDir() + "/wide-text-ranges.json", profile, error)) << error;
  const std::string key = "file\n" + ReadWholeFile(ProfilesDir() + "/wide-text-ranges.json").value_or("");
  const std::string bytes = ProfileCacheBytes(key, DefaultProfileJson(), profile);
  EXPECT_TRUE(ProfileFromCache(bytes, key, DefaultProfileJson()).has_value());
  EXPECT_FALSE(ProfileFromCache(bytes, key + " ", DefaultProfileJson()).has_value()) << "the profile was edited";
  EXPECT_FALSE(ProfileFromCache(bytes, "built-in", DefaultProfileJson()).has_value());
  EXPECT_FALSE(ProfileFromCache(bytes, key, DefaultProfileJson() + " ").has_value()) << "another built-in profile";
  // A cut or damaged file is a miss, at every length and never a crash.
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    EXPECT_FALSE(ProfileFromCache(bytes.substr(0, n), key, DefaultProfileJson()).has_value()) << n;
  }
  EXPECT_FALSE(ProfileFromCache(bytes + "x", key, DefaultProfileJson()).has_value());
  std::string damaged = bytes;
  damaged[0] ^= 1;
  EXPECT_FALSE(ProfileFromCache(damaged, key, DefaultProfileJson()).has_value());
}

// Through the cache file: the first load parses and stores, the next ones read; a profile
// that cannot be read reports as before and leaves no cache.
TEST(SimProfileCache, LoadsThroughTheCacheFile) {
  SimFixture sim(R"({"extends": "default", "firmware": "V9"})");
  const std::string cache = sim.dir() + "/profile.cache";
  Profile fresh, first, second;
  std::string error;
  ASSERT_TRUE(LoadProfile(sim.profilePath(), fresh, error)) << error;
  ASSERT_TRUE(LoadProfileCached(sim.profilePath(), cache, first, error)) << error;
  const std::optional<std::string> stored = ReadWholeFile(cache);
  ASSERT_TRUE(stored.has_value());
  ASSERT_TRUE(LoadProfileCached(sim.profilePath(), cache, second, error)) << error;
  EXPECT_EQ(second.firmware.bytes, "V9");
  EXPECT_EQ(second.identity, fresh.identity);
  EXPECT_EQ(ProfileCacheBytes("k", "d", second), ProfileCacheBytes("k", "d", fresh));

  std::remove(cache.c_str());
  std::ofstream(sim.profilePath()) << R"({"extends": "default", "firmware": 5})";
  std::string freshError, cachedError;
  EXPECT_FALSE(LoadProfile(sim.profilePath(), fresh, freshError));
  EXPECT_FALSE(LoadProfileCached(sim.profilePath(), cache, first, cachedError));
  EXPECT_EQ(cachedError, freshError);
  EXPECT_FALSE(ReadWholeFile(cache).has_value());
  EXPECT_FALSE(LoadProfileCached(sim.dir() + "/missing.json", cache, first, cachedError));
  EXPECT_EQ(cachedError, "cannot read the profile file " + sim.dir() + "/missing.json");
}
