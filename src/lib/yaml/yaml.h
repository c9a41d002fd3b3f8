// A YAML reader over libyaml: the first document of a text as a tree of
// scalars, sequences and mappings. Anchors and aliases are resolved (an
// alias shares its anchor's node, so nothing is copied) and merge keys
// (`<<: *base`, `<<: [*a, *b]`) fold into their mapping as YAML 1.1 says:
// keys of the mapping itself win, then earlier merged mappings. What the
// tree would weigh with every alias expanded is bounded, so an alias bomb
// is refused rather than walked. Scalars keep their text; whether a plain
// scalar means null, a boolean or a number is the caller's question
// (`is_null`). Errors are values: the first problem, with its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessan::yaml {

/// The expanded weight (nodes counted once per path that reaches them) at
/// which a document is refused.
inline constexpr uint64_t kMaxExpandedNodes = 1000000;
/// Nesting deeper than this is refused.
inline constexpr size_t kMaxDepth = 256;

class Node;
using NodeRef = std::shared_ptr<const Node>;

class Node {
 public:
  enum class Kind : uint8_t { scalar, sequence, mapping };
  struct Pair {
    NodeRef key;
    NodeRef value;
  };

  Kind kind = Kind::scalar;
  std::string text;        ///< a scalar's value
  bool plain = false;      ///< a plain (unquoted, untagged) scalar
  std::vector<NodeRef> items;  ///< a sequence's items
  std::vector<Pair> pairs;     ///< a mapping's pairs in document order, merged ones after
  uint64_t weight = 1;     ///< nodes below and including this one, aliases expanded

  bool is_scalar() const { return kind == Kind::scalar; }
  bool is_sequence() const { return kind == Kind::sequence; }
  bool is_mapping() const { return kind == Kind::mapping; }
  /// A plain `~`, `null`, `Null`, `NULL` or empty scalar.
  bool is_null() const;
  /// The value of the first pair whose key is the scalar `key`, or null.
  const Node* get(std::string_view key) const;
};

struct ParseError {
  std::string message;
  size_t line = 0;  ///< 1-based; 0 when unknown
};

struct ParseResult {
  NodeRef root;  ///< null for an empty text
  std::optional<ParseError> error;
};

/// Reads the first document of `text`.
ParseResult parse(std::string_view text);

}  // namespace tessan::yaml
