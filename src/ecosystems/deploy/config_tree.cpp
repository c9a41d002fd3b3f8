/*
 * Reads TOML or JSON platform configuration into one tree type, so both formats can be queried by
 * a path of keys. Each parser returns either the root tree or an error text, and a JSON root must
 * be an object. JSON values are mapped onto the tree's kinds by a recursive walk that counts
 * depth. `string_at` builds on `node_at`, which walks the keys from the root.
 */
#include "ecosystems/deploy/config_tree.h"

#include "lib/json/json.h"

namespace tessan::ecosystems::deploy {

namespace {

Tree from_json(const json::Value& value, size_t depth) {
  Tree out;
  // A value nested deeper than `json::kMaxDepth` becomes a default `Tree` instead of being walked
  // further.
  if (depth > json::kMaxDepth) return out;
  switch (value.kind()) {
    case json::Value::Kind::string:
      out.type = Tree::Type::string;
      out.text = value.text();
      break;
    case json::Value::Kind::number:
      // Every JSON number, whole or not, becomes floating and keeps its JSON text. `3` and `3.5`
      // are both stored as text.
      out.type = Tree::Type::floating;
      out.text = value.text();
      break;
    case json::Value::Kind::boolean:
      out.type = Tree::Type::boolean;
      out.boolean = value.as_bool();
      break;
    case json::Value::Kind::array:
      out.type = Tree::Type::array;
      for (const auto& item : value.items()) out.array.push_back(from_json(item, depth + 1));
      break;
    case json::Value::Kind::object:
      out.type = Tree::Type::table;
      for (const auto& member : value.members()) out.table.emplace(member.key, from_json(member.value, depth + 1));
      break;
    case json::Value::Kind::null:
      out.type = Tree::Type::date_time;  // stands for nothing any reader asks for
      break;
  }
  return out;
}

}  // namespace

std::variant<Tree, std::string> parse_toml_tree(std::string_view text) { return python::manifest::parse_toml(text); }

std::variant<Tree, std::string> parse_json_tree(std::string_view text) {
  const json::ParseResult parsed = json::parse(text);
  if (parsed.error) return parsed.error->describe();
  if (!parsed.value.is_object()) return std::string("the document is not an object");
  return from_json(parsed.value, 0);
}

// An empty key list returns the tree itself. Otherwise each key descends one level, and the first
// key not found ends the walk with null.
const Tree* node_at(const Tree& tree, std::initializer_list<std::string_view> keys) {
  const Tree* node = &tree;
  for (std::string_view key : keys) {
    node = node->find(key);
    if (!node) return nullptr;
  }
  return node;
}

std::optional<std::string> string_at(const Tree& tree, std::initializer_list<std::string_view> keys) {
  const Tree* node = node_at(tree, keys);
  // A node that exists but is not a string, such as a number or a table, gives nothing here.
  if (!node || !node->is_string()) return std::nullopt;
  return node->text;
}

}  // namespace tessan::ecosystems::deploy
