// Searching a project for its app: first the files a convention-based
// launcher imports, then the project's top-level packages and the caller's
// hinted scripts.

#include <set>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/fastapi/entrypoint.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

namespace {

/// The files a convention-based launcher tries, in its order.
constexpr std::string_view kConventionalFiles[] = {"main.py",     "app.py",     "api.py",
                                                   "app/main.py", "app/app.py", "app/api.py"};
/// The files tried in each top-level package, in order.
constexpr std::string_view kPackageFiles[] = {"main.py", "app.py", "api.py", "__init__.py"};

constexpr std::string_view kConventionDetail =
    "conventional entry file exists but binds no app object; production discovery would stop here";

class Search {
 public:
  Search(const fileset::FileSet& files, std::string_view dir, bool use_hints)
      : files_(files), dir_(dir), use_hints_(use_hints) {}

  /// Reads and analyses one candidate (relative to the project); nothing
  /// when it is not listed or does not read. Its syntax errors and flags
  /// count for the project.
  std::optional<ModuleAnalysis> read(std::string_view relative) {
    const std::string path = fileset::path_in_record_dir(dir_, relative);
    if (!files_.contains(path)) return std::nullopt;
    // An inventory's caller uploads a script only when it is allowed: each
    // candidate is allowed in the search's own order, so the request loop
    // reaches the app a disk search finds, without hints.
    files_.allow_script(path);
    const auto text = fileset::read_python_source(files_, path);
    if (!text) return std::nullopt;
    ModuleAnalysis analysis = analyze_module(*text);
    for (const auto& error : analysis.syntax_errors) {
      outcome_.diagnostics.push_back(diag::ts200(path, error.message, error.span));
    }
    outcome_.router_seen = outcome_.router_seen || analysis.uses_router;
    outcome_.fastapi_seen = outcome_.fastapi_seen || analysis.imports_package;
    return analysis;
  }

  /// Tries one candidate; true when it held the app.
  bool try_candidate(std::string_view relative, Origin origin) {
    const auto analysis = read(relative);
    if (!analysis) return false;
    if (auto resolution = find_app(files_, dir_, relative, *analysis, origin)) {
      outcome_.resolution = std::move(resolution);
      outcome_.router_seen = false;
      return true;
    }
    return false;
  }

  /// Top-level packages of the project below `root`, sorted; test
  /// packages are not searched.
  std::set<std::string> packages(std::string_view root) const {
    return modules::top_level_packages(files_, dir_, root);
  }

  /// The caller's hinted scripts of the project, relative to it. Only Python
  /// source files can name a module.
  std::vector<std::string> hinted() const {
    const size_t skip = dir_.empty() || dir_ == "." ? 0 : dir_.size() + 1;
    std::vector<std::string> out;
    for (const auto& path : files_.hinted_scripts(dir_)) {
      if (path.size() > skip && path.ends_with(".py")) out.push_back(path.substr(skip));
    }
    return out;
  }

  SearchOutcome run() {
    std::vector<std::string> candidates;
    for (std::string_view name : kConventionalFiles) {
      const auto analysis = read(name);
      if (!analysis) continue;
      if (auto resolution = find_app(files_, dir_, name, *analysis, Origin::convention)) {
        outcome_.resolution = std::move(resolution);
        outcome_.router_seen = false;
        return std::move(outcome_);
      }
      // A launcher would stop at this file; the search looks further.
      outcome_.evidence.push_back(model::Evidence{"filename-convention", fileset::path_in_record_dir(dir_, name),
                                                  std::nullopt, std::string(kConventionDetail)});
      candidates.assign(std::begin(kConventionalFiles), std::end(kConventionalFiles));
      break;
    }
    for (std::string_view root : {std::string_view(), std::string_view("src")}) {
      for (const auto& package : packages(root)) {
        for (std::string_view file : kPackageFiles) candidates.push_back(package + "/" + std::string(file));
      }
    }
    if (use_hints_) {
      for (auto& script : hinted()) candidates.push_back(std::move(script));
    }

    std::set<std::string, std::less<>> tried;
    for (const auto& candidate : candidates) {
      if (!tried.insert(candidate).second) continue;
      if (try_candidate(candidate, Origin::search)) break;
    }
    return std::move(outcome_);
  }

 private:
  const fileset::FileSet& files_;
  std::string_view dir_;
  bool use_hints_;
  SearchOutcome outcome_;
};

}  // namespace

SearchOutcome resolve_project(const fileset::FileSet& files, std::string_view dir, bool hinted) {
  return Search(files, dir, hinted).run();
}

}  // namespace tessan::ecosystems::python::frameworks::fastapi
