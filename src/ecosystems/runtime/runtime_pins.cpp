#include "ecosystems/runtime/runtime_pins.h"

#include <algorithm>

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
  buffer.resize(ancestor.size());
  if (!ancestor.empty()) buffer += '/';
  buffer += name;
}

}  // namespace

std::vector<std::string_view> ancestors_inclusive(std::string_view dir) {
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

std::vector<RuntimePin> nearest_plain_file(const fileset::FileSet& files, std::string_view dir,
                                           std::string_view name) {
  const std::vector<std::string_view> ancestors = ancestors_inclusive(dir);
  std::string candidate(ancestors.front());
  for (std::string_view ancestor : ancestors) {
    candidate_in(candidate, ancestor, name);
    if (!files.contains(candidate)) continue;
    std::vector<RuntimePin> pins;
    if (const auto text = files.read_str(candidate)) {
      for (std::string& value : version_values(*text)) pins.push_back(RuntimePin{candidate, std::move(value)});
    }
    return pins;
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
    const auto text = files.read_str(candidate);
    if (!text) return {};
    // asdf, like the plain pin files, accepts a leading byte-order mark.
    for (std::string_view line : lines_of(text::without_bom(*text))) {
      const std::vector<std::string_view> words = words_of(before_comment(line));
      if (words.empty() || std::find(tools.begin(), tools.end(), words.front()) == tools.end()) continue;
      std::vector<RuntimePin> pins;
      for (size_t i = 1; i < words.size(); ++i) pins.push_back(RuntimePin{candidate, std::string(words[i])});
      return pins;
    }
  }
  return {};
}

std::vector<RuntimePin> sort_pins(std::vector<RuntimePin> pins) {
  std::stable_sort(pins.begin(), pins.end(), [](const RuntimePin& a, const RuntimePin& b) {
    if (a.source != b.source) return a.source < b.source;
    return a.value < b.value;
  });
  auto same = [](const RuntimePin& a, const RuntimePin& b) { return a.source == b.source && a.value == b.value; };
  pins.erase(std::unique(pins.begin(), pins.end(), same), pins.end());
  return pins;
}

std::vector<RuntimePin> python_version_pins(const fileset::FileSet& files, std::string_view dir) {
  std::vector<RuntimePin> pins = nearest_plain_file(files, dir, ".python-version");
  for (RuntimePin& pin : nearest_tool_versions(files, dir, {"python"})) pins.push_back(std::move(pin));
  return sort_pins(std::move(pins));
}

std::vector<RuntimePin> node_version_pins(const fileset::FileSet& files, std::string_view dir) {
  std::vector<RuntimePin> pins = nearest_plain_file(files, dir, ".node-version");
  for (RuntimePin& pin : nearest_plain_file(files, dir, ".nvmrc")) pins.push_back(std::move(pin));
  for (RuntimePin& pin : nearest_tool_versions(files, dir, {"node", "nodejs"})) pins.push_back(std::move(pin));
  return sort_pins(std::move(pins));
}

}  // namespace tessan::ecosystems::runtime
