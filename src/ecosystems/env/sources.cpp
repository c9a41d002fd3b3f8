#include "ecosystems/env/sources.h"

#include <array>
#include <map>
#include <optional>
#include <set>

#include "diag/diagnostics.h"
#include "fileset/paths.h"
#include "fileset/virtual_source.h"

namespace tessan::ecosystems::env {

namespace {

constexpr std::array<std::string_view, 3> kTestDirs = {"test", "tests", "__tests__"};
/// A directory holding one of these is a project of its own.
constexpr std::array<std::string_view, 5> kManifests = {"pyproject.toml", "package.json", "requirements.txt",
                                                        "setup.py", "Pipfile"};

bool is_skipped_component(std::string_view name, const std::vector<std::string_view>& skipped_dirs) {
  for (std::string_view t : kTestDirs) {
    if (name == t) return true;
  }
  for (std::string_view s : skipped_dirs) {
    if (name == s) return true;
  }
  return fileset::is_always_pruned_dir_name(name);
}

}  // namespace

std::vector<std::string> own_source_files(const fileset::FileSet& files, std::string_view dir,
                                          const NameFilter& filter, const std::vector<std::string_view>& skipped_dirs) {
  if (dir == ".") dir = {};
  const size_t skip = dir.empty() ? 0 : dir.size() + 1;
  // Whether each directory below `dir` is the project's own, decided once.
  std::map<std::string, bool, std::less<>> own_dirs;
  auto is_own_dir = [&](std::string_view sub) {
    if (const auto it = own_dirs.find(sub); it != own_dirs.end()) return it->second;
    bool own = true;
    for (std::string_view manifest : kManifests) {
      if (files.contains(fileset::path_in(sub, manifest))) own = false;
    }
    own_dirs.emplace(std::string(sub), own);
    return own;
  };
  // The length of the first directory of `path` (counted from the start of
  // the path) whose files are not the project's own, or npos when all are.
  auto excluded_prefix = [&](std::string_view path) {
    for (size_t start = skip; start < path.size();) {
      const size_t slash = path.find('/', start);
      if (slash == std::string_view::npos) break;
      if (is_skipped_component(path.substr(start, slash - start), skipped_dirs) ||
          !is_own_dir(path.substr(0, slash))) {
        return slash;
      }
      start = slash + 1;
    }
    return std::string_view::npos;
  };
  const fileset::FileMap& map = files.files();
  const std::string prefix = dir.empty() ? std::string() : std::string(dir) + '/';
  std::vector<std::string> out;
  // Files come in path order, so those of one directory mostly follow one
  // another: the directory last found to be the project's own is not
  // looked at again, and a directory that is not its own is passed over
  // with everything below it in one step.
  std::optional<std::string_view> own_parent;
  for (auto it = map.lower_bound(prefix); it != map.end() && it->first.starts_with(prefix);) {
    const std::string_view path = it->first;
    const auto [parent, name] = fileset::split_dir_name(path);
    if (parent != own_parent) {
      if (const size_t end = excluded_prefix(path); end != std::string_view::npos) {
        // Every path beginning with "<excluded>/" sorts before "<excluded>0",
        // '0' being the byte after '/', and every other path after it.
        std::string past(path.substr(0, end));
        past += '0';
        it = map.lower_bound(past);
        continue;
      }
      own_parent = parent;
    }
    if (filter(name)) out.emplace_back(path);
    ++it;
  }
  return out;
}

bool is_supplied(const fileset::FileSet& files, std::string_view path) {
  const auto* source = files.virtual_source();
  return !source || source->fetch(path).supply == fileset::VirtualSource::Supply::bytes;
}

bool SourceBudget::admit(uint64_t size) {
  if (cut_short_) return false;
  if (files_ + 1 > kMaxFilesPerApplication || size > kMaxBytesPerApplication - bytes_) {
    cut_short_ = true;
    return false;
  }
  ++files_;
  bytes_ += size;
  return true;
}

model::Diagnostic SourceBudget::diagnostic(std::string_view dir) const {
  const std::string shown = dir.empty() ? std::string(".") : std::string(dir);
  return diag::ts600(shown, kMaxFilesPerApplication, kMaxBytesPerApplication);
}

void read_within_budget(const fileset::FileSet& files, std::string_view dir, const std::vector<std::string>& paths,
                        const std::function<void(const std::string&, const std::string&)>& visit,
                        std::vector<model::Diagnostic>& diagnostics, bool request_hinted) {
  SourceBudget budget;
  const std::vector<std::string> hinted = request_hinted ? files.hinted_scripts(dir) : std::vector<std::string>{};
  const std::set<std::string_view> requestable(hinted.begin(), hinted.end());
  for (const auto& path : paths) {
    const auto it = files.files().find(path);
    // A file too large to read is passed over rather than read and failed:
    // looking for variables alone never makes a result partial.
    if (it == files.files().end() || it->second > files.read_cap()) continue;
    if (!(is_supplied(files, path) || requestable.contains(path))) continue;
    if (!budget.admit(it->second)) break;
    if (const auto text = files.read_str(path)) visit(path, *text);
  }
  if (budget.cut_short()) diagnostics.push_back(budget.diagnostic(dir));
}

bool is_variable_name(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    if (c == '=' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace tessan::ecosystems::env
