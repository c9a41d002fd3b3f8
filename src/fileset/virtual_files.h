// Building a file set from a caller-supplied inventory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fileset/file_set.h"
#include "fileset/indexed_inventory.h"

namespace tessan::fileset {

/// One entry of the caller's inventory.
struct InventoryEntry {
  std::string path;
  uint64_t size = 0;
  bool is_symlink = false;
};

/// The caller's inventory, in the caller's order, with every path's bytes in
/// one buffer: taking in a large inventory costs no allocation per entry.
class Inventory {
 public:
  Inventory() = default;
  explicit Inventory(const std::vector<InventoryEntry>& entries);
  void reserve(size_t entries) { entries_.reserve(entries); }
  void add(std::string_view path, uint64_t size, bool is_symlink) {
    entries_.push_back({bytes_.size(), path.size(), size, is_symlink});
    bytes_.append(path);
  }
  size_t size() const { return entries_.size(); }
  std::string_view path(size_t i) const { return std::string_view(bytes_).substr(entries_[i].offset, entries_[i].length); }
  uint64_t file_size(size_t i) const { return entries_[i].size; }
  bool is_symlink(size_t i) const { return entries_[i].is_symlink; }

 private:
  struct Entry {
    size_t offset;
    size_t length;
    uint64_t size;
    bool is_symlink;
  };
  std::vector<Entry> entries_;
  std::string bytes_;
};

/// Contents by path; an entry without bytes means the caller declared the
/// file unavailable.
using ContentMap = std::map<std::string, std::optional<std::string>, std::less<>>;

/// The virtual file set, or the text of the first refusal (raised by the
/// binding as ValueError).
std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(const Inventory& files, ContentMap contents,
                                                                  std::vector<std::string> script_patterns,
                                                                  std::optional<uint64_t> max_files,
                                                                  uint64_t max_file_bytes,
                                                                  std::optional<uint64_t> max_depth);
/// The same, from an inventory indexed before: only what depends on the
/// contents and limits of this call is done again. The set parses through
/// `memo` when there is one (see `FileSet::parse_memo`).
std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(const IndexedInventory& inventory,
                                                                  ContentMap contents,
                                                                  std::vector<std::string> script_patterns,
                                                                  std::optional<uint64_t> max_files,
                                                                  uint64_t max_file_bytes,
                                                                  std::optional<uint64_t> max_depth,
                                                                  std::shared_ptr<ParseMemo> memo = nullptr);
/// The same, from a list of entries.
std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(const std::vector<InventoryEntry>& files,
                                                                  ContentMap contents,
                                                                  std::vector<std::string> script_patterns,
                                                                  std::optional<uint64_t> max_files,
                                                                  uint64_t max_file_bytes,
                                                                  std::optional<uint64_t> max_depth);

}  // namespace tessan::fileset
