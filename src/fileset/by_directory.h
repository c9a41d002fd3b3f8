// A value per directory that each directory takes from its parent and may
// amend (the nearest file of some kind at or above it, say), kept for every
// directory asked about: a question climbs only to the nearest directory
// asked about before, so asking for every directory of a deep chain costs
// no more than the chain's paths, and one deep directory keeps one value.
#pragma once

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
    uint64_t hash = path_hash(dir);
    if (const T* known = find(dir, hash)) return *known;
    // Climb to the nearest directory asked about before (or past the
    // root), each parent's hash undone from its child's, so that a deep
    // directory costs its length and no memory per ancestor.
    T inherited{};
    size_t end = dir.size();
    bool found = false;
    while (end > 0) {
      const size_t slash = dir.rfind('/', end - 1);
      const size_t parent_end = slash == std::string_view::npos ? 0 : slash;
      hash = path_hash_without(dir.substr(parent_end, end - parent_end), hash);
      end = parent_end;
      if (const T* known = find(dir.substr(0, end), hash)) {
        inherited = *known;
        found = true;
        break;
      }
    }
    // Then amend the directories passed on the way, outermost first. Only
    // the directory asked about is kept: a deep chain asked about at its
    // end holds one value, not one per directory on it.
    if (!found) amend(std::string_view(), hash, inherited);
    while (end < dir.size()) {
      const size_t slash = dir.find('/', end == 0 ? 0 : end + 1);
      const size_t next = slash == std::string_view::npos ? dir.size() : slash;
      hash = path_hash(dir.substr(end, next - end), hash);
      amend(dir.substr(0, next), hash, inherited);
      end = next;
    }
    const std::string& owned = names_.emplace_back(dir);
    // Elements of an unordered map stay in place as it grows.
    return settled_.emplace(hash, Entry{owned, std::move(inherited)})->second.value;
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
