// The loop every manifest-per-directory stack shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/stacks/raw_project.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::stacks {

/// What a stack's projects share before their manifest is read.
struct StackKind {
  std::string_view manifest;
  std::string_view language;
  std::string_view stack;
  std::string_view ecosystem;
  std::string_view package_manager;
};

/// Reads the manifest of each directory in `dirs` outside the directories
/// tools fill, and hands its text to `read(project, text, dir)`, which fills
/// the project and says whether it is one. An unreadable manifest makes no
/// project.
template <class Read>
std::vector<RawStackProject> read_each(const fileset::FileSet& files, const std::vector<std::string>& dirs,
                                       const StackKind& kind, Read read) {
  std::vector<RawStackProject> out;
  for (const std::string& dir : dirs) {
    if (in_tool_output(dir)) continue;
    RawStackProject project = new_project(dir, kind.manifest, std::string(kind.language), std::string(kind.stack),
                                          std::string(kind.ecosystem), std::string(kind.package_manager));
    const auto text = files.read_str(project.manifest.path);
    if (!text || !read(project, *text, dir)) continue;
    out.push_back(std::move(project));
  }
  return out;
}

}  // namespace tessan::ecosystems::stacks
