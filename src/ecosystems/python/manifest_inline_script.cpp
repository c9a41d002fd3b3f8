// PEP 723 inline script metadata: the TOML of a "# /// script" comment
// block.
#include "ecosystems/python/manifest.h"
#include "ecosystems/python/manifest_other.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::python::manifest {

namespace {

// The TOML text of the first script block, or nothing when there is no block
// or one of its lines is not a comment. A block left open runs to the end.
std::optional<std::string> script_block(std::string_view text) {
  bool inside = false;
  std::string block;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view trimmed = text::trim_white_space(line);
    if (!inside) {
      inside = trimmed == "# /// script";
      continue;
    }
    if (trimmed == "# ///") return block;
    std::string_view content = text::trim_white_space_start(line);
    if (content.empty() || content.front() != '#') return std::nullopt;
    content.remove_prefix(1);
    if (!content.empty() && content.front() == ' ') content.remove_prefix(1);
    block += content;
    block += '\n';
  }
  if (!inside) return std::nullopt;
  return block;
}

}  // namespace

InlineScript inline_script_deps(std::string_view text, std::string_view path) {
  InlineScript out;
  const auto block = script_block(text);
  if (!block) return out;
  const auto parsed = parse_toml(*block);
  const TomlValue* root = std::get_if<TomlValue>(&parsed);
  if (root == nullptr) return out;
  if (const TomlValue* deps = root->find("dependencies"); deps != nullptr && deps->is_array()) {
    for (const TomlValue& item : deps->array) {
      if (!item.is_string()) continue;
      if (auto dep = declared(item.text, "project", path)) out.deps.push_back(std::move(*dep));
    }
  }
  if (const TomlValue* requires_python = root->find("requires-python");
      requires_python != nullptr && requires_python->is_string()) {
    out.requires_python = requires_python->text;
  }
  return out;
}

}  // namespace tessan::ecosystems::python::manifest
