#include "ecosystems/python/env/python_env.h"

#include "ecosystems/env/example_files.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/python/env/call_reads.h"
#include "ecosystems/python/env/literals.h"
#include "ecosystems/python/env/settings_classes.h"
#include "lib/pysyntax/parser.h"

namespace tessan::ecosystems::python::env {

PythonEnvScan python_env_vars(const fileset::FileSet& files, std::string_view dir) {
  PythonEnvScan out;
  const auto modules = ecosystems::env::own_source_files(
      files, dir, [](std::string_view name) { return name.ends_with(".py"); });
  std::vector<ClassSummary> classes;
  ecosystems::env::read_within_budget(
      files, dir, modules,
      [&](const std::string& path, const std::string& text) {
        const pysyntax::Module module = pysyntax::parse_module(text);
        find_call_reads(module, path, module_string_constants(module), out.reads);
        auto summaries = summarize_classes(module, path);
        classes.insert(classes.end(), std::make_move_iterator(summaries.begin()),
                       std::make_move_iterator(summaries.end()));
      },
      out.diagnostics);
  settings_vars(classes, out.reads);
  auto examples = ecosystems::env::example_file_vars(files, dir);
  out.reads.insert(out.reads.end(), std::make_move_iterator(examples.begin()), std::make_move_iterator(examples.end()));
  return out;
}

}  // namespace tessan::ecosystems::python::env
