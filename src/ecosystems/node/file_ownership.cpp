#include "ecosystems/node/file_ownership.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "fileset/directory_table.h"

namespace tessan::ecosystems::node {
namespace {

std::string_view parent_of(std::string_view path) {
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

/// The nearest project directory at or above each directory asked about.
/// Directories come in path order, so the next one keeps the components it
/// shares with the last and looks up only those it adds: a deep chain
/// costs each directory one lookup, not one per ancestor.
class Owners {
 public:
  explicit Owners(const boundary::ProjectDirectorySet& projects) {
    for (const std::string& dir : projects) projects_.insert(dir, dir);
  }

  std::optional<std::string_view> of(std::string_view dir) {
    if (levels_.empty()) levels_.push_back({0, fileset::kPathHashSeed, projects_.find({}, fileset::kPathHashSeed)});
    const size_t common =
        static_cast<size_t>(std::mismatch(dir.begin(), dir.end(), last_.begin(), last_.end()).first - dir.begin());
    // A level survives when its directory is a whole-component prefix of
    // `dir`; the root always does.
    while (levels_.size() > 1) {
      const size_t end = levels_.back().end;
      if (end <= common && (end == dir.size() || dir[end] == '/')) break;
      levels_.pop_back();
    }
    last_ = dir;
    for (size_t start = levels_.back().end; start < dir.size();) {
      const bool from_root = start == 0;
      if (!from_root) ++start;  // past the `/`
      const size_t slash = dir.find('/', start);
      const size_t end = slash == std::string_view::npos ? dir.size() : slash;
      const uint64_t hash = fileset::child_hash(levels_.back().hash, from_root, dir.substr(start, end - start));
      const std::string_view* own = projects_.find(dir.substr(0, end), hash);
      levels_.push_back({end, hash, own ? own : levels_.back().owner});
      start = end;
    }
    if (!levels_.back().owner) return std::nullopt;
    return *levels_.back().owner;
  }

 private:
  struct Level {
    size_t end;  ///< the directory is the last one asked about up to here
    uint64_t hash;  ///< of the directory's path
    const std::string_view* owner;  ///< in `projects_`; null for none
  };

  fileset::DirectoryTable<std::string_view> projects_;  // views of the project set's keys
  std::string_view last_;  ///< views a key of the file map, stable while it lives
  std::vector<Level> levels_;
};

/// The paths below `dir` ("" for the root) run from "dir/" up to, and not
/// including, "dir0": '0' follows '/' in byte order.
std::string tree_start(std::string_view dir) { return dir.empty() ? std::string() : std::string(dir) + '/'; }
std::string tree_end(std::string_view dir) { return std::string(dir) + static_cast<char>('/' + 1); }

OwnedFiles own(const fileset::FileSet& files, const boundary::ProjectDirectorySet& projects,
               const std::vector<std::string>* wanted) {
  OwnedFiles owned;
  if (projects.empty() || (wanted && wanted->empty())) return owned;
  auto is_wanted = [&](std::string_view dir) {
    return !wanted || std::binary_search(wanted->begin(), wanted->end(), dir, std::less<>());
  };
  // Whether any wanted directory lies strictly below `dir`.
  auto holds_wanted = [&](std::string_view dir) {
    if (dir.empty()) return true;  // the root holds every other directory
    const std::string start = tree_start(dir);
    auto it = std::lower_bound(wanted->begin(), wanted->end(), start);
    return it != wanted->end() && it->starts_with(start);
  };
  const fileset::FileMap& map = files.files();
  Owners owners(projects);
  // Paths come in order, so the files of one directory are neighbours and
  // share one lookup.
  std::string_view last_dir;
  std::optional<std::string_view> last_owner_dir;
  std::vector<std::string_view>* last_owner = nullptr;
  bool have_last = false;
  for (auto it = map.begin(); it != map.end();) {
    std::string_view path = it->first;
    std::string_view dir = parent_of(path);
    if (!have_last || dir != last_dir) {
      const std::optional<std::string_view> owner_dir = owners.of(dir);
      // Owners are views of the project set's keys: neighbouring
      // directories of one project share the answer already found.
      const bool same_owner = have_last && owner_dir.has_value() == last_owner_dir.has_value() &&
                              (!owner_dir || owner_dir->data() == last_owner_dir->data());
      if (!same_owner) {
        last_owner_dir = owner_dir;
        last_owner = owner_dir && is_wanted(*owner_dir) ? &owned[std::string(*owner_dir)] : nullptr;
      }
      last_dir = dir;
      have_last = true;
    }
    if (last_owner) {
      last_owner->push_back(path);
    } else if (last_owner_dir && !holds_wanted(*last_owner_dir)) {
      // Everything further in this project's tree belongs to it or to a
      // project nested in it, none of them wanted.
      it = map.lower_bound_from(it, tree_end(*last_owner_dir));
      continue;
    }
    ++it;
  }
  return owned;
}

}  // namespace

OwnedFiles own_files_by_project(const fileset::FileSet& files, const boundary::ProjectDirectorySet& projects) {
  return own(files, projects, nullptr);
}

OwnedFiles own_files_by_project(const fileset::FileSet& files, const boundary::ProjectDirectorySet& projects,
                                const std::vector<std::string>& wanted) {
  return own(files, projects, &wanted);
}

}  // namespace tessan::ecosystems::node
