#include "ecosystems/python/env/python_env.h"

#include <algorithm>

#include "ecosystems/env/example_files.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/env/work_budget.h"
#include "ecosystems/python/env/call_reads.h"
#include "ecosystems/python/env/literals.h"
#include "ecosystems/python/env/settings_classes.h"
#include "fileset/source_text.h"
#include "lib/pysyntax/parser.h"

namespace tessan::ecosystems::python::env {

namespace {

bool mentions(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

/// Every read form needs one of these words in its module (its import).
bool may_read(std::string_view text) {
  return mentions(text, "environ") || mentions(text, "getenv") || mentions(text, "decouple");
}

}  // namespace

PythonEnvScan python_env_vars(const fileset::FileSet& files, std::string_view dir,
                              const ecosystems::env::ManifestDirs* manifests) {
  PythonEnvScan out;
  const auto modules = ecosystems::env::own_source_files(
      files, dir, [](std::string_view name) { return name.ends_with(".py"); }, {}, manifests);
  std::vector<ClassSummary> classes;
  // Modules whose classes matter only when some module of the application
  // names BaseSettings; most applications have none, and then parsing them
  // would be wasted. Bounded by the per-application byte budget.
  std::vector<std::pair<std::string, std::string>> deferred;
  bool settings_named = false;
  bool reads_spent = false;
  auto summarize = [&](const pysyntax::Module& module, const std::string& path) {
    auto summaries = summarize_classes(module, path);
    classes.insert(classes.end(), std::make_move_iterator(summaries.begin()), std::make_move_iterator(summaries.end()));
  };
  ecosystems::env::read_within_budget(
      files, dir, modules,
      [&](const std::string& path, const std::string& text) {
        const bool reads = may_read(text);
        const bool names_settings = mentions(text, "BaseSettings");
        const bool has_class = mentions(text, "class");
        if (!reads && !names_settings) {
          if (has_class) deferred.emplace_back(path, text);
          return;
        }
        settings_named = settings_named || names_settings;
        const pysyntax::Module module = pysyntax::parse_module(text);
        if (reads && !reads_spent) {
          find_call_reads(module, path, module_string_constants(module), out.reads, out.diagnostics);
          reads_spent = out.reads.size() >= ecosystems::env::kMaxReadsPerApplication;
        }
        if (has_class) summarize(module, path);
      },
      out.diagnostics, fileset::read_python_source);
  if (settings_named) {
    for (const auto& [path, text] : deferred) summarize(pysyntax::parse_module(text), path);
    // Base classes resolve by path order.
    std::stable_sort(classes.begin(), classes.end(),
                     [](const ClassSummary& a, const ClassSummary& b) { return a.path < b.path; });
    settings_vars(classes, dir, out.reads, out.diagnostics);
  }
  if (reads_spent) {
    out.diagnostics.push_back(ecosystems::env::work_budget_diagnostic(
        dir, "variable reads taken until " + std::to_string(ecosystems::env::kMaxReadsPerApplication) +
                 " in the application"));
  }
  auto examples = ecosystems::env::example_file_vars(files, dir);
  out.reads.insert(out.reads.end(), std::make_move_iterator(examples.begin()), std::make_move_iterator(examples.end()));
  return out;
}

}  // namespace tessan::ecosystems::python::env
