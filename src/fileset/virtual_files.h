// Building a file set from a caller-supplied inventory.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fileset/file_set.h"

namespace tessan::fileset {

/// One entry of the caller's inventory.
struct InventoryEntry {
  std::string path;
  uint64_t size = 0;
  bool is_symlink = false;
};

/// Contents by path; an entry without bytes means the caller declared the
/// file unavailable.
using ContentMap = std::map<std::string, std::optional<std::string>, std::less<>>;

/// The virtual file set, or the text of the first refusal (raised by the
/// binding as ValueError).
std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(std::vector<InventoryEntry> files,
                                                                  ContentMap contents,
                                                                  std::vector<std::string> script_patterns,
                                                                  std::optional<uint64_t> max_files,
                                                                  uint64_t max_file_bytes,
                                                                  std::optional<uint64_t> max_depth);

}  // namespace tessan::fileset
