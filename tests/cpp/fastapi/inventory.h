// Small caller-supplied repositories for the FastAPI tests, built through the
// real inventory builder so that reads, requests, allowed scripts and hint
// patterns behave exactly as under `analyze`.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fileset/virtual_files.h"

namespace tessan::testing {

/// Path → content; nothing means listed but not supplied (yet).
using Files = std::map<std::string, std::optional<std::string>>;

inline std::unique_ptr<fileset::FileSet> inventory(const Files& files, std::vector<std::string> patterns = {}) {
  std::vector<fileset::InventoryEntry> entries;
  fileset::ContentMap contents;
  for (const auto& [path, text] : files) {
    entries.push_back({path, text ? text->size() : 0, false});
    if (text) contents.emplace(path, *text);
  }
  auto built = fileset::virtual_files(std::move(entries), std::move(contents), std::move(patterns), std::nullopt,
                                      fileset::kMaxDiskReadBytes, std::nullopt);
  if (auto* error = std::get_if<std::string>(&built)) ADD_FAILURE() << *error;
  return std::move(std::get<std::unique_ptr<fileset::FileSet>>(built));
}

}  // namespace tessan::testing
