/*
 * Finds where JavaScript-family sources read environment variables and gathers one package's
 * variable list. Reader tokenizes one file and passes over it twice. The first pass handles
 * SvelteKit `$env` imports, recording static names and the local names of the dynamic `env`
 * object. The second pass finds reads through `process.env`, `import.meta.env` or those local
 * names, including `{ A } = process.env` patterns. find_reads runs a Reader under a per-file read
 * budget and turns refused names and an exhausted budget into diagnostics. package_env_vars
 * collects the package's sources plus the files its scripts start, runs find_reads and the
 * configuration parsers over each, and drops names Next.js inlines at build time. It then appends
 * example-file variables from its own directory and from the directories it loads environment
 * files from.
 */
#include "ecosystems/node/env/node_env.h"

#include <algorithm>
#include <array>
#include <set>

#include "ecosystems/env/example_files.h"
#include "ecosystems/env/name_refusal.h"
#include "ecosystems/env/positions.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/env/vocabulary.h"
#include "ecosystems/env/work_budget.h"
#include "ecosystems/node/env/config_files.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"
#include "lib/jstokens/jstokens.h"
#include "lib/text/contains.h"

namespace tessan::ecosystems::node::env {

namespace {

using jstokens::Kind;

// These are the endings of files scanned for reads. is_source_name tests them only after excluding
// declaration and test files.
constexpr std::array<std::string_view, 11> kExtensions = {".js", ".jsx", ".mjs", ".cjs",    ".ts",    ".tsx",
                                                          ".mts", ".cts", ".vue", ".svelte", ".astro"};
/// Build output and caches of the common tools.
const std::vector<std::string_view> kOutputDirs = {"dist",   "build",  "out",      ".next",         ".nuxt",
                                                   ".output", ".svelte-kit", ".astro", ".vercel", ".netlify",
                                                   ".turbo",  ".cache",  "coverage", "storybook-static"};
// These are names Vite sets on `import.meta.env` itself. read_after drops them for
// `import.meta.env` reads only, not for `process.env` reads.
constexpr std::array<std::string_view, 5> kViteBuiltins = {"MODE", "DEV", "PROD", "SSR", "BASE_URL"};

bool is_source_name(std::string_view name) {
  // Declaration files are excluded first, since `.d.ts` also ends in `.ts`. A `.test.` or `.spec.`
  // anywhere in the name excludes test files.
  if (name.ends_with(".d.ts") || name.ends_with(".d.mts") || name.ends_with(".d.cts")) return false;
  if (name.find(".test.") != std::string_view::npos || name.find(".spec.") != std::string_view::npos) return false;
  for (std::string_view ext : kExtensions) {
    if (name.ends_with(ext)) return true;
  }
  return false;
}

// True when the name begins with any entry of kClientPrefixes.
bool is_client_name(std::string_view name) {
  for (std::string_view p : kClientPrefixes) {
    if (name.starts_with(p)) return true;
  }
  return false;
}

}  // namespace

// A file counts as client code unless its name contains `.server.` or `.config.`, ends in
// `.astro`, or has a directory component `server` or `api`. So `src/routes/api/x.ts` and
// `app.config.ts` are not client files, while `src/App.vue` is.
bool is_client_file(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.find(".server.") != std::string_view::npos || name.find(".config.") != std::string_view::npos ||
      name.ends_with(".astro")) {
    return false;
  }
  // Only directory components are tested, and the loop stops at the last slash. A path with no
  // slash skips the loop and counts as client code unless its name rules it out.
  for (size_t start = 0; slash != std::string_view::npos && start < slash;) {
    const size_t end = path.find('/', start);
    const std::string_view component = path.substr(start, end - start);
    if (component == "server" || component == "api") return false;
    start = end + 1;
  }
  return true;
}

namespace {

// Holds the text, path, output vector and refused-name set by reference, so all four must outlive
// it. Each read it emits is appended to `out` in token order.
class Reader {
 public:
  Reader(std::string_view text, const std::string& path, std::vector<model::EnvVar>& out,
         ecosystems::env::RefusedNames& refused)
      : text_(text),
        path_(path),
        out_(out),
        refused_(refused),
        reads_(ecosystems::env::kMaxReadsPerFile),
        tokens_(jstokens::tokenize(text)),
        index_(text),
        client_file_(is_client_file(path)) {}

  bool budget_reached() const { return reads_.reached(); }

  // Imports are scanned first so dynamic_env_ holds every local name of SvelteKit's dynamic `env`
  // before the second pass. That pass then also finds reads written above their import.
  void run() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (is_ident(i, "import") && is_punct(i + 1, "{")) sveltekit_import(i);
    }
    for (size_t i = 0; i < tokens_.size(); ++i) {
      size_t end = 0;
      // A bare identifier bound to the dynamic `env` is read like `process.env`, with the member
      // or bracket starting at the next token. Members like `x.env` and a name right after
      // `import` are skipped.
      if (kind(i) == Kind::identifier && !after_member_access(i) && dynamic_env_.contains(text(i)) && i > 0 &&
          !is_ident(i - 1, "import")) {
        read_after(i, i + 1, ecosystems::env::kSourceSvelteKit, "$env/dynamic");
      } else if (is_ident(i, "process") && !after_member_access(i) && is_dot(i + 1) && is_ident(i + 2, "env")) {
        // `process` must not itself be a member, so `a.process.env` is skipped. Both `.` and `?.`
        // are accepted before `env`.
        end = i + 3;
        read_after(i, end, ecosystems::env::kSourceProcessEnv, "process.env");
      } else if (is_ident(i, "import") && is_punct(i + 1, ".") && is_ident(i + 2, "meta") && is_dot(i + 3) &&
                 is_ident(i + 4, "env")) {
        // `import.meta` needs a plain `.`, and `end` is the token after `env`.
        end = i + 5;
        read_after(i, end, ecosystems::env::kSourceImportMetaEnv, "import.meta.env");
      }
    }
  }

 private:
  std::string_view text(size_t i) const {
    return i < tokens_.size() ? text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin) : std::string_view();
  }
  Kind kind(size_t i) const { return i < tokens_.size() ? tokens_[i].kind : Kind::error; }
  bool is_ident(size_t i, std::string_view name) const { return kind(i) == Kind::identifier && text(i) == name; }
  bool is_punct(size_t i, std::string_view p) const { return kind(i) == Kind::punctuator && text(i) == p; }
  bool is_dot(size_t i) const { return is_punct(i, ".") || is_punct(i, "?."); }
  bool after_member_access(size_t i) const { return i > 0 && (is_dot(i - 1)); }

  /// Whether a token is a literal value.
  bool is_literal(size_t i) const {
    return kind(i) == Kind::string || kind(i) == Kind::template_full || kind(i) == Kind::number ||
           is_ident(i, "true") || is_ident(i, "false");
  }

  /// Whether the expression ends after token `i` (so `x || "d"` has the
  /// literal "d", not `"d" + y`).
  bool ends_after(size_t i) const {
    // A line break before the next token ends the expression, as does a template part after `${`,
    // so in `${a || "d"}` the default is the literal "d".
    if (i + 1 >= tokens_.size() || tokens_[i + 1].newline_before) return true;
    const std::string_view next = text(i + 1);
    if (kind(i + 1) == Kind::template_middle || kind(i + 1) == Kind::template_tail) return true;
    return kind(i + 1) == Kind::punctuator && (next == ")" || next == ";" || next == "," || next == "}" ||
                                               next == "]" || next == ":");
  }

  /// `||`/`??` after the read at `last`: a default, literal or computed.
  void fallback(size_t last, model::EnvVar& v) const {
    if (!is_punct(last + 1, "||") && !is_punct(last + 1, "??")) return;
    if (is_ident(last + 2, "undefined") || is_ident(last + 2, "null")) return;
    v.has_default = true;
    v.default_is_computed = !(is_literal(last + 2) && ends_after(last + 2));
  }

  void emit(std::string name, std::string_view source, std::string_view symbol, size_t first, size_t last,
            bool has_default, bool computed) {
    const model::Span span = index_.span(tokens_[first].begin, tokens_[last].end);
    // Because of the short-circuit, a refused name is dropped before it spends budget. A read that
    // reads_ cannot pay for is dropped as well.
    if (!refused_.accept(name, path_, span) || !reads_.spend()) return;
    model::EnvVar v;
    // A client-prefixed name is recorded as a client-bundle read, whatever syntax read it.
    v.source = std::string(is_client_name(name) ? ecosystems::env::kSourceClientBundle : source);
    // `import.meta.env` in a client file is client-exposed even without the prefix. `process.env`
    // there is not.
    const bool client = is_client_name(name) || (source == ecosystems::env::kSourceImportMetaEnv && client_file_);
    if (client) v.exposure = std::string(ecosystems::env::kExposureClient);
    v.names.push_back(std::move(name));
    v.case_sensitive = true;
    v.value_kind = "string";
    v.has_default = has_default;
    v.default_is_computed = has_default && computed;
    v.origin_path = path_;
    v.origin_span = span;
    v.origin_symbol = std::string(symbol);
    v.confidence = "high";
    if (!has_default) fallback(last, v);
    out_.push_back(std::move(v));
  }

  /// `import { A, B as b } from '$env/static/private'`: each name is a
  /// variable the build requires (SvelteKit fails it when one is missing);
  /// `import { env } from '$env/dynamic/private'` binds an object read like
  /// `process.env`. The `public` modules work alike (their names carry the
  /// client prefix).
  void sveltekit_import(size_t at) {
    // `close` is the `}` of the import list, searched for at most kMaxPatternTokens tokens.
    // Without `from` and a plain module string after it, the import is ignored.
    size_t close = at + 2;
    while (close < tokens_.size() && !is_punct(close, "}") && close - at < kMaxPatternTokens) ++close;
    std::string_view module;
    if (!is_ident(close + 1, "from") || !jstokens::plain_string_value(text(close + 2), module)) return;
    const bool is_static = module == "$env/static/private" || module == "$env/static/public";
    const bool is_dynamic = module == "$env/dynamic/private" || module == "$env/dynamic/public";
    if (!is_static && !is_dynamic) return;
    // Entries are `name` or `name as local`, separated by commas.
    for (size_t i = at + 2; i < close; ++i) {
      // Skips punctuation, the local name after `as`, and `as` itself unless it follows a comma.
      // In `{ A, B as b }` the names A and B are taken, while `as` and `b` are not.
      if (kind(i) != Kind::identifier || is_ident(i - 1, "as") || (is_ident(i, "as") && !is_punct(i - 1, ","))) {
        continue;
      }
      const bool aliased = is_ident(i + 1, "as") && kind(i + 2) == Kind::identifier;
      if (is_dynamic) {
        // Only the `env` export matters for the dynamic modules. Its local name, the alias when
        // one is given, is what the second pass of run() matches.
        if (text(i) == "env") dynamic_env_.emplace(text(aliased ? i + 2 : i));
        continue;
      }
      const size_t before = out_.size();
      emit(std::string(text(i)), ecosystems::env::kSourceSvelteKit, module, i, i, false, false);
      // `required` is set only when emit appended a record, which a refused name or a spent budget
      // prevents.
      if (out_.size() > before) out_.back().required = true;
    }
  }

  /// A write (`process.env.X = ...`) or deletion is no read.
  bool is_write(size_t after, size_t first) const {
    if (kind(after) == Kind::punctuator) {
      const std::string_view p = text(after);
      if (p == "=" || (p.size() >= 2 && p.back() == '=' && p != "==" && p != "===" && p != "!=" && p != "!==" &&
                       p != "<=" && p != ">=")) {
        return true;
      }
    }
    return first > 0 && is_ident(first - 1, "delete");
  }

  void read_after(size_t first, size_t end, std::string_view source, std::string_view symbol) {
    const bool meta = source == ecosystems::env::kSourceImportMetaEnv;
    // In the `process.env.NAME` form, the token after the dot must be an identifier.
    if (is_dot(end) && kind(end + 1) == Kind::identifier) {
      const std::string_view name = text(end + 1);
      if (is_write(end + 2, first)) return;
      if (meta && std::find(kViteBuiltins.begin(), kViteBuiltins.end(), name) != kViteBuiltins.end()) return;
      return emit(std::string(name), source, symbol, first, end + 1, false, false);
    }
    // The bracket form, `[` or `?.[`, counts only when the key is one plain string closed right
    // after. `process.env['A']` is taken, but `process.env[name]` and `process.env['A' + b]` are
    // not.
    if (is_punct(end, "[") || (is_punct(end, "?.") && is_punct(end + 1, "["))) {
      const size_t key = is_punct(end, "[") ? end + 1 : end + 2;
      std::string_view name;
      if (!is_punct(key + 1, "]") || !jstokens::plain_string_value(text(key), name)) return;
      if (is_write(key + 2, first)) return;
      return emit(std::string(name), source, symbol, first, key + 1, false, false);
    }
    // `{ A, B = "d", C: c } = process.env`
    if (first >= 2 && is_punct(first - 1, "=") && is_punct(first - 2, "}")) destructuring(first - 2, source, symbol);
  }

  /// The pattern whose closing brace is at `close`.
  void destructuring(size_t close, std::string_view source, std::string_view symbol) {
    // Walk back to the matching `{`, counting braces; patterns are short,
    // and a pattern is only looked at once, so this stays linear.
    size_t depth = 0;
    // The walk starts at `close` itself, so its brace gives depth 1. `open` stays equal to `close`
    // when no matching `{` turns up.
    size_t open = close;
    for (size_t i = close + 1; i-- > 0;) {
      if (is_punct(i, "}")) ++depth;
      if (is_punct(i, "{") && --depth == 0) {
        open = i;
        break;
      }
      // Giving up past kMaxPatternTokens keeps a long or unbalanced text from being walked back to
      // its start.
      if (close - i > kMaxPatternTokens) return;
    }
    if (open == close) return;
    size_t i = open + 1;
    while (i < close) {
      size_t entry_end = i;
      int nesting = 0;
      // Entries split at commas outside nested brackets, so `{ A = f(1, 2), B }` gives the two
      // entries `A = f(1, 2)` and `B`.
      while (entry_end < close && !(nesting == 0 && is_punct(entry_end, ","))) {
        const std::string_view t = text(entry_end);
        if (kind(entry_end) == Kind::punctuator && (t == "{" || t == "[" || t == "(")) ++nesting;
        if (kind(entry_end) == Kind::punctuator && (t == "}" || t == "]" || t == ")")) --nesting;
        ++entry_end;
      }
      destructured_entry(i, entry_end, source, symbol);
      i = entry_end + 1;
    }
  }

  void destructured_entry(size_t begin, size_t end, std::string_view source, std::string_view symbol) {
    // A rest element such as `...others` names no variable.
    if (begin >= end || is_punct(begin, "...")) return;
    std::string_view name;
    if (kind(begin) == Kind::identifier) {
      name = text(begin);
    } else if (!jstokens::plain_string_value(text(begin), name)) {
      return;  // a computed key
    }
    size_t at = begin + 1;
    // For `A: a`, this skips the colon and the local name, so `at` points past them to a possible
    // `=`.
    if (is_punct(at, ":")) at += 2;  // the local name
    bool has_default = false;
    bool computed = false;
    if (at < end && is_punct(at, "=")) {
      // `= undefined` is no default. A default is literal only when it is the entry's one
      // remaining token: `B = "d"` has a literal default, while `C = x || "d"` has a computed one.
      has_default = !(at + 1 < end && (is_ident(at + 1, "undefined")));
      computed = !(at + 2 == end && is_literal(at + 1));
    }
    // The span runs from the key to the entry's last token, default included.
    emit(std::string(name), source, symbol, begin, end - 1, has_default, computed);
  }

  // Bounds both the import-list search and the backward brace walk.
  static constexpr size_t kMaxPatternTokens = 256;
  std::set<std::string_view> dynamic_env_;  ///< local names of SvelteKit's dynamic `env`
  std::string_view text_;
  const std::string& path_;
  std::vector<model::EnvVar>& out_;
  ecosystems::env::RefusedNames& refused_;
  // Spent once per emitted read, up to kMaxReadsPerFile. budget_reached() reports its state after
  // run().
  ecosystems::env::WorkBudget reads_;
  std::vector<jstokens::Token> tokens_;
  ecosystems::env::SpanIndex index_;
  bool client_file_;
};

}  // namespace

void find_reads(std::string_view text, const std::string& path, std::vector<model::EnvVar>& out,
                std::vector<model::Diagnostic>& diagnostics) {
  // Every read found names `env` in the text itself (`process.env`,
  // `import.meta.env`, SvelteKit's `$env/...` modules and their `env`
  // object; strings with escapes are not taken): most source files never
  // spell it and need no tokens.
  if (!text::contains(text, "env")) return;
  // Refusals gather here during the run and move into `diagnostics` only afterwards.
  ecosystems::env::RefusedNames refused;
  Reader reader(text, path, out, refused);
  reader.run();
  refused.move_to(diagnostics);
  // A file whose budget ran out gets a diagnostic naming the limit. The reads found before that
  // stay in `out`.
  if (reader.budget_reached()) {
    diagnostics.push_back(ecosystems::env::work_budget_diagnostic(
        path, "variable reads taken until " + std::to_string(ecosystems::env::kMaxReadsPerFile)));
  }
}

NodeEnvScan package_env_vars(const fileset::FileSet& files, std::string_view dir,
                             const ecosystems::env::ManifestDirs* manifests) {
  // `.` is taken as the root, which is spelt empty everywhere below.
  if (dir == ".") dir = {};
  NodeEnvScan out;
  // Candidate files are filtered by is_source_name. kOutputDirs names the build and cache
  // directories to leave out.
  auto sources = ecosystems::env::own_source_files(files, dir, is_source_name, kOutputDirs, manifests);
  const auto manifest = files.read_str(fileset::path_in(dir, "package.json"));
  // The files its scripts start are sources whatever their names.
  std::vector<std::string> started;
  if (manifest) {
    for (const std::string& relative : script_node_entries(*manifest)) {
      const auto path = ecosystems::env::repository_path(dir, relative);
      // A started file is added only if the file set lists it and it is not already a source. So
      // an extensionless `./bin/www` is scanned, and scanned once.
      if (path && files.contains(*path) && std::find(sources.begin(), sources.end(), *path) == sources.end()) {
        started.push_back(*path);
      }
    }
  }
  for (const std::string& path : started) sources.emplace_back(path);
  std::vector<std::string> build_names;
  // Directories whose environment files the package loads besides its own:
  // into a server process (scripts, compose), through Vite's `envDir`, which
  // hands the code only the names with its client prefix, or through
  // `loadEnvConfig`, after which Next.js serves the server's names and
  // builds the client's into its bundle.
  std::vector<std::string> loaded;
  std::vector<std::string> loaded_by_vite;
  std::vector<std::string> loaded_by_next;
  // Resolves `relative` against `base`. A last component starting with `.env` is a file, so its
  // directory is recorded; otherwise the path itself is taken as the directory.
  // `config/.env.local` gives `config`, and `config` gives `config`. The package's own directory
  // is skipped, since its example files are read anyway.
  auto load = [&](std::string_view base, std::string_view relative, std::vector<std::string>& into) {
    const auto target = ecosystems::env::repository_path(base, relative);
    if (!target) return;
    const auto [parent, name] = fileset::split_dir_name(*target);
    std::string loaded_dir(name.starts_with(".env") ? parent : std::string_view(*target));
    if (loaded_dir != dir) into.push_back(std::move(loaded_dir));
  };
  // Once the application holds kMaxReadsPerApplication reads, later files get no find_reads.
  // Configuration parsing and the envDir search still run for them.
  bool reads_spent = false;
  ecosystems::env::read_within_budget(
      files, dir, sources,
      [&](const std::string& path, const std::string& text) {
        if (!reads_spent) {
          find_reads(text, path, out.reads, out.diagnostics);
          reads_spent = out.reads.size() >= ecosystems::env::kMaxReadsPerApplication;
        }
        // `parent` is the file's own directory, the base its envDir and loadEnvConfig paths
        // resolve against.
        const auto [parent, name] = fileset::split_dir_name(path);
        if (is_config_of(name, "nuxt")) nuxt_runtime_config(text, path, out.reads);
        if (is_config_of(name, "next")) {
          auto keys = next_build_env_keys(text);
          build_names.insert(build_names.end(), keys.begin(), keys.end());
        }
        for (const EnvDirLiteral& literal : env_dir_literals(text)) {
          load(parent, literal.path, literal.vite ? loaded_by_vite : loaded_by_next);
        }
      },
      out.diagnostics, fileset::read_script_source);
  if (reads_spent) {
    out.diagnostics.push_back(ecosystems::env::work_budget_diagnostic(
        dir, "variable reads taken until " + std::to_string(ecosystems::env::kMaxReadsPerApplication) +
                 " in the application"));
  }
  // Matches each read's first name against the collected keys. This runs before example variables
  // are merged, so those are never erased, and take_shared sees no read of a build-inlined name.
  if (!build_names.empty()) {
    // The configuration's own reads (`env: { X: process.env.X }`) stay.
    std::erase_if(out.reads, [&](const model::EnvVar& v) {
      const std::string_view name = fileset::split_dir_name(v.origin_path).name;
      return !is_config_of(name, "next") &&
             std::find(build_names.begin(), build_names.end(), v.names.front()) != build_names.end();
    });
  }
  if (manifest) {
    // Script paths resolve against the package directory, not against a source file's directory.
    for (const std::string& relative : script_env_files(*manifest)) load(dir, relative, loaded);
  }
  for (std::string& other : ecosystems::env::compose_env_dirs(files, dir)) loaded.push_back(std::move(other));
  auto examples = ecosystems::env::example_file_vars(files, dir);
  // A shared file serves browser bundles and servers alike: a process that
  // loads it takes the server's names, Vite the client's, and each the
  // names its code reads.
  enum class Takes { server, client, both };
  // A variable from another directory's example file is taken when the code already reads the same
  // names, when the loader takes both kinds, or when its client prefix matches the kind taken.
  // `out.reads` holds no example variables yet at this point.
  auto take_shared = [&](const std::vector<std::string>& dirs, Takes takes) {
    for (const std::string& other : dirs) {
      for (model::EnvVar& v : ecosystems::env::example_file_vars(files, other)) {
        const bool read = std::any_of(out.reads.begin(), out.reads.end(),
                                      [&](const model::EnvVar& r) { return r.names == v.names; });
        const bool client = is_client_name(v.names.front());
        if (read || takes == Takes::both || client == (takes == Takes::client)) examples.push_back(std::move(v));
      }
    }
  };
  take_shared(loaded, Takes::server);
  take_shared(loaded_by_vite, Takes::client);
  take_shared(loaded_by_next, Takes::both);
  // Every example variable with a client prefix, own or shared, is marked client-exposed.
  for (model::EnvVar& v : examples) {
    if (is_client_name(v.names.front())) v.exposure = std::string(ecosystems::env::kExposureClient);
  }
  // Example variables follow the code reads and configuration variables in the result.
  out.reads.insert(out.reads.end(), std::make_move_iterator(examples.begin()), std::make_move_iterator(examples.end()));
  return out;
}

}  // namespace tessan::ecosystems::node::env
