// package.json reading. Every field is read on its own: a wrongly typed one
// is reported and left empty, and the others are read all the same.
#include "ecosystems/node/manifest.h"

#include <algorithm>

#include "lib/text/utf8.h"

namespace tessan::ecosystems::node {
namespace {

std::string quoted(std::string_view name) { return "`" + std::string(name) + "`"; }

void add_error(std::vector<RawNodeParseError>& errors, std::string_view path, std::string message) {
  errors.push_back(raw_error(path, message));
}

// The items of a `workspaces` array: trimmed, non-empty strings, sorted and
// unique; every other item is reported by its index.
std::vector<std::string> workspace_patterns(const json::Value& array, std::string_view path,
                                            std::vector<RawNodeParseError>& errors) {
  std::vector<std::string> patterns;
  const std::vector<json::Value>& items = array.items();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string index = std::to_string(i);
    if (!items[i].is_string()) {
      add_error(errors, path, "`workspaces` pattern at index " + index + " must be a string");
      continue;
    }
    const std::string_view pattern = text::trim_white_space(items[i].text());
    if (pattern.empty()) {
      add_error(errors, path, "`workspaces` pattern at index " + index + " is empty");
      continue;
    }
    patterns.emplace_back(pattern);
  }
  std::sort(patterns.begin(), patterns.end());
  patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
  return patterns;
}

// `workspaces` is either the array of patterns or an object whose `packages`
// member is that array.
void read_workspaces(const json::Value& root, std::string_view path, PackageManifest& manifest,
                     std::vector<RawNodeParseError>& errors) {
  const json::Value* value = root.find("workspaces");
  if (value == nullptr) return;
  manifest.declares_workspaces = true;
  if (value->is_array()) {
    manifest.workspaces = workspace_patterns(*value, path, errors);
  } else if (value->is_object()) {
    const json::Value* packages = value->find("packages");
    if (packages == nullptr) {
      add_error(errors, path, "`workspaces` object must contain a `packages` array");
    } else if (!packages->is_array()) {
      add_error(errors, path, "`workspaces.packages` must be an array");
    } else {
      manifest.workspaces = workspace_patterns(*packages, path, errors);
    }
  } else {
    add_error(errors, path, "`workspaces` must be an array or an object with `packages`");
  }
}

// The fields that tell a published library or a command-line tool from an
// application. They only refine the signals, so a value of an unexpected
// type is taken as absent without a report (npm itself reads `private` as a
// boolean and the others by presence).
void read_publication(const json::Value& root, PackageManifest& manifest) {
  const json::Value* is_private = root.find("private");
  manifest.is_private = is_private != nullptr && is_private->is_bool() && is_private->as_bool();
  for (std::string_view key : {"exports", "main", "module"}) {
    const json::Value* value = root.find(key);
    if (value != nullptr && !value->is_null()) manifest.declares_entry = true;
  }
  const json::Value* exports = root.find("exports");
  manifest.declares_exports = exports != nullptr && !exports->is_null();
  const json::Value* main = root.find("main");
  if (main != nullptr && main->is_string()) manifest.main = main->text();
  // npm installs no command from a `bin` of any other type.
  const json::Value* bin = root.find("bin");
  manifest.declares_bin = bin != nullptr && (bin->is_string() || bin->is_object());
  const json::Value* peers = root.find("peerDependencies");
  if (peers != nullptr && peers->is_object()) {
    manifest.peer_names.reserve(peers->members().size());
    for (const json::Value::Member& member : peers->members()) {
      std::string& name = manifest.peer_names.emplace_back(member.key);
      for (char& c : name) c = text::ascii_lower(c);
    }
    std::sort(manifest.peer_names.begin(), manifest.peer_names.end());
  }
}

}  // namespace

RawNodeParseError raw_error(std::string_view path, std::string_view message) {
  return RawNodeParseError{std::string(path), std::string(message)};
}

std::optional<std::string> optional_string(const json::Value& object, std::string_view key,
                                           std::string_view path, std::vector<RawNodeParseError>& errors) {
  const json::Value* value = object.find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) {
    add_error(errors, path, quoted(key) + " must be a string");
    return std::nullopt;
  }
  return value->text();
}

StringMap string_map(const json::Value& object, std::string_view key, std::string_view path,
                     std::vector<RawNodeParseError>& errors) {
  StringMap map;
  const json::Value* value = object.find(key);
  if (value == nullptr) return map;
  if (!value->is_object()) {
    add_error(errors, path, quoted(key) + " must be an object");
    return map;
  }
  // Members come sorted by key, so the reports follow key order too.
  for (const json::Value::Member& member : value->members()) {
    if (member.value.is_string()) {
      map.emplace(member.key, member.value.text());
    } else {
      add_error(errors, path, "`" + std::string(key) + "." + member.key + "` must be a string");
    }
  }
  return map;
}

PackageManifest parse_package_json(std::string_view path, std::string_view text,
                                   std::vector<RawNodeParseError>& errors) {
  PackageManifest manifest;
  const json::ParseResult document = json::parse(without_byte_order_mark(text));
  if (!document.ok()) {
    add_error(errors, path, "invalid JSON: " + document.error->describe());
    return manifest;
  }
  const json::Value& root = document.value;
  if (!root.is_object()) {
    add_error(errors, path, "package.json root must be an object");
    return manifest;
  }
  manifest.name = optional_string(root, "name", path, errors);
  manifest.package_manager = optional_string(root, "packageManager", path, errors);
  StringMap engines = string_map(root, "engines", path, errors);
  if (auto node = engines.find("node"); node != engines.end()) {
    manifest.requires_node = std::move(node->second);
  }
  manifest.dependencies = string_map(root, "dependencies", path, errors);
  manifest.dev_dependencies = string_map(root, "devDependencies", path, errors);
  manifest.optional_dependencies = string_map(root, "optionalDependencies", path, errors);
  manifest.scripts = string_map(root, "scripts", path, errors);
  read_workspaces(root, path, manifest, errors);
  read_publication(root, manifest);
  manifest.parsed = true;
  return manifest;
}

std::string_view without_byte_order_mark(std::string_view text) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

}  // namespace tessan::ecosystems::node
