// The `from ... import ...` statements of a module, found from its text
// alone, and the module files of the application they name: how a
// settings module reaches the names of the module it builds on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tessan::ecosystems::python::env {

/// `from .base import *` or `from app.helpers import envbool as eb`.
struct FromImport {
  uint32_t level = 0;      ///< the leading dots
  std::string module;      ///< the dotted name after them (may be empty)
  bool star = false;
  std::vector<std::pair<std::string, std::string>> names;  ///< (imported, bound)
};

/// The module files of one application by path: every import tries
/// several paths, most of them in vain, each answered by one hash.
using ModulePaths = std::unordered_set<std::string_view>;

/// The `from` imports of a module text that start a line (at any
/// indentation), including parenthesised lists over several lines. Bounded
/// by the text: each byte is looked at a fixed number of times.
std::vector<FromImport> from_imports(std::string_view text);

/// The module file of `modules` (paths of one application) that `import`
/// written in the module at `importer` names: relative to the importer's
/// package for a relative import, else under the importer's own directory
/// or one of its ancestors up to `root` ("" or "." for the repository root),
/// nearest first, as `a/b.py` or `a/b/__init__.py`.
std::optional<std::string> resolve_import(std::string_view importer, const FromImport& import, std::string_view root,
                                          const ModulePaths& modules);

}  // namespace tessan::ecosystems::python::env
