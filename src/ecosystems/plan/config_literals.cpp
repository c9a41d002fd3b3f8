#include "ecosystems/plan/config_literals.h"

#include "lib/jstokens/jstokens.h"

namespace tessan::ecosystems::plan {

namespace {

using jstokens::Kind;
using jstokens::Token;

/// How deep the reader follows nesting; deeper brackets are still
/// matched, but no setting is read inside them.
constexpr size_t kMaxDepth = 64;

std::string_view token_text(std::string_view text, const Token& token) {
  return text.substr(token.begin, token.end - token.begin);
}

bool is_punct(std::string_view text, const Token& token, std::string_view p) {
  return token.kind == Kind::punctuator && token_text(text, token) == p;
}

bool is_opener(std::string_view t) { return t == "{" || t == "[" || t == "("; }
bool is_closer(std::string_view t) { return t == "}" || t == "]" || t == ")"; }

/// A property name token's name: an identifier or a plain string.
std::optional<std::string_view> key_name(std::string_view text, const Token& token) {
  if (token.kind == Kind::identifier) return token_text(text, token);
  std::string_view value;
  if ((token.kind == Kind::string || token.kind == Kind::template_full) &&
      jstokens::plain_string_value(token_text(text, token), value)) {
    return value;
  }
  return std::nullopt;
}

/// One open bracket: the property whose value it is, if any.
struct Frame {
  std::optional<std::string_view> key;
};

}  // namespace

ConfigSetting config_setting(std::string_view text, const std::vector<std::string_view>& path) {
  ConfigSetting setting;
  if (path.empty()) return setting;
  const std::vector<Token> tokens = jstokens::tokenize(text);
  std::vector<Frame> frames;
  // The property whose value starts at the next token, until that value's
  // first bracket or its end.
  std::optional<std::string_view> pending;
  // Named frames count from the outside; the path matches when the named
  // frames are exactly its keys but the last.
  auto at_path = [&](std::string_view key) {
    // No configuration nests this deep; the bound keeps each key's check
    // short however deep a hostile text nests.
    if (frames.size() > kMaxDepth) return false;
    size_t depth = 0;
    for (const Frame& frame : frames) {
      if (!frame.key) continue;
      if (depth + 1 >= path.size() || *frame.key != path[depth]) return false;
      ++depth;
    }
    return depth + 1 == path.size() && key == path.back();
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    const std::string_view t = token_text(text, token);
    if (token.kind == Kind::punctuator && is_opener(t)) {
      if (frames.size() < kMaxDepth) frames.push_back(Frame{pending});
      else frames.push_back(Frame{});
      pending.reset();
      continue;
    }
    if (token.kind == Kind::punctuator && is_closer(t)) {
      if (!frames.empty()) frames.pop_back();
      pending.reset();
      continue;
    }
    if (token.kind == Kind::punctuator && (t == "," || t == ";")) {
      pending.reset();
      continue;
    }
    // `key:` inside an object (a `?:` conditional's colon follows a value,
    // which a property key never does after `{` or `,`).
    const bool key_position = i == 0 || is_punct(text, tokens[i - 1], "{") || is_punct(text, tokens[i - 1], ",");
    if (key_position && i + 1 < tokens.size() && is_punct(text, tokens[i + 1], ":")) {
      const auto key = key_name(text, token);
      if (!key) continue;
      ++i;  // the colon
      if (at_path(*key)) {
        const bool has_value = i + 1 < tokens.size();
        std::string_view value;
        const bool literal = has_value &&
                             (tokens[i + 1].kind == Kind::string || tokens[i + 1].kind == Kind::template_full) &&
                             jstokens::plain_string_value(token_text(text, tokens[i + 1]), value);
        const bool ends = i + 2 >= tokens.size() || is_punct(text, tokens[i + 2], ",") ||
                          is_punct(text, tokens[i + 2], "}") || is_punct(text, tokens[i + 2], ";");
        if (literal && ends) {
          if (!setting.literal) {
            setting.literal = std::string(value);
          } else if (*setting.literal != value) {
            setting.uncertain = true;
          }
        } else {
          setting.uncertain = true;
        }
      }
      pending = *key;
      continue;
    }
    // Between a key and its value's bracket only a callee may stand
    // (`adapter: node({...})`, `x: lib.make([...])`, `y: new Thing(...)`).
    if (pending && !(token.kind == Kind::identifier || is_punct(text, token, "."))) pending.reset();
  }
  return setting;
}

std::vector<std::string> literals_starting_with(std::string_view text, std::string_view prefix) {
  std::vector<std::string> out;
  for (const Token& token : jstokens::tokenize(text)) {
    if (token.kind != Kind::string) continue;
    std::string_view value;
    if (jstokens::plain_string_value(token_text(text, token), value) && value.starts_with(prefix)) {
      out.emplace_back(value);
    }
  }
  return out;
}

}  // namespace tessan::ecosystems::plan
