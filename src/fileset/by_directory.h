// A value per directory that each directory takes from its parent and may
// amend (the nearest file of some kind at or above it, say), kept for every
// directory asked about: a question climbs only to the nearest directory
// asked about before, so asking for every directory of a deep chain costs
// no more than the chain's paths, and one deep directory keeps one value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fileset/directory_table.h"
#include "fileset/paths.h"

namespace tessan::fileset {

template <typename T>
class InheritedByDirectory {
 public:
  /// The value of `dir` ("" for the root): the root starts from `T{}`, and
  /// every directory from its parent's value, then `amend(directory, hash,
  /// value)` adds what the directory itself holds (`hash`: the directory's
  /// `path_hash`, for lookups by hash; the view lasts for the call only).
  template <typename Amend>
  const T& get(std::string_view dir, Amend&& amend) {
    // The hash of every ancestor in one pass over `dir`: each is a prefix
    // ending before a '/', so a deep directory costs its length, not its
    // length for each ancestor.
    std::vector<std::pair<std::string_view, uint64_t>> chain;  // `dir` first, the root last
    chain.reserve(8);
    uint64_t h = kPathHashSeed;
    chain.emplace_back(std::string_view(), h);
    for (size_t i = 0; i < dir.size(); ++i) {
      if (dir[i] == '/') chain.emplace_back(dir.substr(0, i), h);
      h = path_hash(dir.substr(i, 1), h);
    }
    if (!dir.empty()) chain.emplace_back(dir, h);
    std::reverse(chain.begin(), chain.end());
    // Climb to the nearest directory asked about before (or past the
    // root), then amend the directories passed on the way, outermost first.
    // Only the directory asked about is kept: a deep chain asked about at
    // its end holds one value, not one per directory on it.
    size_t unknown = 0;
    T inherited{};
    for (; unknown < chain.size(); ++unknown) {
      if (const T* known = find(chain[unknown].first, chain[unknown].second)) {
        if (unknown == 0) return *known;
        inherited = *known;
        break;
      }
    }
    for (size_t k = unknown; k-- > 0;) amend(chain[k].first, chain[k].second, inherited);
    const std::string& owned = names_.emplace_back(dir);
    // Elements of an unordered map stay in place as it grows.
    return settled_.emplace(chain[0].second, Entry{owned, std::move(inherited)})->second.value;
  }

 private:
  struct Entry {
    std::string_view dir;  ///< a view into `names_`
    T value;
  };
  const T* find(std::string_view dir, uint64_t hash) const {
    for (auto [it, end] = settled_.equal_range(hash); it != end; ++it) {
      if (it->second.dir == dir) return &it->second.value;
    }
    return nullptr;
  }
  std::unordered_multimap<uint64_t, Entry> settled_;  // looked up only, never iterated
  std::deque<std::string> names_;                      // stays in place as it grows
};

}  // namespace tessan::fileset
