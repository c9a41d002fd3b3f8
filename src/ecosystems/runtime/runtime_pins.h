// Runtime version pins (.python-version, .nvmrc, .node-version,
// .tool-versions) that apply to a project directory.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fileset/by_directory.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::runtime {

/// One pin value as written in a pin file.
struct RuntimePin {
  std::string source;  ///< path of the pin file, relative to the scan root
  std::string value;
};

/// The pins of one directory, found by trying each of its ancestors; for
/// one-off questions. Many directories of one file set ask a `PinIndex`.
std::vector<RuntimePin> python_version_pins(const fileset::FileSet& files, std::string_view dir);
std::vector<RuntimePin> node_version_pins(const fileset::FileSet& files, std::string_view dir);

/// The same answers for many directories of one file set. Each directory
/// learns the nearest pin file of each name once, from its parent, and each
/// pin file is read and searched at most once, so that a deep chain of
/// projects costs no more than its paths. It reads exactly the files the
/// one-off lookups would read. `files` must outlive it.
class PinIndex {
 public:
  explicit PinIndex(const fileset::FileSet& files);
  // The table by hash points into the index's own map.
  PinIndex(const PinIndex&) = delete;
  PinIndex& operator=(const PinIndex&) = delete;
  std::vector<RuntimePin> python_version_pins(std::string_view dir);
  std::vector<RuntimePin> node_version_pins(std::string_view dir);

  /// The pin file names, and the tool sets looked for in `.tool-versions`.
  enum Name : size_t { python_version, node_version, nvmrc, tool_versions, kNames };
  enum Tools : size_t { python_tools, node_tools, kTools };

 private:
  /// The path of the nearest file of each name at or above a directory;
  /// empty where there is none.
  using Nearest = std::array<std::string_view, kNames>;
  const Nearest& nearest(std::string_view dir);
  const std::optional<std::string>& text_of(std::string_view path);
  const std::vector<RuntimePin>& plain_pins(std::string_view path);
  const std::vector<RuntimePin>& tool_pins(Tools tools, std::string_view path);

  const fileset::FileSet& files_;
  std::map<std::string_view, Nearest> own_;  // directories holding pin files
  fileset::DirectoryTable<const Nearest*> own_by_hash_;  // the same, by path hash
  fileset::InheritedByDirectory<Nearest> nearest_;
  std::unordered_map<std::string_view, std::optional<std::string>> texts_;
  std::unordered_map<std::string_view, std::vector<RuntimePin>> plain_;
  std::array<std::unordered_map<std::string_view, std::vector<RuntimePin>>, kTools> tools_;
};

/// `dir` and each directory above it, nearest first, ending with "" (the
/// root); "." counts as the root. Views into `dir`, so a deep directory
/// costs no copy of each prefix.
std::vector<std::string_view> ancestors_inclusive(std::string_view dir);

/// The whitespace-separated words of every line, each line cut at its
/// first `#`.
std::vector<std::string> version_values(std::string_view text);

/// The pins of the nearest `name` at or above `dir`. The nearest listed
/// file decides, even when it is unreadable or holds no value.
std::vector<RuntimePin> nearest_plain_file(const fileset::FileSet& files, std::string_view dir,
                                           std::string_view name);

/// The pins of the nearest `.tool-versions` at or above `dir` that has a
/// line for one of `tools` (tool names compare case-sensitively).
std::vector<RuntimePin> nearest_tool_versions(const fileset::FileSet& files, std::string_view dir,
                                              const std::vector<std::string_view>& tools);

/// Sorted by source, then value (byte-wise), without repeated pairs.
std::vector<RuntimePin> sort_pins(std::vector<RuntimePin> pins);

}  // namespace tessan::ecosystems::runtime
