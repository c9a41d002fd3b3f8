/*
 * Ranks the start targets a framework resolver collects and picks one, recording every loser as
 * "runner-up-candidate" evidence with its reason. found_rank gives a Rank to an object or factory
 * seen in a module's analysis, choose_best compares the ranks, and rank_reason supplies the
 * wording. top_level_modules lists the modules a search may read, and search_budget_reached
 * reports a search that left some unread.
 */
#include "ecosystems/python/frameworks/candidates.h"

#include <algorithm>

#include "diag/diagnostics.h"
#include "fileset/listing.h"
#include "fileset/paths.h"

namespace tessan::ecosystems::python::frameworks {

namespace {

constexpr std::string_view kRankedBelowDetail = "`{}` ({}) ranks below `{}` ({})";
constexpr std::string_view kSearchedLaterDetail = "`{}` ({}) comes after `{}` in search order";
constexpr std::string_view kNeedsArgumentsDetail = "factory `{}` needs arguments a server does not pass";
constexpr std::string_view kBudgetDetail = "{} more candidate modules for the application object were not read";

/// Top-level files that are tooling, never the application.
constexpr std::string_view kToolingFiles[] = {"conftest.py", "fabfile.py", "manage.py", "noxfile.py",
                                              "setup.py",    "tasks.py",   "tests.py"};

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "test_app.py" matches by prefix, "app_test.py" by suffix, and "tests.py" or "manage.py" by the
// tooling list.
bool is_test_module(std::string_view name) {
  return name.starts_with("test_") || name.ends_with("_test.py") ||
         std::find(std::begin(kToolingFiles), std::end(kToolingFiles), name) != std::end(kToolingFiles);
}

}  // namespace

std::string_view rank_reason(Rank rank) {
  switch (rank) {
    case Rank::hint: return "the caller's entrypoint";
    case Rank::configuration: return "configured";
    case Rank::deploy_file: return "named by a deploy file";
    case Rank::conventional_instance: return "instance in a conventional module";
    case Rank::other_instance: return "instance";
    case Rank::factory_with_defaults: return "factory callable without arguments";
    case Rank::conditional_binding: return "bound only in some branches";
  }
  // Reached only for a value outside the enumerators, since every named rank returns inside the
  // switch.
  return "";
}

size_t choose_best(const std::vector<RankedTarget>& candidates, std::vector<model::Evidence>& evidence) {
  size_t best = 0;
  // The comparison is strict, so the earliest of equal ranks wins: for ranks [other_instance,
  // hint, hint] the result is 1.
  for (size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].rank < candidates[best].rank) best = i;
  }
  const RankedTarget& winner = candidates[best];
  for (size_t i = 0; i < candidates.size(); ++i) {
    const RankedTarget& other = candidates[i];
    // A loser naming the same `module:attribute` as the winner, as when one object is found by two
    // routes, adds no evidence.
    if (i == best || other.target == winner.target) continue;
    // A loser of equal rank lost only on position, so it gets the search-order wording instead of
    // the two rank reasons.
    std::string detail =
        other.rank == winner.rank
            ? diag::fill(kSearchedLaterDetail, {other.target, rank_reason(other.rank), winner.target})
            : diag::fill(kRankedBelowDetail, {other.target, rank_reason(other.rank), winner.target, rank_reason(winner.rank)});
    evidence.push_back(model::Evidence{"runner-up-candidate", other.path, std::nullopt, std::move(detail)});
  }
  return best;
}

std::optional<Rank> found_rank(const modules::ModuleAnalysis& analysis, std::string_view attribute, bool is_factory,
                               bool conventional) {
  // A factory is never conventional_instance: one that needs arguments is not offered, and any
  // other ranks as factory_with_defaults.
  if (is_factory) {
    if (analysis.needs_arguments.contains(attribute)) return std::nullopt;
    return Rank::factory_with_defaults;
  }
  // An attribute missing from analysis.apps ranks as conditional_binding, below every factory.
  if (!contains(analysis.apps, attribute)) return Rank::conditional_binding;
  return conventional ? Rank::conventional_instance : Rank::other_instance;
}

model::Evidence needs_arguments_evidence(std::string path, std::string_view target) {
  return model::Evidence{"runner-up-candidate", std::move(path), std::nullopt,
                         diag::fill(kNeedsArgumentsDetail, {target})};
}

std::vector<std::string> top_level_modules(const fileset::FileSet& files, std::string_view dir) {
  // "." counts as no directory, so results carry no "./" prefix.
  const std::string own(dir == "." ? std::string_view() : dir);
  std::vector<std::string> out;
  // The project directory is searched first, then its `src`; each name is joined onto the root and
  // not onto `base`, so results stay relative to `dir`.
  for (std::string_view root : {std::string_view(), std::string_view("src")}) {
    const std::string base = root.empty() ? own : fileset::path_in_record_dir(own, root);
    for (std::string_view path : fileset::direct_files(files, base)) {
      const size_t slash = path.rfind('/');
      const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
      if (!name.ends_with(".py") || name == "__init__.py" || is_test_module(name)) continue;
      out.push_back(fileset::path_in_record_dir(root, name));
    }
  }
  // Sorting makes the result independent of the order in which the file set lists files.
  std::sort(out.begin(), out.end());
  return out;
}

model::Diagnostic search_budget_reached(std::string path, size_t skipped) {
  // The skipped count goes into the detail as a decimal number.
  return diag::of("TS603", {diag::fill(kBudgetDetail, {std::to_string(skipped)})}, std::move(path));
}

}  // namespace tessan::ecosystems::python::frameworks
