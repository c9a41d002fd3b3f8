// Ranking the start targets found for one project. Every framework's
// resolver collects its candidates (the caller's entrypoint, configuration,
// deploy-file targets, and every application object or factory its search
// finds in the project's own modules) and one table decides between them;
// the candidates that lose stay visible as evidence with the reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ecosystems/python/modules/module_analysis.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::python::frameworks {

/// Why a candidate ranks where it does, best first.
enum class Rank : uint8_t {
  hint,                   ///< the caller's entrypoint option
  configuration,          ///< `[tool.fastapi]`, FLASK_APP, DJANGO_SETTINGS_MODULE
  deploy_file,            ///< a target a deploy file names, validated
  conventional_instance,  ///< an application object in a module a server is usually pointed at
  other_instance,         ///< an application object in another module
  factory_with_defaults,  ///< a factory a server can call without arguments
  conditional_binding,    ///< an application object bound in only some branches
};

/// The words the evidence uses for a rank.
std::string_view rank_reason(Rank rank);

/// One candidate as the ranking sees it.
struct RankedTarget {
  Rank rank;
  std::string path;    ///< the module file
  std::string target;  ///< `module:attribute`
};

/// The index of the best candidate: the lowest rank, the earliest found
/// among equals. Every other candidate adds a "runner-up-candidate" record
/// to `evidence` saying what it lost to. `candidates` must not be empty.
size_t choose_best(const std::vector<RankedTarget>& candidates, std::vector<model::Evidence>& evidence);

/// The rank of an application object found bound in a module, or of a
/// factory (`is_factory`); `conventional` when the module is one the
/// framework's servers are usually pointed at. Nothing for a factory a
/// server cannot call without arguments, which is never offered.
std::optional<Rank> found_rank(const modules::ModuleAnalysis& analysis, std::string_view attribute, bool is_factory,
                               bool conventional);

/// The "runner-up-candidate" record of a factory left out because it needs
/// arguments.
model::Evidence needs_arguments_evidence(std::string path, std::string_view target);

/// The project's own top-level modules (directly in `dir` and in `dir/src`),
/// relative to `dir`, sorted: those a server could import, leaving out test
/// modules, `conftest.py` and the project's tooling scripts.
std::vector<std::string> top_level_modules(const fileset::FileSet& files, std::string_view dir);

/// At most this many modules are read by one search for a project's
/// application; a search cut short says so with a `TS603`.
inline constexpr size_t kMaxSearchedModules = 64;

/// The `TS603` of a search that left `skipped` candidate modules unread.
model::Diagnostic search_budget_reached(std::string path, size_t skipped);

}  // namespace tessan::ecosystems::python::frameworks
