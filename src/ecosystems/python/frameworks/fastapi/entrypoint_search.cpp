// Searching a project for its app: first the files a convention-based
// launcher imports, then the project's top-level packages and the caller's
// hinted scripts.

#include <algorithm>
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
constexpr std::string_view kPackageFiles[] = {"main.py", "app.py", "api.py", "__init__.py", "asgi.py"};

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

  /// Every module that may hold the app, relative to the project, in
  /// search order: the conventional files, the files of each top-level
  /// package (both `conventional` here), then the other top-level modules.
  std::vector<std::string> candidate_files(size_t& conventional) const {
    std::vector<std::string> out(std::begin(kConventionalFiles), std::end(kConventionalFiles));
    for (std::string_view root : {std::string_view(), std::string_view("src")}) {
      for (const auto& package : packages(root)) {
        for (std::string_view file : kPackageFiles) out.push_back(package + "/" + std::string(file));
      }
    }
    conventional = out.size();
    for (auto& module : top_level_modules(files_, dir_)) out.push_back(std::move(module));
    return out;
  }

  SearchOutcome run() {
    size_t conventional = 0;
    std::vector<std::string> candidates = candidate_files(conventional);
    std::set<std::string, std::less<>> tried;
    std::vector<Resolution> found = search(candidates, conventional, tried);
    // The caller's hinted scripts are searched only when nothing else holds
    // an app, so hints never change what a search of the same tree finds.
    if (found.empty() && use_hints_) found = search(hinted(), 0, tried);
    if (found.empty()) return std::move(outcome_);
    std::vector<RankedTarget> ranked;
    for (const auto& resolution : found) {
      ranked.push_back(RankedTarget{resolution.rank, resolution.path, resolution.module + ":" + resolution.attribute});
    }
    std::vector<model::Evidence> losers;
    Resolution best = std::move(found[choose_best(ranked, losers)]);
    best.evidence.insert(best.evidence.end(), losers.begin(), losers.end());
    outcome_.resolution = std::move(best);
    outcome_.router_seen = false;
    return std::move(outcome_);
  }

 private:
  /// Reads each of `candidates` not `tried` yet, within the budget, and
  /// returns the app each holds; the first `conventional` of them are where
  /// servers are usually pointed.
  std::vector<Resolution> search(const std::vector<std::string>& candidates, size_t conventional,
                                 std::set<std::string, std::less<>>& tried) {
    std::vector<Resolution> found;
    size_t next = 0;
    for (; next < candidates.size() && read_count_ < kMaxSearchedModules; ++next) {
      const std::string& relative = candidates[next];
      if (!tried.insert(relative).second) continue;
      const auto analysis = read(relative);
      if (!analysis) continue;
      ++read_count_;
      // A convention-based launcher imports the first of its files that
      // exists and stops there, whatever it holds.
      const bool launcher_file = std::find(std::begin(kConventionalFiles), std::end(kConventionalFiles), relative) !=
                                 std::end(kConventionalFiles);
      const bool decides = launcher_file && !convention_decided_;
      if (launcher_file) convention_decided_ = true;
      note_needs_arguments(relative, *analysis);
      auto resolution = find_app(files_, dir_, relative, *analysis, decides ? Origin::convention : Origin::search);
      if (resolution) {
        if (!resolution->is_factory && resolution->rank != Rank::conditional_binding) {
          resolution->rank = next < conventional ? Rank::conventional_instance : Rank::other_instance;
        }
        found.push_back(std::move(*resolution));
      } else if (decides) {
        // A launcher would stop at this file; the search looks further.
        outcome_.evidence.push_back(model::Evidence{"filename-convention",
                                                    fileset::path_in_record_dir(dir_, relative), std::nullopt,
                                                    std::string(kConventionDetail)});
      }
    }
    if (next < candidates.size()) {
      outcome_.diagnostics.push_back(search_budget_reached(dir_.empty() ? "." : std::string(dir_), candidates.size() - next));
    }
    return found;
  }

  /// Records the factories of a module that need arguments: never offered,
  /// they are shown as the alternatives that lost.
  void note_needs_arguments(std::string_view relative, const ModuleAnalysis& analysis) {
    const ModuleLocation location = module_location(files_, dir_, relative);
    if (location.module.empty()) return;
    for (const auto& factory : analysis.factories) {
      if (!analysis.needs_arguments.contains(factory)) continue;
      std::string target = location.module + ":" + factory;
      outcome_.evidence.push_back(needs_arguments_evidence(fileset::path_in_record_dir(dir_, relative), target));
      outcome_.needs_arguments.push_back(std::move(target));
    }
  }

  const fileset::FileSet& files_;
  std::string_view dir_;
  bool use_hints_;
  SearchOutcome outcome_;
  size_t read_count_ = 0;
  bool convention_decided_ = false;
};

}  // namespace

SearchOutcome resolve_project(const fileset::FileSet& files, std::string_view dir, bool hinted) {
  return Search(files, dir, hinted).run();
}

}  // namespace tessan::ecosystems::python::frameworks::fastapi
