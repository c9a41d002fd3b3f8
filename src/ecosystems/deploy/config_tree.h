// Platform configurations in TOML or JSON read as one kind of tree, so
// that each format's reader asks the same questions of either.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ecosystems/python/toml_value.h"

namespace tessan::ecosystems::deploy {

using Tree = python::manifest::TomlValue;

/// The document's root, or the first error as one text. A JSON document
/// whose root is not an object is an error.
std::variant<Tree, std::string> parse_toml_tree(std::string_view text);
std::variant<Tree, std::string> parse_json_tree(std::string_view text);

/// The string at `keys` below `tree`, when there is one.
std::optional<std::string> string_at(const Tree& tree, std::initializer_list<std::string_view> keys);
/// The node at `keys`, or null.
const Tree* node_at(const Tree& tree, std::initializer_list<std::string_view> keys);

}  // namespace tessan::ecosystems::deploy
