/*
 * Turns libyaml's event stream into a tree of shared Node values, one event at a time. Builder
 * keeps a stack of open collections. A scalar or alias is attached to the innermost collection at
 * once, while a sequence or mapping reaches its parent only when its end event closes it, after
 * its merge keys are flattened and its weight is totalled. Anchors are registered only on attach,
 * so an alias can name only a finished node. Reading stops at the first error or at the end of the
 * first document.
 */
#include "lib/yaml/yaml.h"

#include <yaml.h>

#include <algorithm>
#include <map>

namespace tessan::yaml {

namespace {

/// Weights never pass the limit by more than one, so sums cannot overflow.
uint64_t saturating_add(uint64_t a, uint64_t b) { return std::min(a + b, kMaxExpandedNodes + 1); }

// One collection still being read: its node, the anchor it will be registered under once closed,
// and, for a mapping, a key read but not yet given its value.
struct Open {
  std::shared_ptr<Node> node;
  std::string anchor;
  NodeRef pending_key;  ///< a mapping's key waiting for its value
};

// Only a plain `<<` is a merge key; a quoted or tagged `<<` is an ordinary key.
bool is_merge_key(const Node& key) { return key.is_scalar() && key.plain && key.text == "<<"; }

/// Folds merge keys into the mapping and keeps, for every scalar key, the
/// value that PyYAML's `safe_load` keeps: the mapping's own last one, else
/// that of the earliest merged mapping.
std::optional<std::string> flatten(Node& mapping) {
  std::vector<Node::Pair> merged;  // in increasing precedence
  std::vector<Node::Pair> own;
  for (Node::Pair& pair : mapping.pairs) {
    if (!is_merge_key(*pair.key)) {
      own.push_back(std::move(pair));
      continue;
    }
    std::vector<NodeRef> sources;
    if (pair.value->is_mapping()) sources.push_back(pair.value);
    else if (pair.value->is_sequence()) sources = pair.value->items;
    else return std::string("merge key value is not a mapping");
    // Sources are walked last to first, so earlier mappings land later in `merged` and win: for
    // `<<: [*a, *b]`, b's pairs go in before a's. A later merge key in the same mapping appends
    // after an earlier one and so outranks it.
    for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
      if (!(*it)->is_mapping()) return std::string("merge key value is not a mapping");
      merged.insert(merged.end(), (*it)->pairs.begin(), (*it)->pairs.end());
    }
  }
  // The mapping's own pairs come last, so they outrank every merged pair.
  merged.insert(merged.end(), own.begin(), own.end());
  std::vector<Node::Pair> out;
  std::map<std::string, size_t, std::less<>> at;
  // Each scalar key keeps the place where it first appears in `merged` but takes its last value.
  // Example: own `{x: 1, <<: *b}` with b `{x: 2, y: 3}` gives merged `[x:2, y:3, x:1]`, so out is
  // `[x:1, y:3]`. Keys compare by text alone, and non-scalar keys are never combined.
  for (Node::Pair& pair : merged) {
    if (pair.key->is_scalar()) {
      const auto [it, inserted] = at.emplace(pair.key->text, out.size());
      if (!inserted) {
        out[it->second].value = std::move(pair.value);
        continue;
      }
    }
    out.push_back(std::move(pair));
  }
  mapping.pairs = std::move(out);
  return std::nullopt;
}

class Builder {
 public:
  // libyaml reads straight from the bytes of `text`, so `text` must outlive the Builder.
  explicit Builder(std::string_view text) {
    yaml_parser_initialize(&parser_);
    yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  }
  ~Builder() { yaml_parser_delete(&parser_); }
  // Copying is refused because the destructor frees the parser state, and it must be freed only
  // once.
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  ParseResult run() {
    ParseResult result;
    for (;;) {
      yaml_event_t event;
      // libyaml's marks are 0-based, hence the +1.
      if (!yaml_parser_parse(&parser_, &event)) {
        result.error = ParseError{parser_.problem ? parser_.problem : "invalid YAML", parser_.problem_mark.line + 1};
        return result;
      }
      // The type and line are read before `yaml_event_delete` frees the event.
      const yaml_event_type_t type = event.type;
      const size_t line = event.start_mark.line + 1;
      std::optional<std::string> problem = handle(event);
      yaml_event_delete(&event);
      if (problem) {
        result.error = ParseError{std::move(*problem), line};
        return result;
      }
      // Only the first document is read; nothing after its end is parsed.
      if (type == YAML_DOCUMENT_END_EVENT || type == YAML_STREAM_END_EVENT) break;
    }
    result.root = root_;
    return result;
  }

 private:
  static std::string anchor_of(const yaml_char_t* anchor) {
    return anchor ? std::string(reinterpret_cast<const char*>(anchor)) : std::string();
  }

  std::optional<std::string> open(Node::Kind kind, const yaml_char_t* anchor) {
    // Depth counts open collections, so a 257th nested one is refused.
    if (stack_.size() >= kMaxDepth) return std::string("nesting too deep");
    auto node = std::make_shared<Node>();
    node->kind = kind;
    stack_.push_back(Open{std::move(node), anchor_of(anchor), nullptr});
    return std::nullopt;
  }

  std::optional<std::string> close() {
    Open top = std::move(stack_.back());
    stack_.pop_back();
    // The weight is totalled only after flattening, so pairs dropped by a merge no longer count: 1
    // plus every key's and value's weight, capped by saturating_add.
    if (top.node->is_mapping()) {
      if (auto problem = flatten(*top.node)) return problem;
      uint64_t weight = 1;
      for (const auto& pair : top.node->pairs) weight = saturating_add(weight, saturating_add(pair.key->weight, pair.value->weight));
      top.node->weight = weight;
    }
    return attach(std::move(top.node), top.anchor);
  }

  std::optional<std::string> attach(NodeRef node, const std::string& anchor) {
    // A reused anchor name replaces the earlier node for later aliases.
    if (!anchor.empty()) anchors_[anchor] = node;
    // A sequence of ten aliases to a weight-4 node weighs 1 + 10 × 4 = 41, and each further such
    // level multiplies by about ten: 411, 4111, and so on, so the sixth level, 4111111, is
    // refused.
    if (node->weight > kMaxExpandedNodes) return std::string("aliases expand beyond the limit");
    if (stack_.empty()) {
      // Only the first top-level node becomes the root.
      if (!root_) root_ = std::move(node);
      return std::nullopt;
    }
    Open& parent = stack_.back();
    Node& p = *parent.node;
    if (p.is_sequence()) {
      p.weight = saturating_add(p.weight, node->weight);
      p.items.push_back(std::move(node));
    } else if (!parent.pending_key) {
      parent.pending_key = std::move(node);
    } else {
      p.pairs.push_back(Node::Pair{std::move(parent.pending_key), std::move(node)});
      parent.pending_key = nullptr;
    }
    if (p.weight > kMaxExpandedNodes) return std::string("aliases expand beyond the limit");
    return std::nullopt;
  }

  std::optional<std::string> handle(const yaml_event_t& event) {
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        // Anchors do not carry over from one document to the next.
        anchors_.clear();
        return std::nullopt;
      case YAML_SCALAR_EVENT: {
        auto node = std::make_shared<Node>();
        node->text.assign(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        // Quoted, block or tagged scalars are not plain, so `"null"` stays text and `"<<"` is no
        // merge key.
        node->plain = event.data.scalar.plain_implicit && event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE &&
                      !event.data.scalar.tag;
        return attach(std::move(node), anchor_of(event.data.scalar.anchor));
      }
      case YAML_SEQUENCE_START_EVENT:
        return open(Node::Kind::sequence, event.data.sequence_start.anchor);
      case YAML_MAPPING_START_EVENT:
        return open(Node::Kind::mapping, event.data.mapping_start.anchor);
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        return close();
      case YAML_ALIAS_EVENT: {
        const auto it = anchors_.find(anchor_of(event.data.alias.anchor));
        // A new name anchored on a collection that is still open is not yet in `anchors_`, so an
        // alias to it from inside that collection fails here.
        if (it == anchors_.end()) return std::string("alias names no complete anchor");
        // The alias shares the anchored node; the empty anchor keeps it from being registered
        // again.
        return attach(it->second, std::string());
      }
      default:
        return std::nullopt;
    }
  }

  yaml_parser_t parser_;
  std::vector<Open> stack_;
  std::map<std::string, NodeRef, std::less<>> anchors_;
  NodeRef root_;
};

}  // namespace

bool Node::is_null() const {
  // An empty plain scalar, such as a mapping value left blank, counts as null.
  return is_scalar() && plain && (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL");
}

const Node* Node::get(std::string_view key) const {
  for (const Pair& pair : pairs) {
    // After flattening, a mapping holds at most one pair per scalar key text, so the first match
    // is the only one.
    if (pair.key->is_scalar() && pair.key->text == key) return pair.value.get();
  }
  return nullptr;
}

ParseResult parse(std::string_view text) { return Builder(text).run(); }

}  // namespace tessan::yaml
