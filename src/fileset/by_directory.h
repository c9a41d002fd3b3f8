// A value per directory that each directory takes from its parent and may
// amend (the nearest file of some kind at or above it, say), computed once
// per directory: asking for every directory of a deep chain costs no more
// than the chain's paths, where a climb per question would cost its depth.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fileset/paths.h"

namespace tessan::fileset {

template <typename T>
class InheritedByDirectory {
 public:
  /// The value of `dir` ("" for the root): the root starts from `T{}`, and
  /// every directory from its parent's value, then `amend(directory, value)`
  /// adds what the directory itself holds.
  template <typename Amend>
  const T& get(std::string_view dir, Amend&& amend) {
    // Climb to the nearest directory already known (or past the root), then
    // settle the directories passed on the way, outermost first.
    std::vector<std::string_view> unknown;
    T inherited{};
    for (std::string_view d = dir;;) {
      if (auto known = settled_.find(d); known != settled_.end()) {
        if (unknown.empty()) return known->second;
        inherited = known->second;
        break;
      }
      unknown.push_back(d);
      if (d.empty()) break;
      d = split_dir_name(d).dir;
    }
    const T* settled = nullptr;
    for (auto d = unknown.rbegin(); d != unknown.rend(); ++d) {
      amend(*d, inherited);
      // Elements of an unordered_map stay in place as it grows.
      settled = &settled_.emplace(std::string(*d), inherited).first->second;
    }
    return *settled;
  }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, T, Hash, std::equal_to<>> settled_;  // looked up only, never iterated
};

}  // namespace tessan::fileset
