/*
 * Collects the variable names a deploy file touches and sorts them into three groups: names the
 * file sets itself, names it only mentions, and names it expects from outside. Readers call
 * `expect`, `set` and `mention` while walking a file, and names that fail `env::is_variable_name`
 * are dropped by each of them. `names()` lists every name touched in any way. `expected()` gives
 * the expectations minus any name the file also set, whatever order the calls came in.
 */
#include "ecosystems/deploy/expected_vars.h"

#include "ecosystems/env/sources.h"
#include "ecosystems/env/vocabulary.h"
#include "lib/dockerfile/dockerfile.h"

namespace tessan::ecosystems::deploy {

void ExpectedVars::expect(std::string_view name, uint32_t line, std::string_view symbol, bool has_default,
                          bool required) {
  if (!env::is_variable_name(name)) return;
  mentioned_.emplace(name);
  // A repeated expectation keeps its first line and symbol. Only the default and required flags
  // accumulate, so a later reference with a default marks the variable as having one.
  auto it = expected_.find(name);
  if (it != expected_.end()) {
    it->second.has_default = it->second.has_default || has_default;
    it->second.required = it->second.required || required;
    return;
  }
  model::EnvVar v;
  v.names = {std::string(name)};
  v.required = required;
  v.case_sensitive = true;
  v.value_kind = std::string(env::kKindString);
  v.has_default = has_default;
  v.source = std::string(env::kSourceDeployFile);
  v.origin_path = path_;
  // A line of 0 leaves the variable without a span.
  if (line) v.origin_span = model::Span{line, 1, line, 1};
  v.origin_symbol = std::string(symbol);
  v.confidence = std::string(env::kHigh);
  expected_.emplace(std::string(name), std::move(v));
}

void ExpectedVars::set(std::string_view name) {
  if (!env::is_variable_name(name)) return;
  set_.emplace(name);
  mentioned_.emplace(name);
}

void ExpectedVars::mention(std::string_view name) {
  if (env::is_variable_name(name)) mentioned_.emplace(name);
}

void ExpectedVars::expect_interpolations(std::string_view text, uint32_t line, std::string_view symbol) {
  if (text.find('$') == std::string_view::npos) return;
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // `$$` is a literal dollar. Replacing it with `_` stops the following name being read as a
    // reference, so `$$HOME` yields no reference.
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '$') {
      ++i;
      plain.push_back('_');  // a literal dollar starts no reference
      continue;
    }
    plain.push_back(text[i]);
  }
  std::vector<dockerfile::Reference> references;
  // The escape character `'\0'` means a backslash escapes nothing in this text.
  dockerfile::substitute(plain, '\0', [](std::string_view) { return std::optional<std::string>(); }, &references);
  for (const auto& r : references) {
    expect(r.name, line, symbol, r.form == dockerfile::Reference::Form::default_if_unset,
           r.form == dockerfile::Reference::Form::required);
  }
}

std::vector<std::string> ExpectedVars::names() const { return {mentioned_.begin(), mentioned_.end()}; }

std::vector<model::EnvVar> ExpectedVars::expected() const {
  std::vector<model::EnvVar> out;
  for (const auto& [name, v] : expected_) {
    // A name the file sets itself is not expected from outside, even if it was referenced before
    // being set.
    if (!set_.contains(name)) out.push_back(v);
  }
  return out;
}

}  // namespace tessan::ecosystems::deploy
