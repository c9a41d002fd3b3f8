/*
 * Turns Node discovery records into result records. Each signal evidence text becomes an Evidence
 * whose kind and path follow from the text's prefix or shape; a package's three dependency maps
 * become one "node" dependency set ordered by group and name; and a build command yields an argv
 * only when splitting it on white space gives exactly the words a shell would run.
 */
#include "ecosystems/assembly/node_conversion.h"

#include <algorithm>

#include "lib/text/utf8.h"
#include "lib/unicode/properties.h"

namespace tessan::ecosystems::assembly {
namespace {

// substr stops at the text's end, so a text shorter than the prefix simply compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

model::Evidence one_signal_evidence(const std::string& text, const std::string& manifest_path) {
  model::Evidence e;
  e.detail = text;
  std::string_view t = text;
  // "config:" and "marker:" are both seven bytes long, so the rest is the file path:
  // "config:vite.config.ts" gives path "vite.config.ts".
  if (starts_with(t, "config:")) {
    e.kind = "marker-file";
    e.path = std::string(t.substr(7));
  } else if (starts_with(t, "marker:")) {
    e.kind = "marker-file";
    e.path = std::string(t.substr(7));
  } else if (starts_with(t, "script:")) {
    e.kind = "build-script";
    e.path = manifest_path;
  } else if (t.find("Dependencies:") != std::string_view::npos || starts_with(t, "dependencies:") ||
             starts_with(t, "dependency:")) {
    e.kind = "dependency-declared";
    e.path = manifest_path;
  } else if (t.find_first_of("/.") != std::string_view::npos) {
    e.kind = "marker-file";
    e.path = text;
  } else {
    e.kind = "marker-file";
    e.path = manifest_path;
  }
  return e;
}

void append_group(std::vector<model::DeclaredDep>& out, const node::StringMap& map, std::string_view group,
                  const std::string& manifest_path) {
  for (const auto& [name, specifier] : map) {
    model::DeclaredDep dep;
    dep.name = name;
    // A package "react" with specifier "^18.2.0" gives raw "react@^18.2.0".
    dep.raw = name + "@" + specifier;
    dep.specifier = specifier;
    dep.group = std::string(group);
    dep.source.path = manifest_path;
    out.push_back(std::move(dep));
  }
}

// Characters that make a command more than a list of words for a shell.
constexpr std::string_view kShellCharacters = "|&;<>()$`\\\n\r\"'";

// `NAME=value`: a shell assignment for the command that follows, not a
// program (POSIX shell grammar: a name is a letter or underscore, then
// letters, digits and underscores).
bool is_assignment(std::string_view word) {
  const size_t equals = word.find('=');
  // An equals sign at the start, or none at all, leaves no name before it: "=x" and "vite" are not
  // assignments; "NODE_ENV=production" is, while "1X=y" is not, since a digit cannot start a name.
  if (equals == 0 || equals == std::string_view::npos) return false;
  auto is_name_char = [](char c, bool first) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!first && c >= '0' && c <= '9');
  };
  for (size_t i = 0; i < equals; ++i) {
    if (!is_name_char(word[i], i == 0)) return false;
  }
  return true;
}

// Words that a shell would expand before running the program: pathname
// patterns, a leading `~`, a leading `#` (a comment), and `{...}`.
bool needs_expansion(const std::vector<std::string>& words, std::string_view command) {
  // Braces are checked across the whole command, so a { in one word and a } in a later word also
  // count.
  const size_t open = command.find('{');
  if (open != std::string_view::npos && command.find('}', open) != std::string_view::npos) return true;
  return std::any_of(words.begin(), words.end(), [](const std::string& word) {
    // front() always has a character here: the splitter never yields an empty word.
    return word.find_first_of("*?[") != std::string::npos || word.front() == '~' || word.front() == '#';
  });
}

}  // namespace

std::vector<model::Evidence> node_signal_evidence(const std::vector<std::string>& texts,
                                                  const std::string& manifest_path) {
  std::vector<model::Evidence> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(one_signal_evidence(text, manifest_path));
  return out;
}

model::DependencySet node_dependency_set(const node::RawNodePackage& package) {
  model::DependencySet set;
  set.ecosystem = "node";
  if (package.package_manager) {
    set.package_manager = package.package_manager->name;
    set.package_manager_version = package.package_manager->version;
  }
  set.manifests.push_back(model::ManifestRef{package.manifest_path, "package-json"});
  append_group(set.declared, package.dependencies, "dependencies", package.manifest_path);
  append_group(set.declared, package.dev_dependencies, "devDependencies", package.manifest_path);
  append_group(set.declared, package.optional_dependencies, "optionalDependencies", package.manifest_path);
  std::stable_sort(set.declared.begin(), set.declared.end(), [](const auto& a, const auto& b) {
    if (a.group != b.group) return a.group < b.group;
    return a.name < b.name;
  });
  return set;
}

std::optional<std::vector<std::string>> build_script_argv(std::string_view command) {
  // Any shell character rejects the command at once: "tsc && vite build" gives nothing, while
  // "vite build --mode production" gives four words.
  if (command.find_first_of(kShellCharacters) != std::string_view::npos) return std::nullopt;
  std::vector<std::string> words;
  std::string word;
  size_t pos = 0;
  while (pos < command.size()) {
    size_t start = pos;
    // decode_at reads one code point and moves pos past it, so splitting follows Unicode white
    // space while the word keeps the original bytes of multi-byte characters.
    char32_t cp = text::decode_at(command, pos);
    if (unicode::is_white_space(cp)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(command.substr(start, pos - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  // A leading assignment means the first word is not the program, so "NODE_ENV=production vite
  // build" gives nothing; a command of only white space gives no words and nothing either.
  if (words.empty() || is_assignment(words.front()) || needs_expansion(words, command)) return std::nullopt;
  return words;
}

}  // namespace tessan::ecosystems::assembly
