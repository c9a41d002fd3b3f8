#include "ecosystems/env/sources.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "diag/diagnostics.h"
#include "ecosystems/env/name_refusal.h"
#include "fileset/paths.h"
#include "fileset/request_kind.h"
#include "fileset/virtual_source.h"

namespace tessan::ecosystems::env {

namespace {

constexpr std::array<std::string_view, 3> kTestDirs = {"test", "tests", "__tests__"};
/// A directory holding one of these is a project of its own.
constexpr std::array<std::string_view, 5> kManifests = {"pyproject.toml", "package.json", "requirements.txt",
                                                        "setup.py", "Pipfile"};

/// Runner configurations whose reads configure the tests, not the application.
constexpr std::array<std::string_view, 6> kRunnerConfigStems = {"jest.config.",       "jest.setup.",
                                                                "vitest.config.",     "vitest.workspace.",
                                                                "playwright.config.", "cypress.config."};
constexpr std::array<std::string_view, 5> kToolingModules = {"conftest.py", "locustfile.py", "setup.py", "noxfile.py",
                                                             "tests.py"};

bool is_skipped_component(std::string_view name, const std::vector<std::string_view>& skipped_dirs) {
  for (std::string_view t : kTestDirs) {
    if (name == t) return true;
  }
  for (std::string_view t : kToolingDirs) {
    if (name == t) return true;
  }
  for (std::string_view s : skipped_dirs) {
    if (name == s) return true;
  }
  return fileset::is_always_pruned_dir_name(name);
}

}  // namespace

const std::vector<std::string_view> kToolingDirs = {"migrations", "scripts", "load_tests", "loadtests",
                                                    "e2e",        "cypress"};

bool is_tooling_file(std::string_view name) {
  for (std::string_view module : kToolingModules) {
    if (name == module) return true;
  }
  if (name.ends_with(".py") && (name.starts_with("test_") || name.ends_with("_test.py"))) return true;
  for (std::string_view stem : kRunnerConfigStems) {
    if (name.starts_with(stem)) return true;
  }
  return false;
}

ManifestDirs::ManifestDirs(const fileset::FileSet& files) {
  for (const auto& [path, size] : files.files()) {
    const auto [parent, name] = fileset::split_dir_name(path);
    if (std::find(kManifests.begin(), kManifests.end(), name) != kManifests.end()) dirs_.insert(parent, true);
  }
}

std::vector<std::string_view> own_source_files(const fileset::FileSet& files, std::string_view dir,
                                          const NameFilter& filter, const std::vector<std::string_view>& skipped_dirs,
                                          const ManifestDirs* manifests) {
  if (dir == ".") dir = {};
  const size_t skip = dir.empty() ? 0 : dir.size() + 1;
  auto is_own_dir = [&](std::string_view sub, uint64_t hash) {
    if (manifests) return !manifests->holds_manifest(sub, hash);
    for (std::string_view manifest : kManifests) {
      if (files.contains(fileset::path_in(sub, manifest))) return false;
    }
    return true;
  };
  const uint64_t dir_hash = fileset::path_hash(dir);
  // The directories between `dir` and the last file met, each with
  // whether it and every directory above it are the project's own. The
  // files below a directory come together in path order, so each directory
  // is decided once: the next file keeps the levels its directory shares
  // with the last one and decides only the components it adds.
  struct Level {
    size_t end;  ///< the directory is the last file's path up to here
    uint64_t hash;  ///< of that directory's path
    bool own;
  };
  std::vector<Level> levels;
  std::string_view last_parent;
  std::vector<std::string_view> out;
  const fileset::FileMap& listed = files.files();
  const std::string prefix = dir.empty() ? std::string() : std::string(dir) + '/';
  for (auto it = listed.lower_bound(prefix); it != listed.end() && it->first.starts_with(prefix);) {
    const std::string_view path = it->first;
    const auto [parent, name] = fileset::split_dir_name(path);
    const size_t common =
        static_cast<size_t>(std::mismatch(parent.begin(), parent.end(), last_parent.begin(), last_parent.end()).first -
                            parent.begin());
    while (!levels.empty()) {
      const size_t end = levels.back().end;
      if (end <= common && (end == parent.size() || parent[end] == '/')) break;
      levels.pop_back();
    }
    last_parent = parent;
    bool own = levels.empty() || levels.back().own;
    for (size_t start = levels.empty() ? skip : levels.back().end + 1; start < parent.size();) {
      const size_t slash = parent.find('/', start);
      const size_t end = slash == std::string_view::npos ? parent.size() : slash;
      const std::string_view component = parent.substr(start, end - start);
      const uint64_t hash = levels.empty() ? fileset::child_hash(dir_hash, dir.empty(), component)
                                           : fileset::child_hash(levels.back().hash, false, component);
      own = own && !is_skipped_component(component, skipped_dirs) && is_own_dir(parent.substr(0, end), hash);
      levels.push_back({end, hash, own});
      start = end + 1;
    }
    if (own) {
      if (filter(name) && !is_tooling_file(name)) out.emplace_back(path);
      ++it;
      continue;
    }
    // Nothing below the shallowest directory that is not the project's own
    // is taken, whatever its name, so its whole subtree is passed over: it
    // ends before the directory's name followed by '0', the byte after '/'.
    // A chain of nested projects thus costs each project its own files.
    size_t k = 0;
    while (levels[k].own) ++k;
    std::string after(path.substr(0, levels[k].end));
    after += '0';
    it = listed.lower_bound_from(it, after);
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

SourceReader::SourceReader(const fileset::FileSet& files, std::string_view dir, SourceDecoder decode)
    : files_(files), dir_(dir), decode_(decode), at_(files.files().begin()) {
  for (std::string& path : files.hinted_scripts(dir)) requestable_.insert(std::move(path));
}

std::optional<std::string> SourceReader::read(std::string_view path) {
  const fileset::FileMap& listed = files_.files();
  // Paths in order are found from the last one; any other from scratch.
  at_ = at_ != listed.end() && at_->first < path ? listed.lower_bound_from(at_, path) : listed.lower_bound(path);
  // An empty file reads nothing; one too large to read is passed over
  // rather than read and failed: looking for variables alone never makes a
  // result partial.
  if (at_ == listed.end() || at_->first != path || at_->second == 0 || at_->second > files_.read_cap()) {
    return std::nullopt;
  }
  // A file that is no script (`bin/www`, a `.vue` component) is requested
  // like any configuration; a script only when the caller's patterns name it.
  if (!is_supplied(files_, path) && !requestable_.contains(path) && fileset::is_script(path)) {
    missed_ = true;
    return std::nullopt;
  }
  if (!budget_.admit(at_->second)) return std::nullopt;
  return decode_(files_, path);
}

void SourceReader::finish(std::vector<model::Diagnostic>& diagnostics) const {
  if (budget_.cut_short()) diagnostics.push_back(budget_.diagnostic(dir_));
  if (!missed_) return;
  const std::string shown = dir_.empty() ? std::string(".") : dir_;
  diagnostics.push_back(diag::of("TS601", {shown}, shown));
}

void read_within_budget(const fileset::FileSet& files, std::string_view dir, const std::vector<std::string_view>& paths,
                        const std::function<void(const std::string&, const std::string&)>& visit,
                        std::vector<model::Diagnostic>& diagnostics, SourceDecoder decode) {
  SourceReader reader(files, dir, decode);
  for (std::string_view path : paths) {
    if (const auto text = reader.read(path)) visit(std::string(path), *text);
  }
  reader.finish(diagnostics);
}

bool is_variable_name(std::string_view name) { return !refusal_reason(name); }

}  // namespace tessan::ecosystems::env
