// Directories found by the hash of their path, for walks that test every
// directory of a path from the top: the hash of "a/b" is the hash of "a"
// continued with "/b", so a walk hashes each directory in one step from its
// parent, and a deep path costs its length, not its length for each of its
// directories (as a lookup by the whole prefix would).
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tessan::fileset {

/// FNV-1a over the bytes of a path, continued from `hash`; the root ("")
/// hashes to `kPathHashSeed`.
inline constexpr uint64_t kPathHashSeed = 14695981039346656037ULL;
inline uint64_t path_hash(std::string_view bytes, uint64_t hash = kPathHashSeed) {
  for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return hash;
}
/// The hash of the path whose hash, continued with `bytes`, is `hash`: FNV-1a
/// undone from the last byte back (its prime is odd, so multiplying by the
/// prime's inverse modulo 2^64 undoes the multiplication). Gives the hash of
/// every ancestor of a path from the path's own, on the way up.
inline uint64_t path_hash_without(std::string_view bytes, uint64_t hash) {
  constexpr uint64_t kInversePrime = 14886173955864302971ULL;
  for (size_t i = bytes.size(); i-- > 0;) hash = (hash * kInversePrime) ^ static_cast<unsigned char>(bytes[i]);
  return hash;
}
/// The hash of the subdirectory `name` of the directory hashed to `dir_hash`
/// (`dir_is_root`: that directory is the root, and no `/` comes between).
inline uint64_t child_hash(uint64_t dir_hash, bool dir_is_root, std::string_view name) {
  return path_hash(name, dir_is_root ? dir_hash : path_hash("/", dir_hash));
}

/// A value per directory; the directory names are views that must outlive
/// the table.
template <typename T>
class DirectoryTable {
 public:
  void insert(std::string_view dir, T value) { entries_.emplace(path_hash(dir), Entry{dir, std::move(value)}); }
  /// The value of `dir`, whose hash is `hash`; null when it has none.
  /// Compares whole paths only on equal hashes.
  const T* find(std::string_view dir, uint64_t hash) const {
    for (auto [it, end] = entries_.equal_range(hash); it != end; ++it) {
      if (it->second.dir == dir) return &it->second.value;
    }
    return nullptr;
  }
  const T* find(std::string_view dir) const { return find(dir, path_hash(dir)); }
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::string_view dir;
    T value;
  };
  std::unordered_multimap<uint64_t, Entry> entries_;  // looked up only, never iterated
};

}  // namespace tessan::fileset
