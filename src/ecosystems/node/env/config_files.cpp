/*
 * Pulls environment facts out of configuration and package.json texts. Each tokenizing function
 * builds a Tokens view, whose accessors turn an out-of-range index into an empty text and
 * Kind::error, and scans it for one fixed shape. For `runtimeConfig: {`, RuntimeConfig walks the
 * object recursively into EnvVar records. For the first `env: {`, the keys are returned. For
 * `envDir:` or `loadEnvConfig(`, the relative string literals are returned. The package.json
 * functions do not tokenize: they search the raw text for `dotenv`, `--env-file` and `node ` and
 * cut the following path with script_word. value_end finds where a value stops at its own bracket
 * depth, which is how every scan steps from one entry to the next.
 */
#include "ecosystems/node/env/config_files.h"

#include "ecosystems/env/positions.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/env/vocabulary.h"
#include "lib/jstokens/jstokens.h"
#include "lib/text/contains.h"

namespace tessan::ecosystems::node::env {

namespace {

using jstokens::Kind;

/// Objects nest at most this deep in a runtime configuration we follow.
constexpr int kMaxDepth = 8;
/// An `envDir` value or `loadEnvConfig` call is looked at over this many tokens.
constexpr size_t kMaxValueTokens = 64;

class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text), tokens_(jstokens::tokenize(text)) {}

  size_t size() const { return tokens_.size(); }
  std::string_view text(size_t i) const {
    return i < tokens_.size() ? text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin) : std::string_view();
  }
  Kind kind(size_t i) const { return i < tokens_.size() ? tokens_[i].kind : Kind::error; }
  bool is_ident(size_t i, std::string_view name) const { return kind(i) == Kind::identifier && text(i) == name; }
  bool is_punct(size_t i, std::string_view p) const { return kind(i) == Kind::punctuator && text(i) == p; }
  // Unlike text() and kind(), token() does not check `i`, so it needs an index that exists.
  const jstokens::Token& token(size_t i) const { return tokens_[i]; }

  /// The key at `i` of an object literal (`name:` or `"name":`), or empty.
  std::string_view key(size_t i) const {
    std::string_view value;
    // An identifier key is taken as spelt. A string key is taken only when plain_string_value
    // yields its value. Otherwise the empty result tells callers this is no plain key.
    if (kind(i) == Kind::identifier) return text(i);
    if (kind(i) == Kind::string && jstokens::plain_string_value(text(i), value)) return value;
    return {};
  }

  /// The position after the value starting at `i`: the `,` or closing
  /// bracket at its own depth.
  size_t value_end(size_t i) const {
    // Brackets, parentheses and `${` raise the depth, so commas inside them are passed over. For
    // `f(1, 2), b` starting at `f`, the `,` inside the call sits at depth 1 and the `,` after `)`
    // is returned. A closing bracket met at depth 0 belongs to the enclosing object and is
    // returned too.
    int depth = 0;
    for (; i < tokens_.size(); ++i) {
      if (kind(i) != Kind::punctuator) continue;
      const std::string_view p = text(i);
      if (p == "{" || p == "[" || p == "(" || p == "${") ++depth;
      if (p == "}" || p == "]" || p == ")") {
        if (depth == 0) return i;
        --depth;
      }
      if (p == "," && depth == 0) return i;
    }
    // With no delimiter before the end, the token count is returned, which every caller's loop
    // treats as finished.
    return i;
  }

 private:
  std::string_view text_;
  std::vector<jstokens::Token> tokens_;
};

// The tokens, the path and the output vector are held by reference, so they must outlive the walk.
class RuntimeConfig {
 public:
  RuntimeConfig(const Tokens& t, std::string_view text, const std::string& path, std::vector<model::EnvVar>& out)
      : t_(t), index_(text), path_(path), out_(out) {}

  /// The entries of the object whose `{` is at `open`, named below `prefix`.
  size_t object(size_t open, const std::string& prefix, bool client, int depth) {
    // Returns the index of this object's closing `}`, or the token count when it never closes.
    // `client` is passed down, so every leaf below `public` is client-exposed.
    size_t i = open + 1;
    while (i < t_.size() && !t_.is_punct(i, "}")) {
      const std::string_view key = t_.key(i);
      if (key.empty() || !t_.is_punct(i + 1, ":")) {
        i = t_.value_end(i) + 1;  // a spread, a method or a computed key
        continue;
      }
      // Only a top-level `public` restarts the name as NUXT_PUBLIC. Deeper keys join their
      // parent's name: `{ public: { apiBase: '' } }` gives NUXT_PUBLIC_API_BASE, and `{ db: {
      // hostName: 'x' } }` gives NUXT_DB_HOST_NAME.
      const bool is_public = depth == 0 && key == "public";
      const std::string name = is_public ? "NUXT_PUBLIC" : prefix + "_" + screaming_snake(key);
      const size_t value = i + 2;
      // Past kMaxDepth a nested object is not walked. It becomes one leaf, a string whose default
      // is computed.
      if (t_.is_punct(value, "{") && depth < kMaxDepth) {
        // The `+1` steps past the nested object's `}`. The comma check below then skips the
        // separator.
        i = object(value, name, client || is_public, depth + 1) + 1;
      } else {
        leaf(name, client, i, value);
        i = t_.value_end(value);
      }
      if (t_.is_punct(i, ",")) ++i;
    }
    return i;
  }

 private:
  // Names that is_variable_name rejects are dropped. `single` means the value is one token. So
  // `port: 3000` gives a float with a literal default, `url: process.env.X` a string with a
  // computed default, and `secret: ''` no default at all.
  void leaf(const std::string& name, bool client, size_t key, size_t value) {
    if (!ecosystems::env::is_variable_name(name)) return;
    const size_t end = t_.value_end(value);
    const bool single = end == value + 1;
    std::string_view literal;
    const bool empty_string = single && (t_.kind(value) == Kind::string || t_.kind(value) == Kind::template_full) &&
                              jstokens::plain_string_value(t_.text(value), literal) && literal.empty();
    model::EnvVar v;
    v.names.push_back(name);
    v.case_sensitive = true;
    v.value_kind = std::string(ecosystems::env::kKindString);
    if (single && t_.kind(value) == Kind::number) v.value_kind = std::string(ecosystems::env::kKindFloat);
    if (single && (t_.is_ident(value, "true") || t_.is_ident(value, "false"))) {
      v.value_kind = std::string(ecosystems::env::kKindBoolean);
    }
    // A value that opens with `[` is a list, whatever it holds.
    if (t_.is_punct(value, "[")) v.value_kind = std::string(ecosystems::env::kKindList);
    // An empty string is the placeholder Nuxt's documentation writes for
    // a value only the environment gives.
    v.has_default = !empty_string && end > value;
    v.default_is_computed = v.has_default && !(single && (t_.kind(value) == Kind::string ||
                                                          t_.kind(value) == Kind::template_full ||
                                                          t_.kind(value) == Kind::number || t_.is_ident(value, "true") ||
                                                          t_.is_ident(value, "false")));
    v.source = std::string(ecosystems::env::kSourceNuxtRuntimeConfig);
    v.origin_path = path_;
    // The recorded span covers the key token, not the value.
    v.origin_span = index_.span(t_.token(key).begin, t_.token(key).end);
    v.origin_symbol = "runtimeConfig";
    v.confidence = std::string(ecosystems::env::kHigh);
    if (client) v.exposure = std::string(ecosystems::env::kExposureClient);
    out_.push_back(std::move(v));
  }

  const Tokens& t_;
  ecosystems::env::SpanIndex index_;
  const std::string& path_;
  std::vector<model::EnvVar>& out_;
};

// Every plain string in the range [from, to) that starts with `..` or `./` is taken, so
// `path.resolve(__dirname, '../..')` yields `../..`. Absolute and bare strings are skipped.
void add_relative_strings(const Tokens& t, size_t from, size_t to, bool vite, std::vector<EnvDirLiteral>& out) {
  for (size_t i = from; i < to && i < t.size(); ++i) {
    std::string_view value;
    if ((t.kind(i) == Kind::string || t.kind(i) == Kind::template_full) && jstokens::plain_string_value(t.text(i), value) &&
        (value.starts_with("..") || value.starts_with("./"))) {
      out.push_back(EnvDirLiteral{std::string(value), vite});
    }
  }
}

// In package.json text a quote inside a script is written `\"`, so the backslash ends the word
// before that quote.
bool is_word_end(std::string_view text, size_t at) {
  return at >= text.size() || text[at] == ' ' || text[at] == '"' || text[at] == '\'' || text[at] == '&' ||
         text[at] == ';' || text[at] == '\\';
}

/// The path argument starting at `at` in a script text.
std::string_view script_word(std::string_view text, size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  size_t end = at;
  while (!is_word_end(text, end)) ++end;
  return text.substr(at, end - at);
}

}  // namespace

// `.config.` is 8 characters, so at least one character must follow it. `nuxt.config.ts` (14 > 4 +
// 8) matches, while `nuxt.config.` (12) does not.
bool is_config_of(std::string_view name, std::string_view stem) {
  return name.size() > stem.size() + 8 && name.starts_with(stem) && name.substr(stem.size()).starts_with(".config.");
}

// An underscore goes in only where an uppercase letter follows a lowercase one. `apiBase` gives
// API_BASE, `my-key` gives MY_KEY, and `APIKey` gives APIKEY. Digits and other characters pass
// through unchanged.
std::string screaming_snake(std::string_view key) {
  std::string out;
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool upper = c >= 'A' && c <= 'Z';
    if (upper && i > 0 && key[i - 1] >= 'a' && key[i - 1] <= 'z') out += '_';
    if (c == '-') {
      out += '_';
    } else {
      out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  return out;
}

void nuxt_runtime_config(std::string_view text, const std::string& path, std::vector<model::EnvVar>& out) {
  // A text that never spells the word is not tokenized. Otherwise only the first `runtimeConfig:
  // {` below is read.
  if (!text::contains(text, "runtimeConfig")) return;
  const Tokens t(text);
  RuntimeConfig config(t, text, path, out);
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    if (t.is_ident(i, "runtimeConfig") && t.is_punct(i + 1, ":") && t.is_punct(i + 2, "{")) {
      // Top-level keys get the NUXT prefix at depth 0, outside any client part.
      config.object(i + 2, "NUXT", false, 0);
      return;
    }
  }
}

std::vector<std::string> next_build_env_keys(std::string_view text) {
  std::vector<std::string> out;
  const Tokens t(text);
  for (size_t i = 0; i + 2 < t.size(); ++i) {
    // Only the first `env: {` is read, wherever it sits in the text; the break below ends the
    // search.
    if (!(t.is_ident(i, "env") && t.is_punct(i + 1, ":") && t.is_punct(i + 2, "{"))) continue;
    for (size_t k = i + 3; k < t.size() && !t.is_punct(k, "}");) {
      const std::string_view key = t.key(k);
      // A key followed by `,` or `}` is shorthand such as `{ API_URL }`, and counts like `API_URL:
      // ...`.
      if (!key.empty() && (t.is_punct(k + 1, ":") || t.is_punct(k + 1, ",") || t.is_punct(k + 1, "}"))) {
        out.emplace_back(key);
      }
      // Steps to the `,` or `}` after the entry: from the value when there is a colon, otherwise
      // from the key itself.
      k = t.is_punct(k + 1, ":") ? t.value_end(k + 2) : t.value_end(k);
      if (t.is_punct(k, ",")) ++k;
    }
    break;
  }
  return out;
}

std::vector<EnvDirLiteral> env_dir_literals(std::string_view text) {
  std::vector<EnvDirLiteral> out;
  if (!text::contains(text, "envDir") && !text::contains(text, "loadEnvConfig")) return out;
  const Tokens t(text);
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t.is_ident(i, "envDir") && t.is_punct(i + 1, ":")) {
      // The window ends at the value's own `,` or closing bracket, capped at kMaxValueTokens. So
      // for `loadEnvConfig(dir, dev)` only `dir` is searched, and a long `envDir` expression is
      // cut short.
      const size_t end = std::min(t.value_end(i + 2), i + 2 + kMaxValueTokens);
      add_relative_strings(t, i + 2, end, true, out);
    } else if (t.is_ident(i, "loadEnvConfig") && t.is_punct(i + 1, "(")) {
      // The directory is the first argument.
      const size_t end = std::min(t.value_end(i + 2), i + 2 + kMaxValueTokens);
      // `vite` is false here, which marks the path as coming from loadEnvConfig.
      add_relative_strings(t, i + 2, end, false, out);
    }
  }
  return out;
}

std::vector<std::string> script_env_files(std::string_view package_json) {
  std::vector<std::string> out;
  for (size_t at = package_json.find("dotenv"); at != std::string_view::npos;
       at = package_json.find("dotenv", at + 1)) {
    // A command runs from `dotenv` to the next `"`, the end of its JSON string. Without a quote
    // the command is empty and yields nothing.
    const size_t line_end = package_json.find('"', at);
    const std::string_view command = package_json.substr(at, line_end == std::string_view::npos ? 0 : line_end - at);
    // Each ` -e ` flag gives one path, so `dotenv -e ../.env -e .env.local -- next dev` yields
    // `../.env` and `.env.local`.
    for (size_t flag = command.find(" -e "); flag != std::string_view::npos; flag = command.find(" -e ", flag + 1)) {
      const std::string_view word = script_word(command, flag + 4);
      if (!word.empty()) out.emplace_back(word);
    }
  }
  for (size_t at = package_json.find("--env-file"); at != std::string_view::npos;
       at = package_json.find("--env-file", at + 1)) {
    // 10 is the length of `--env-file`. Both `--env-file=.env` and `--env-file .env` give `.env`,
    // found anywhere in the text, not only inside scripts.
    size_t from = at + 10;
    if (from < package_json.size() && package_json[from] == '=') ++from;
    const std::string_view word = script_word(package_json, from);
    if (!word.empty()) out.emplace_back(word);
  }
  return out;
}

std::vector<std::string> script_node_entries(std::string_view package_json) {
  std::vector<std::string> out;
  for (size_t at = package_json.find("node "); at != std::string_view::npos; at = package_json.find("node ", at + 1)) {
    // `node` must open the script string or follow a space, so `ts-node x` is not taken.
    if (at > 0 && package_json[at - 1] != '"' && package_json[at - 1] != ' ') continue;
    const std::string_view word = script_word(package_json, at + 5);
    // A word beginning with `-` is a flag such as `--inspect` and is not taken as the entry.
    if (!word.empty() && word.front() != '-') out.emplace_back(word);
  }
  return out;
}

}  // namespace tessan::ecosystems::node::env
