/*
 * Finds the Python and Node version pins that apply to a directory by walking from it up to the
 * root and reading the nearest pin file of each kind: `.python-version`, `.node-version`,
 * `.nvmrc`, and the first matching line of `.tool-versions`. The free functions repeat that walk
 * on every call. PinIndex instead records once which directories hold pin files, passes the
 * nearest file of each name down from parent to child, and caches each file's text and parsed
 * pins. Both routes end in sort_pins, so the same files always give the same ordered list without
 * duplicates.
 */
#include "ecosystems/runtime/runtime_pins.h"

#include <algorithm>
#include <optional>

#include "fileset/paths.h"
#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::ecosystems::runtime {

namespace {

// The lines of `text`, each without its "\n" or "\r\n"; a final line
// without a line end is included, an empty tail after the last "\n" is not.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // `next != end` holds only when a '\n' was found, so a '\r' is dropped only before a '\n'; a
    // last line with no '\n' keeps a trailing '\r'.
    if (next != end && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = next;
  }
  return lines;
}

std::string_view before_comment(std::string_view line) {
  const size_t hash = line.find('#');
  return hash == std::string_view::npos ? line : line.substr(0, hash);
}

// Words separated by Unicode White_Space.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    // `here` keeps the offset where this character starts, because decoding moves `pos` past it; a
    // word therefore ends at the start of the first white-space character.
    const size_t here = pos;
    const bool space = unicode::is_white_space(text::decode_at(text, pos));
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, here - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = here;
    }
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

// `ancestor`/`name` into a buffer that starts as the nearest directory and is
// reused up the tree: each ancestor is a prefix of the one before, so only
// the tail is rewritten and no prefix is copied again.
void candidate_in(std::string& buffer, std::string_view ancestor, std::string_view name) {
  // This works only because `buffer` already begins with the current ancestor. For dir "a/b" it
  // becomes "a/b/.nvmrc", then resize(1) gives "a/.nvmrc", then resize(0) gives ".nvmrc", the
  // root's file with no leading slash.
  buffer.resize(ancestor.size());
  if (!ancestor.empty()) buffer += '/';
  buffer += name;
}

}  // namespace

std::vector<std::string_view> ancestors_inclusive(std::string_view dir) {
  // The root is always the last entry: "a/b" gives "a/b", "a", "". Both "" and "." give the single
  // entry "", because the final push is skipped when dir is already the root.
  if (dir == ".") dir = "";
  std::vector<std::string_view> out{dir};
  std::string_view current = dir;
  for (size_t slash = current.rfind('/'); slash != std::string_view::npos; slash = current.rfind('/')) {
    current = current.substr(0, slash);
    out.emplace_back(current);
  }
  if (!dir.empty()) out.emplace_back();
  return out;
}

std::vector<std::string> version_values(std::string_view text) {
  std::vector<std::string> values;
  // pyenv and nvm accept a leading UTF-8 byte-order mark, as Windows editors
  // write one.
  for (std::string_view line : lines_of(text::without_bom(text))) {
    for (std::string_view word : words_of(before_comment(line))) values.emplace_back(word);
  }
  return values;
}

namespace {

// The pin file names, in `PinIndex::Name` order.
constexpr std::string_view kPinNames[] = {".python-version", ".node-version", ".nvmrc", ".tool-versions"};
// The `.tool-versions` tool names of each runtime, in `PinIndex::Tools` order.
const std::vector<std::string_view> kToolNames[] = {{"python"}, {"node", "nodejs"}};

// A lasting empty list, so the methods that return references have something valid to return when
// there are no pins.
const std::vector<RuntimePin> kNoPins;

std::vector<RuntimePin> plain_file_pins(std::string_view source, const std::optional<std::string>& text) {
  std::vector<RuntimePin> pins;
  // An unreadable file gives no pins; otherwise each word becomes its own pin, so a file holding
  // "3.11 3.12" yields two.
  if (!text) return pins;
  for (std::string& value : version_values(*text)) pins.push_back(RuntimePin{std::string(source), std::move(value)});
  return pins;
}

/// The pins of the first line of a `.tool-versions` that names one of
/// `tools`; nothing when no line does, so that the search goes on above. An
/// unreadable file ends the search with no pins.
std::optional<std::vector<RuntimePin>> tool_line_pins(std::string_view source, const std::optional<std::string>& text,
                                                      const std::vector<std::string_view>& tools) {
  if (!text) return std::vector<RuntimePin>{};
  // asdf, like the plain pin files, accepts a leading byte-order mark.
  for (std::string_view line : lines_of(text::without_bom(*text))) {
    const std::vector<std::string_view> words = words_of(before_comment(line));
    if (words.empty() || std::find(tools.begin(), tools.end(), words.front()) == tools.end()) continue;
    std::vector<RuntimePin> pins;
    // The words after the tool name are the versions. A line that names the tool but gives no
    // version still returns an empty list, and that ends the search.
    for (size_t i = 1; i < words.size(); ++i) pins.push_back(RuntimePin{std::string(source), std::string(words[i])});
    return pins;
  }
  return std::nullopt;
}

void append(std::vector<RuntimePin>& pins, const std::vector<RuntimePin>& more) {
  pins.insert(pins.end(), more.begin(), more.end());
}

}  // namespace

std::vector<RuntimePin> nearest_plain_file(const fileset::FileSet& files, std::string_view dir,
                                           std::string_view name) {
  const std::vector<std::string_view> ancestors = ancestors_inclusive(dir);
  std::string candidate(ancestors.front());
  for (std::string_view ancestor : ancestors) {
    candidate_in(candidate, ancestor, name);
    if (files.contains(candidate)) return plain_file_pins(candidate, files.read_str(candidate));
  }
  return {};
}

std::vector<RuntimePin> nearest_tool_versions(const fileset::FileSet& files, std::string_view dir,
                                              const std::vector<std::string_view>& tools) {
  const std::vector<std::string_view> ancestors = ancestors_inclusive(dir);
  std::string candidate(ancestors.front());
  for (std::string_view ancestor : ancestors) {
    candidate_in(candidate, ancestor, ".tool-versions");
    if (!files.contains(candidate)) continue;
    // Only a disengaged result lets the loop climb further; the pins that come back carry the
    // candidate path as their source.
    if (auto pins = tool_line_pins(candidate, files.read_str(candidate), tools)) return std::move(*pins);
  }
  return {};
}

std::vector<RuntimePin> sort_pins(std::vector<RuntimePin> pins) {
  // Sorting by the full (source, value) key puts equal pairs next to each other, which std::unique
  // needs. For example [(b,1),(a,2),(b,1)] sorts to [(a,2),(b,1),(b,1)], and two pairs remain.
  std::stable_sort(pins.begin(), pins.end(), [](const RuntimePin& a, const RuntimePin& b) {
    if (a.source != b.source) return a.source < b.source;
    return a.value < b.value;
  });
  auto same = [](const RuntimePin& a, const RuntimePin& b) { return a.source == b.source && a.value == b.value; };
  pins.erase(std::unique(pins.begin(), pins.end(), same), pins.end());
  return pins;
}

std::vector<RuntimePin> python_version_pins(const fileset::FileSet& files, std::string_view dir) {
  std::vector<RuntimePin> pins = nearest_plain_file(files, dir, kPinNames[PinIndex::python_version]);
  append(pins, nearest_tool_versions(files, dir, kToolNames[PinIndex::python_tools]));
  return sort_pins(std::move(pins));
}

std::vector<RuntimePin> node_version_pins(const fileset::FileSet& files, std::string_view dir) {
  std::vector<RuntimePin> pins = nearest_plain_file(files, dir, kPinNames[PinIndex::node_version]);
  append(pins, nearest_plain_file(files, dir, kPinNames[PinIndex::nvmrc]));
  append(pins, nearest_tool_versions(files, dir, kToolNames[PinIndex::node_tools]));
  return sort_pins(std::move(pins));
}

PinIndex::PinIndex(const fileset::FileSet& files) : files_(files) {
  for (const auto& [path, size] : files.files()) {
    const auto [dir, name] = fileset::split_dir_name(path);
    if (name.empty() || name.front() != '.') continue;
    for (size_t i = 0; i < kNames; ++i) {
      if (name == kPinNames[i]) {
        // Records, for each directory that holds any pin file, the path of each pin name it holds
        // directly; the names it lacks stay empty.
        own_[dir][i] = path;
        break;
      }
    }
  }
  // Filled only after own_ is complete; the pointers go to the values of own_'s nodes, which
  // std::map keeps at fixed addresses.
  for (const auto& [dir, own] : own_) own_by_hash_.insert(dir, &own);
}

const PinIndex::Nearest& PinIndex::nearest(std::string_view dir) {
  if (dir == ".") dir = "";
  // The callback acts only for directories that hold pin files themselves. For each name such a
  // directory holds, it overwrites that entry of `nearest`; every other entry keeps the value it
  // arrived with.
  return nearest_.get(dir, [this](std::string_view d, uint64_t hash, Nearest& nearest) {
    const Nearest* const* own = own_by_hash_.find(d, hash);
    if (!own) return;
    for (size_t i = 0; i < kNames; ++i) {
      if (!(**own)[i].empty()) nearest[i] = (**own)[i];
    }
  });
}

const std::optional<std::string>& PinIndex::text_of(std::string_view path) {
  // try_emplace inserts an empty optional once per path, so each file is read at most once, and a
  // failed read (nullopt) is cached too.
  auto [slot, added] = texts_.try_emplace(path);
  if (added) slot->second = files_.read_str(path);
  return slot->second;
}

const std::vector<RuntimePin>& PinIndex::plain_pins(std::string_view path) {
  if (path.empty()) return kNoPins;
  auto found = plain_.find(path);
  if (found == plain_.end()) found = plain_.emplace(path, plain_file_pins(path, text_of(path))).first;
  return found->second;
}

const std::vector<RuntimePin>& PinIndex::tool_pins(Tools tools, std::string_view path) {
  std::unordered_map<std::string_view, std::vector<RuntimePin>>& settled = tools_[tools];
  // Go up from file to file until one names the tools or is already
  // settled; every file passed on the way takes the same answer.
  std::vector<std::string_view> passed;
  const std::vector<RuntimePin>* answer = &kNoPins;
  for (std::string_view file = path; !file.empty();) {
    if (auto known = settled.find(file); known != settled.end()) {
      answer = &known->second;
      break;
    }
    // An engaged result means this file decides: either its line's versions, or an empty list when
    // the file is unreadable.
    if (auto pins = tool_line_pins(file, text_of(file), kToolNames[tools])) {
      answer = &settled.emplace(file, std::move(*pins)).first->second;
      break;
    }
    passed.push_back(file);
    const std::string_view dir = fileset::split_dir_name(file).dir;
    // For "a/b/.tool-versions" the dir is "a/b", so the next file is the nearest one at or above
    // "a". A file at the root has dir "" and ends the climb.
    file = dir.empty() ? std::string_view() : nearest(fileset::split_dir_name(dir).dir)[tool_versions];
  }
  // Each file climbed past gets a copy of the answer, so a later call that starts at any of them
  // stops at once. `answer` still points at a live element, because insertions into an
  // unordered_map keep references to its elements valid.
  for (std::string_view file : passed) settled.emplace(file, *answer);
  return passed.empty() ? *answer : settled.find(path)->second;
}

std::vector<RuntimePin> PinIndex::python_version_pins(std::string_view dir) {
  // Copied out of the cache, because tool_pins calls nearest again and may add entries to that
  // cache.
  const Nearest found = nearest(dir);
  std::vector<RuntimePin> pins = plain_pins(found[python_version]);
  if (!found[tool_versions].empty()) append(pins, tool_pins(python_tools, found[tool_versions]));
  return sort_pins(std::move(pins));
}

std::vector<RuntimePin> PinIndex::node_version_pins(std::string_view dir) {
  const Nearest found = nearest(dir);
  std::vector<RuntimePin> pins = plain_pins(found[node_version]);
  append(pins, plain_pins(found[nvmrc]));
  if (!found[tool_versions].empty()) append(pins, tool_pins(node_tools, found[tool_versions]));
  return sort_pins(std::move(pins));
}

}  // namespace tessan::ecosystems::runtime
