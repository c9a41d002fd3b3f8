// A minimal non-validating XML reader for the small manifests build tools
// write (pom.xml, *.csproj). It builds a tree of elements and nothing else:
// no namespaces are resolved, no document type is read, and no entity is
// expanded at all, internal or external. The five predefined references and
// character references are decoded, since neither can grow the text; any
// other named reference is an error, so an entity bomb is refused outright.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessan::xml {

struct Element {
  /// The name as written, prefix included.
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  /// Every piece of character data directly inside, joined in order.
  std::string text;
  std::vector<Element> children;

  /// The name without its namespace prefix.
  std::string_view local_name() const;
  /// The first child of that local name, or null.
  const Element* child(std::string_view local) const;
};

struct Error {
  std::string message;
  size_t offset = 0;  ///< byte offset into the text where reading stopped
};

struct Document {
  std::optional<Element> root;
  std::optional<Error> error;
};

/// Deepest element nesting read; deeper documents are refused.
inline constexpr size_t kMaxDepth = 256;

/// Reads `text`, which must be UTF-8 (a leading byte-order mark is skipped).
/// Never throws on any input; the work is linear in the text.
Document parse(std::string_view text);

}  // namespace tessan::xml
