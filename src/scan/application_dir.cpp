/*
 * Turns the caller's requested application directory into a file-set path or a diagnostic. The
 * request is normalised, refused as TS501 when absolute, drive-prefixed or climbing out, joined
 * under the scan origin, and refused as TS500 when no listed file lies below it.
 */
#include "scan/application_dir.h"

#include <vector>

#include "diag/diagnostics.h"

namespace tessan::scan {

namespace {

// `\` read as `/`, empty and `.` components dropped, `..` removing the
// previous component; ".." when a `..` had nothing left to remove.
std::string normalise(std::string_view requested) {
  // Example: "a\b/./../c/" keeps a, then b, drops b at "..", then keeps c, giving "a/c";
  // "a/../../x" gives "..".
  std::vector<std::string_view> kept;
  bool escaped = false;
  size_t start = 0;
  const std::string slashed = [&] {
    std::string s(requested);
    for (char& c : s) {
      if (c == '\\') c = '/';
    }
    return s;
  }();
  const std::string_view view = slashed;
  while (start <= view.size()) {
    size_t end = view.find('/', start);
    if (end == std::string_view::npos) end = view.size();
    const std::string_view part = view.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (kept.empty()) {
        escaped = true;
      } else {
        kept.pop_back();
      }
      continue;
    }
    kept.push_back(part);
  }
  if (escaped) return "..";
  if (kept.empty()) return ".";
  std::string out;
  for (std::string_view part : kept) {
    if (!out.empty()) out += '/';
    out += part;
  }
  return out;
}

// An absolute path, a drive prefix such as C:/, or a way out through `..`.
bool escapes(std::string_view requested, std::string_view normalised) {
  if (!requested.empty()) {
    std::string slashed(requested);
    for (char& c : slashed) {
      if (c == '\\') c = '/';
    }
    if (slashed.starts_with('/')) return true;
    // A colon then a slash after the first character marks a drive such as C:/, which normalise
    // alone would keep as an ordinary component.
    if (slashed.size() >= 3 && slashed[1] == ':' && slashed[2] == '/') return true;
  }
  return normalised.starts_with("..");
}

// A directory exists when some listed file lies below it.
bool holds_files(const fileset::FileSet& files, const std::string& dir) {
  if (dir.empty()) return !files.files().empty();
  const std::string prefix = dir + "/";
  // Keys are ordered, so every path under dir/ follows the first key not below the prefix; for dir
  // "app", "apple.py" can sort there but fails starts_with.
  const auto it = files.files().lower_bound(prefix);
  return it != files.files().end() && it->first.starts_with(prefix);
}

}  // namespace

ApplicationDirOutcome resolve_application_dir(std::string_view requested, std::string_view scan_origin,
                                              const fileset::FileSet& files) {
  const std::string normalised = normalise(requested);
  if (escapes(requested, normalised)) return {std::nullopt, diag::of("TS501", {requested})};
  // An origin of "." becomes empty so paths join without "./"; origin "svc" and request "api/"
  // give "svc/api", and an empty target means the effective root.
  const std::string origin = scan_origin == "." ? std::string() : std::string(scan_origin);
  std::string target;
  if (normalised == ".") {
    target = origin;
  } else if (origin.empty()) {
    target = normalised;
  } else {
    target = origin + "/" + normalised;
  }
  if (!holds_files(files, target)) return {std::nullopt, diag::of("TS500", {requested})};
  return {std::move(target), std::nullopt};
}

}  // namespace tessan::scan
