/*
 * Maps a container path of an image's final stage back to the repository file or directory it came
 * from, by walking the stages' copies from newest to oldest. `file` and `directory` start `find`
 * at the last stage with a fresh budget. `find` walks that stage and then its `base` chain,
 * handing each copy to `find_in_copy`. That call either recurses into a `--from` stage with the
 * path rewritten to that stage's source, or resolves the source against the build context and
 * checks it in the file set. The first match wins, and the shared `budget` and a depth cap of 16
 * bound the recursion.
 */
#include "ecosystems/deploy/image_paths.h"

#include "ecosystems/deploy/paths.h"

namespace tessan::ecosystems::deploy {

namespace {

/// Copies looked at for one path at most: far more than any real image
/// holds along its stages.
constexpr size_t kMaxCopyVisits = 100000;

// Last path component: "a/b/c.py" gives "c.py", and a path without a slash is returned whole.
std::string_view base_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Joins container paths: ("/app", "x") gives "/app/x", ("/", "x") gives "/x", an empty `b` returns
// `a` unchanged and an empty `a` returns `b` alone.
std::string joined(std::string_view a, std::string_view b) {
  if (b.empty()) return std::string(a);
  if (a.empty() || a == "/") return std::string(a) + std::string(b);
  return std::string(a) + "/" + std::string(b);
}

}  // namespace

// A directory exists only lexically, when some listed file lies under `dir/`; the root "" is one
// whenever any file is listed. With files {"src/a.py"}, "src" finds "src/a.py" at the lower bound
// of "src/" and is true, while "sr" finds the same key, which does not start with "sr/", and is
// false.
bool ImagePaths::is_directory(std::string_view dir) const {
  if (dir.empty()) return !files_.files().empty();
  const std::string prefix = std::string(dir) + "/";
  const auto it = files_.files().lower_bound(prefix);
  return it != files_.files().end() && (*it).first.starts_with(prefix);
}

std::optional<std::string> ImagePaths::find(size_t stage, std::string_view path, bool want_directory, int depth,
                                            size_t& budget) const {
  // An out-of-range stage, or more than 16 nested `--from` hops, yields nothing.
  if (stage >= image_.stages.size() || depth > 16) return std::nullopt;
  // A later copy lays its files over an earlier one's, and a stage's own
  // over those of the stage it is built on. Each base comes before its
  // stage, so the walk ends.
  for (int at = static_cast<int>(stage); at >= 0; at = image_.stages[static_cast<size_t>(at)].base) {
    const auto& copies = image_.stages[static_cast<size_t>(at)].copies;
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) {
      // Once the budget is spent the lookup gives up, even where a copy not yet visited would have
      // matched.
      if (budget == 0) return std::nullopt;
      --budget;
      if (auto found = find_in_copy(*it, path, want_directory, depth, budget)) return found;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ImagePaths::find_in_copy(const ImageCopy& copy, std::string_view path,
                                                    bool want_directory, int depth, size_t& budget) const {
  // For `COPY --from=0 /build /app` and path "/app/x`, the rest is "x", so stage 0 is asked for
  // "/build/x"; a path outside the destination cannot come from this copy.
  if (copy.from_stage >= 0) {
    const auto rest = below(path, copy.destination);
    if (!rest) return std::nullopt;
    return find(static_cast<size_t>(copy.from_stage), joined(copy.source, *rest), want_directory, depth + 1, budget);
  }
  // A local source is resolved against the build context; one that climbs above the repository
  // root matches nothing.
  const std::optional<std::string> source = repository_path(context_, copy.source);
  if (!source) return std::nullopt;
  if (is_directory(*source)) {
    // A directory's contents land in the destination.
    const auto rest = below(path, copy.destination);
    if (!rest) return std::nullopt;
    std::optional<std::string> candidate = repository_path(*source, *rest);
    if (candidate && (want_directory ? is_directory(*candidate) : files_.contains(*candidate))) return candidate;
    return std::nullopt;
  }
  // A single file never answers a directory lookup. For `COPY requirements.txt /app/`, the target
  // is "/app/requirements.txt", and only that exact path matches.
  if (want_directory || !files_.contains(*source)) return std::nullopt;
  const std::string target =
      copy.destination_is_directory ? joined(copy.destination, base_name(*source)) : copy.destination;
  if (target == path) return source;
  return std::nullopt;
}

std::optional<std::string> ImagePaths::file(std::string_view path) const {
  size_t budget = kMaxCopyVisits;
  return find(image_.stages.size() - 1, path, false, 0, budget);
}

std::optional<std::string> ImagePaths::directory(std::string_view path) const {
  if (image_.stages.empty()) return std::nullopt;
  size_t budget = kMaxCopyVisits;
  return find(image_.stages.size() - 1, path, true, 0, budget);
}

}  // namespace tessan::ecosystems::deploy
