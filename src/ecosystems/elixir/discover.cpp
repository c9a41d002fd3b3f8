/*
 * Reads each mix.exs line by line, without parsing Elixir, for the project name, the Elixir
 * version requirement and the dependency tuples. Each line has its `#` comment removed and is
 * trimmed before atom_after and read_deps scan it, and the first `app:` atom found becomes the
 * name. Every dependency name is also matched against kFrameworks, so a `:phoenix` dependency
 * marks the Phoenix framework.
 */
#include "ecosystems/elixir/discover.h"

#include <cctype>

#include "ecosystems/stacks/line_reader.h"
#include "ecosystems/stacks/read_each.h"

namespace tessan::ecosystems::elixir {

namespace {

constexpr stacks::FrameworkRow kFrameworks[] = {{"phoenix", "phoenix"}};

/// The atom after `key:` on the line (`app: :hello` gives "hello").
std::optional<std::string> atom_after(std::string_view line, std::string_view key) {
  const size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = stacks::trim(line.substr(at + key.size()));
  // Only an atom right after the key counts: `app: :hello` gives "hello", while `app: "hello"` or
  // `app: Mix.x` gives nothing.
  if (!rest.starts_with(':')) return std::nullopt;
  rest.remove_prefix(1);
  size_t end = 0;
  while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
  if (end == 0) return std::nullopt;
  return std::string(rest.substr(0, end));
}

/// Every `{:name, "requirement"` tuple of the line.
void read_deps(stacks::RawStackProject& project, std::string_view line) {
  size_t pos = 0;
  while ((pos = line.find("{:", pos)) != std::string_view::npos) {
    pos += 2;
    size_t end = pos;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    // A `{:` with no name character after it is skipped; pos already points past it, so the search
    // goes on along the line.
    if (end == pos) continue;
    const std::string name(line.substr(pos, end - pos));
    std::string requirement;
    const std::string_view rest = stacks::trim(line.substr(end));
    if (rest.starts_with(',')) {
      // A requirement is kept only when the first item after the comma is a quoted string, so
      // `{:dep, path: "../x"}` gets none while a string requirement gives its quoted text.
      if (auto q = stacks::quoted_at(rest); q && stacks::trim(rest.substr(1)).starts_with('"')) {
        requirement = std::string(q->text);
      }
    }
    // Every dependency is added, whether or not it names a framework, with an empty requirement
    // when none was found.
    stacks::match_frameworks(project, kFrameworks, name);
    stacks::add_declared(project, name, std::move(requirement), "deps");
    pos = end;
  }
}

}  // namespace

std::vector<stacks::RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs) {
  return stacks::read_each(files, dirs, {"mix.exs", "elixir", "Elixir", "elixir", "mix"},
                           [&](stacks::RawStackProject& project, const std::string& text, const std::string&) {
    for (std::string_view raw : stacks::lines_of(text)) {
      const std::string_view line = stacks::trim(stacks::before_comment(raw, "#"));
      // Once a name is set, later `app:` atoms, such as those of other applications in the file,
      // are ignored.
      if (!project.name) {
        if (auto app = atom_after(line, "app:")) project.name = *app;
      }
      // Only a line starting with `elixir:` gives a runtime, taken from the first quoted string on
      // it.
      if (line.starts_with("elixir:")) {
        if (auto q = stacks::quoted_at(line)) {
          project.runtimes.push_back({"elixir", project.manifest.path, std::string(q->text)});
        }
      }
      read_deps(project, line);
    }
    return true;
  });
}

}  // namespace tessan::ecosystems::elixir
