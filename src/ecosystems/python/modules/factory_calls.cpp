/*
 * Finds module-level bindings whose callee is a name brought in by `from … import`, reads the
 * first listed file of that imported module, and keeps the binding's name when the imported name
 * is one of that module's factories. Factory sets are cached by file path, so each factory module
 * is parsed at most once.
 */
#include "ecosystems/python/modules/factory_calls.h"

#include <map>

#include "ecosystems/python/modules/module_paths.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::modules {

namespace {

/// The files that may hold the module a `from … import` of the module
/// `relative` names: beside it for a relative import, under the project's
/// import roots for an absolute one.
std::vector<ModuleFile> import_source_files(std::string_view dir, std::string_view relative, const FromImport& import) {
  // Empty module text means `from . import x`, which yields no files.
  if (import.module.empty()) return {};
  if (import.level == 0) return module_files(dir, import.module);
  const size_t slash = relative.rfind('/');
  // Directory of the importing module, e.g. "app/main.py" gives "app"; a file at the root gives
  // empty.
  const std::string_view package_dir = slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
  return module_files_in_root(join_parts({dir == "." ? std::string_view() : dir, package_dir}), import.module);
}

}  // namespace

std::vector<std::string> factory_call_apps(const fileset::FileSet& files, std::string_view dir,
                                           std::string_view relative, const ModuleAnalysis& analysis,
                                           const AppClass& app_class) {
  // Keyed by local name; on duplicates emplace keeps the first import. Views point into
  // `analysis`.
  std::map<std::string_view, const FromImport*> imported;
  for (const auto& import : analysis.imports) imported.emplace(import.local, &import);
  std::map<std::string, NameSet, std::less<>> factories_of;  // by the factory module's path
  std::vector<std::string> out;
  for (const auto& call : analysis.calls) {
    const auto found = imported.find(call.callee);
    if (found == imported.end()) continue;
    const FromImport& import = *found->second;
    const auto candidates = import_source_files(dir, relative, import);
    for (const auto& candidate : candidates) files.allow_script(candidate.path);
    const ModuleFile* source = first_listed(files, candidates);
    if (!source) continue;
    auto known = factories_of.find(source->path);
    if (known == factories_of.end()) {
      // Once the cap is reached, calls into uncached modules are skipped, not read.
      if (factories_of.size() >= kMaxFactorySources) continue;
      NameSet factories;
      if (const auto text = fileset::read_python_source(files, source->path)) {
        const ModuleAnalysis read = analyze_module(*text, app_class);
        factories.insert(read.factories.begin(), read.factories.end());
      }
      // An unreadable file is cached with an empty set, so it is not read again.
      known = factories_of.emplace(source->path, std::move(factories)).first;
    }
    // The original name is checked, so `import create_app as make` with `app = make()` matches
    // "create_app".
    if (known->second.contains(import.name)) out.push_back(call.name);
  }
  return out;
}

}  // namespace tessan::ecosystems::python::modules
