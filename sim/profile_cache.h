#pragma once
// A parsed profile kept in the simulator's folder, so that a load of the component does not
// parse the profile's JSON again. The host loads the component for every transaction, and
// parsing and checking a large profile costs more than everything else a transaction does.
// The cache holds the profile's text and the built-in profile's text it was parsed with;
// it is used only when both are the very texts of this load, so it answers exactly what a
// fresh parse would.

#include <optional>
#include <string>

#include "sim/profile.h"

namespace velmo::sim {

// The cache file as bytes, for a profile parsed from what `key` names (the profile file's
// text, or the built-in profile) with `defaultText` as the built-in profile.
std::string ProfileCacheBytes(const std::string& key, const std::string& defaultText, const Profile& profile);
// The profile from cache bytes, when they were made for exactly this key and built-in
// profile and are whole; nothing otherwise (never throws).
std::optional<Profile> ProfileFromCache(const std::string& bytes, const std::string& key,
                                        const std::string& defaultText);

// LoadProfile through the cache file `cachePath`: a hit answers at once, a miss parses and
// stores the result for the next load. Errors are reported as LoadProfile reports them and
// are never cached. `text`: the file's text when the caller has read it already.
bool LoadProfileCached(const std::optional<std::string>& path, const std::string& cachePath, Profile& profile,
                       std::string& error, const std::string* text = nullptr);

}  // namespace velmo::sim
