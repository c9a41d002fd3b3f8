/*
 * Finds the Flask application a project serves and records it as a deploy target.
 * add_deploy_target tries the caller's entrypoint hint, then FLASK_APP from .flaskenv, then
 * deploy-file declarations, and finally a search of conventional and top-level modules. When a
 * deploy file names an app, the search still runs so its pick can be recorded as the alternative.
 * A Resolver holds the context and appends diagnostics, evidence and declared misses to the shared
 * DetectorResult. Each module is read and analysed through read_module with flask_class();
 * pick_app chooses within one module, and discover ranks the picks across modules with
 * choose_best.
 */
#include "ecosystems/python/frameworks/flask_entrypoint.h"

#include <algorithm>
#include <set>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/app_target.h"
#include "ecosystems/python/frameworks/candidates.h"
#include "ecosystems/python/modules/factory_calls.h"
#include "ecosystems/python/modules/module_paths.h"
#include "fileset/paths.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::python::frameworks::flask {

namespace {

// The framework name passed to add_app_target.
constexpr std::string_view kFramework = "flask";
using modules::kBoundDetail;
// Tried as factories by pick_app, is_flask_app and note_needs_arguments in this order; flask_class
// lists the same two names.
constexpr std::string_view kFactoryNames[] = {"create_app", "make_app"};
/// Where the Flask command line looks in the project directory, in order.
constexpr std::string_view kProjectFiles[] = {"wsgi.py", "app.py"};
/// The files tried in each top-level package, in order.
constexpr std::string_view kPackageFiles[] = {"__init__.py", "app.py", "wsgi.py"};
// The TS506 text used when no source yields an application.
constexpr std::string_view kLookedFor =
    "no Flask instance or create_app/make_app factory callable without arguments in wsgi.py, app.py, the other "
    "top-level modules, or the __init__.py, app.py or wsgi.py of a top-level package (also under src/)";

// Linear search; the name lists come from one module's analysis and are used as they are.
bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

/// The application of one module as the Flask command line picks it: `app`
/// or `application` bound to a Flask instance, else the first other Flask
/// instance, else a `create_app` or `make_app` factory; then, beyond the
/// command line, an instance bound in only some branches. A factory that
/// needs arguments is never picked.
struct Pick {
  // The name bound in the module: an instance, or a factory to call.
  std::string attribute;
  // True when the server must call the attribute to obtain the application.
  bool is_factory = false;
};
// Example: with apps ["api", "app"], "app" wins although "api" comes first; with apps ["api"],
// "api" wins; with no apps and a create_app that needs arguments, make_app is tried next.
std::optional<Pick> pick_app(const modules::ModuleAnalysis& analysis) {
  for (std::string_view name : {"app", "application"}) {
    if (contains(analysis.apps, name)) return Pick{std::string(name), false};
  }
  // Otherwise the first instance in analysis order is picked.
  if (!analysis.apps.empty()) return Pick{analysis.apps.front(), false};
  for (std::string_view name : kFactoryNames) {
    if (contains(analysis.functions, name) && !analysis.needs_arguments.contains(name)) {
      return Pick{std::string(name), true};
    }
  }
  // Reached only when no instance and no usable factory exist.
  if (!analysis.conditional_apps.empty()) return Pick{analysis.conditional_apps.front(), false};
  return std::nullopt;
}

/// Whether the named attribute of a module is a Flask application or factory.
bool is_flask_app(const modules::ModuleAnalysis& analysis, std::string_view attribute, bool called) {
  // A called reference such as `app()` never accepts a plain instance; it then qualifies only as a
  // factory.
  if (contains(analysis.apps, attribute) && !called) return true;
  // A factory is either recognised by the analysis or named like a conventional factory; either
  // way it must be a function defined in the module.
  const bool factory = contains(analysis.factories, attribute) ||
                       std::find(std::begin(kFactoryNames), std::end(kFactoryNames), attribute) != std::end(kFactoryNames);
  return factory && contains(analysis.functions, attribute);
}

// Every other instance of the same module is recorded as runner-up evidence, so the report shows
// the alternatives the pick passed over.
FoundApp found_in(const modules::ModuleAnalysis& analysis, std::string path, std::string module,
                  std::string import_root, Pick pick) {
  FoundApp found;
  found.path = std::move(path);
  found.module = std::move(module);
  found.import_root = std::move(import_root);
  found.attribute = std::move(pick.attribute);
  found.is_factory = pick.is_factory;
  found.kind = "wsgi";
  for (const auto& other : analysis.apps) {
    if (other == found.attribute) continue;
    found.evidence.push_back(
        model::Evidence{"runner-up-candidate", found.path, std::nullopt,
                        diag::fill(modules::kRunnerUpDetail, {other, "Flask"})});
  }
  return found;
}

class Resolver {
 public:
  // files_ is a shortcut to the context's file set; result_ collects every diagnostic and evidence
  // the resolver produces.
  Resolver(const Context& context, DetectorResult& result) : context_(context), files_(context.file_set), result_(result) {}

  // TS503 covers an unparseable reference and a module with no listed file. Past that, TS504 means
  // the named attribute is unbound, and TS507 means the name is bound but not a Flask app, or that
  // no attribute was named and pick_app found none.
  std::optional<FoundApp> from_hint(std::string_view entrypoint) {
    const auto reference = parse_app_reference(entrypoint, true);
    if (!reference) {
      result_.diagnostics.push_back(diag::of("TS503", {entrypoint}));
      return std::nullopt;
    }
    const auto located = locate(modules::module_files(context_.dir, reference->module));
    if (!located) {
      result_.diagnostics.push_back(diag::of("TS503", {entrypoint}));
      return std::nullopt;
    }
    auto found = in_module(*located, *reference);
    if (!found) {
      if (!reference->attribute.empty() && !located->analysis.bound_names.contains(reference->attribute)) {
        result_.diagnostics.push_back(diag::of("TS504", {entrypoint}));
      } else {
        result_.diagnostics.push_back(diag::ts507(context_.app_dir, entrypoint, "Flask"));
      }
      return std::nullopt;
    }
    found->source = "hint";
    // Config evidence goes first so it leads the evidence the pick gathered.
    found->evidence.insert(found->evidence.begin(), config_evidence(found->path, "hint", entrypoint));
    return found;
  }

  std::optional<FoundApp> from_flaskenv() {
    // A missing or unreadable file, or one without FLASK_APP, yields nothing silently; only a
    // FLASK_APP value that cannot be resolved is reported, as TS508.
    const std::string path = fileset::path_in_record_dir(context_.dir, ".flaskenv");
    if (!files_.contains(path)) return std::nullopt;
    const auto text = files_.read_str(path);
    if (!text) return std::nullopt;
    const auto value = flask_app_setting(*text);
    if (!value) return std::nullopt;
    auto fail = [&](std::string_view reason) {
      result_.diagnostics.push_back(diag::ts508(path, *value, reason));
      return std::nullopt;
    };
    // FLASK_APP is `module`, `module:name`, `module:factory(...)`, or a file
    // path in place of the module (`src/app.py`, `microblog.py`).
    const size_t colon = value->find(':');
    // With no colon, find returns npos and the whole value is the target.
    std::string_view target = std::string_view(*value).substr(0, colon);
    // The size check keeps a lone "/" intact.
    if (target.size() > 1 && target.ends_with('/')) target.remove_suffix(1);  // `src/pkg/` names the package
    std::string module;
    std::vector<modules::ModuleFile> candidates;
    // File form: "src/app.py" is used as is and "src/pkg" becomes "src/pkg/__init__.py"; the
    // module name then comes from module_location.
    if (target.ends_with(".py") || target.find('/') != std::string_view::npos) {
      std::string file(target);
      if (!file.ends_with(".py")) file += "/__init__.py";
      // The path is checked before it is joined to the project directory, so it cannot leave that
      // directory.
      if (!is_plain_relative(file)) return fail("not a module name or file path");
      const std::string full = fileset::path_in_record_dir(context_.dir, file);
      const auto location = modules::module_location(files_, context_.dir, file);
      if (location.module.empty()) return fail("not a module name or file path");
      module = location.module;
      candidates.push_back(modules::ModuleFile{full, location.import_root});
    } else {
      // Dotted-name form: candidate files come from the module name, as for a hint.
      module = std::string(target);
      candidates = modules::module_files(context_.dir, module);
    }
    // The reference is rebuilt from the resolved module name plus everything from the colon on, so
    // "src/app.py:create_app()" keeps its ":create_app()" suffix.
    std::string reference_text = module;
    if (colon != std::string::npos) reference_text += value->substr(colon);
    const auto reference = parse_app_reference(reference_text, true);
    if (!reference) return fail("not a module name or file path");
    const auto located = locate(candidates);
    if (!located) return fail(diag::fill("module `{}` not found", {module}));
    auto found = in_module(*located, *reference);
    // A bound name that is neither a Flask instance nor a factory fails the same way as an unbound
    // one.
    if (!found) return fail(diag::fill("no Flask instance or factory `{}` in `{}`", {reference->attribute, located->path}));
    found->source = "flask-app";
    found->evidence.insert(found->evidence.begin(), config_evidence(path, "flask-app", *value));
    return found;
  }

  /// The first deploy-file target that names a Flask application of the
  /// project; why the others do not is recorded.
  std::optional<FoundApp> from_deploy_files() {
    // Declared targets are tried in order and the first valid one wins; each miss is recorded with
    // its index i.
    for (size_t i = 0; i < context_.declared.size(); ++i) {
      const DeclaredTarget& target = context_.declared[i];
      auto miss = [&](std::string reason) { result_.declared_misses.push_back(DeclaredMiss{i, std::move(reason)}); };
      const auto candidates = declared_module_files(files_, context_.dir, target);
      // No listed file is a miss, while a listed file that does not read yet is skipped without a
      // reason.
      if (!modules::first_listed(files_, candidates)) {
        miss(diag::fill("module `{}` not found", {target.module}));
        continue;
      }
      const auto located = locate(candidates);
      if (!located) continue;  // not uploaded yet
      const std::string attribute = declared_attribute(target);
      auto found = in_module(*located, AppReference{target.module, attribute, target.is_factory});
      // The declared target and the module must agree on whether the attribute is a factory.
      if (!found || found->is_factory != target.is_factory) {
        miss(diag::fill("no Flask instance or factory `{}` in `{}`", {attribute, located->path}));
        continue;
      }
      if (auto mismatch = interface_mismatch(target, "Flask", "wsgi")) {
        miss(std::move(*mismatch));
        continue;
      }
      found->source = "deploy-file";
      // A deploy-file rank lets this target outrank searched candidates in choose_best.
      found->rank = Rank::deploy_file;
      found->evidence.insert(found->evidence.begin(), declared_evidence(target));
      return found;
    }
    return std::nullopt;
  }

  /// Every module of the project that may hold the application, searched
  /// where the Flask command line looks first, then in the packages' usual
  /// files and the other top-level modules; the candidates are ranked.
  std::optional<FoundApp> discover() {
    // Candidate order: the project files the command line checks, then each package's files at the
    // root and under src/, then the other top-level modules.
    std::vector<std::string> candidates(std::begin(kProjectFiles), std::end(kProjectFiles));
    for (std::string_view root : {std::string_view(), std::string_view("src")}) {
      for (const auto& package : modules::top_level_packages(files_, context_.dir, root)) {
        for (std::string_view file : kPackageFiles) candidates.push_back(package + "/" + std::string(file));
      }
    }
    // Candidates before this index get the conventional rank in found_rank.
    const size_t conventional = candidates.size();
    for (auto& module : top_level_modules(files_, context_.dir)) candidates.push_back(std::move(module));
    // A path can appear more than once, for example a top-level "app.py" that is also a project
    // file; each is read only once.
    std::set<std::string, std::less<>> seen;

    std::vector<FoundApp> found;
    std::vector<RankedTarget> ranked;
    size_t read_count = 0;
    size_t next = 0;
    // The budget counts only modules actually read, so duplicates and unreadable files do not use
    // it up.
    for (; next < candidates.size() && read_count < kMaxSearchedModules; ++next) {
      const std::string& relative = candidates[next];
      if (!seen.insert(relative).second) continue;
      const std::string path = fileset::path_in_record_dir(context_.dir, relative);
      auto analysis = read_module(files_, path, flask_class(), result_.diagnostics);
      if (!analysis) continue;
      ++read_count;
      // An instance built by a factory of another module is an instance too.
      if (analysis->apps.empty() && !analysis->imports.empty()) {
        for (auto& name : modules::factory_call_apps(files_, context_.dir, relative, *analysis, flask_class())) {
          analysis->apps.push_back(std::move(name));
        }
      }
      auto location = modules::module_location(files_, context_.dir, relative);
      if (location.module.empty()) continue;
      // Factories that need arguments are recorded even when the module's pick is something else.
      note_needs_arguments(*analysis, path, location.module);
      auto pick = pick_app(*analysis);
      if (!pick) continue;
      // found_rank can reject a pick; that module then adds no candidate.
      const auto rank = found_rank(*analysis, pick->attribute, pick->is_factory, next < conventional);
      if (!rank) continue;
      const std::string kind = pick->is_factory ? "factory-function" : "app-instance";
      const std::string detail = diag::fill(
          *rank == Rank::conditional_binding ? modules::kConditionalDetail : kBoundDetail, {pick->attribute});
      FoundApp app = found_in(*analysis, path, std::move(location.module), std::move(location.import_root),
                              std::move(*pick));
      app.evidence.insert(app.evidence.begin(), model::Evidence{kind, path, std::nullopt, detail});
      app.source = "inferred";
      ranked.push_back(RankedTarget{*rank, path, app.module + ":" + app.attribute});
      found.push_back(std::move(app));
    }
    // The budget diagnostic counts every candidate left unvisited, duplicates included.
    if (next < candidates.size()) {
      result_.diagnostics.push_back(search_budget_reached(context_.app_dir, candidates.size() - next));
    }
    if (found.empty()) return std::nullopt;
    std::vector<model::Evidence> losers;
    // choose_best returns the index of the winner in ranked, which runs parallel to found, and
    // fills losers with evidence for the rest.
    const size_t best = choose_best(ranked, losers);
    FoundApp app = std::move(found[best]);
    app.evidence.insert(app.evidence.end(), losers.begin(), losers.end());
    app.rank = ranked[best].rank;
    // A winner bound only conditionally is still served, but it is reported with TS114.
    if (ranked[best].rank == Rank::conditional_binding) {
      result_.diagnostics.push_back(diag::of("TS114", {ranked[best].target}, app.path));
    }
    return app;
  }

  /// Factories left out because they need arguments, as evidence.
  void note_needs_arguments(const modules::ModuleAnalysis& analysis, const std::string& path,
                            const std::string& module) {
    // Only the conventional factory names are checked, as pick_app considers no others.
    for (std::string_view name : kFactoryNames) {
      if (!contains(analysis.functions, name) || !analysis.needs_arguments.contains(name)) continue;
      result_.evidence.push_back(needs_arguments_evidence(path, module + ":" + std::string(name)));
    }
  }

 private:
  struct Located {
    std::string path;
    std::string import_root;
    modules::ModuleAnalysis analysis;
  };

  /// A path of plain components, none of them `.`, `..` or empty.
  static bool is_plain_relative(std::string_view path) {
    // An absolute path is rejected outright.
    if (path.empty() || path.front() == '/') return false;
    for (size_t start = 0;;) {
      const size_t slash = path.find('/', start);
      // When no slash remains, substr with npos takes the rest of the path.
      const std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
      if (part.empty() || part == "." || part == ".." || !text::is_valid_utf8(part)) return false;
      // Backslashes, shell metacharacters, quotes and whitespace reject the path, so "src/app.py"
      // passes while "my app.py" and "../app.py" fail.
      if (part.find_first_of("\\$`;|&<>*?\"' \t") != std::string_view::npos) return false;
      if (slash == std::string_view::npos) return true;
      start = slash + 1;
    }
  }

  /// The first listed candidate, read and analysed (allowed for upload
  /// first); nothing when none is listed or the first listed one does not
  /// read (yet).
  std::optional<Located> locate(const std::vector<modules::ModuleFile>& candidates) {
    // Only the first listed candidate is read; if it fails, later candidates are not tried.
    const modules::ModuleFile* file = modules::first_listed(files_, candidates);
    if (!file) return std::nullopt;
    // Read errors are appended to the result's diagnostics.
    auto analysis = read_module(files_, file->path, flask_class(), result_.diagnostics);
    if (!analysis) return std::nullopt;
    return Located{file->path, file->import_root, std::move(*analysis)};
  }

  std::optional<FoundApp> in_module(const Located& located, const AppReference& reference) {
    // With no attribute named, the module's own pick decides, as with `FLASK_APP=module`.
    if (reference.attribute.empty()) {
      auto pick = pick_app(located.analysis);
      if (!pick) return std::nullopt;
      return found_in(located.analysis, located.path, reference.module, located.import_root, std::move(*pick));
    }
    if (!is_flask_app(located.analysis, reference.attribute, reference.called)) return std::nullopt;
    // Example: "create_app()" yields a factory because it is called, and a name that is not an
    // instance is a factory whether or not it is called.
    const bool factory = !contains(located.analysis.apps, reference.attribute) || reference.called;
    return found_in(located.analysis, located.path, reference.module, located.import_root,
                    Pick{reference.attribute, factory});
  }

  const Context& context_;
  const fileset::FileSet& files_;
  DetectorResult& result_;
};

}  // namespace

// No router class is given; the factory names match kFactoryNames.
const modules::AppClass& flask_class() {
  static const modules::AppClass spec{"flask", "Flask", "", {"create_app", "make_app"}};
  return spec;
}

// Every line is scanned and the last FLASK_APP assignment wins; for example `export
// FLASK_APP="app:create_app()"` yields app:create_app().
std::optional<std::string> flask_app_setting(std::string_view dotenv) {
  std::optional<std::string> value;
  size_t start = 0;
  while (start < dotenv.size()) {
    size_t end = dotenv.find('\n', start);
    if (end == std::string_view::npos) end = dotenv.size();
    std::string_view line = text::trim_white_space(dotenv.substr(start, end - start));
    start = end + 1;
    // Seven characters is the length of "export ".
    if (line.starts_with("export ")) line = text::trim_white_space(line.substr(7));
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || text::trim_white_space(line.substr(0, equals)) != "FLASK_APP") continue;
    std::string_view raw = text::trim_white_space(line.substr(equals + 1));
    if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
      // An unclosed quote keeps everything after the opening quote.
      const size_t close = raw.find(raw.front(), 1);
      raw = close == std::string_view::npos ? raw.substr(1) : raw.substr(1, close - 1);
    } else if (const size_t comment = raw.find(" #"); comment != std::string_view::npos) {
      raw = text::trim_white_space(raw.substr(0, comment));
    }
    value = std::string(raw);
  }
  return value;
}

void add_deploy_target(const Context& context, DetectorResult& result) {
  // The sources are tried in a fixed order and each runs only while nothing is found yet.
  Resolver resolver(context, result);
  std::optional<FoundApp> found;
  if (context.entrypoint) found = resolver.from_hint(*context.entrypoint);
  if (!found) found = resolver.from_flaskenv();
  if (!found) {
    found = resolver.from_deploy_files();
    // A validated deploy-file target outranks the search, whose pick is
    // shown as the alternative.
    if (auto searched = found ? resolver.discover() : std::nullopt) {
      std::vector<RankedTarget> ranked{
          RankedTarget{found->rank, found->path, found->module + ":" + found->attribute},
          RankedTarget{searched->rank, searched->path, searched->module + ":" + searched->attribute}};
      // The returned index is not used: found keeps the deploy-file target and only gains the
      // evidence that choose_best writes.
      choose_best(ranked, found->evidence);
    }
  }
  // Reached when neither a hint, .flaskenv nor a deploy file yields an app.
  if (!found) found = resolver.discover();
  // With no source yielding an app, TS506 lists where the search looked and no target is added.
  if (!found) {
    result.diagnostics.push_back(diag::ts506(context.app_dir, "Flask", kLookedFor));
    return;
  }
  // Flask serves factories as readily as instances (`flask run`, and WSGI
  // servers through `module:create_app()`): the framework is as certain.
  add_app_target(kFramework, "high", std::move(*found), result);
}

}  // namespace tessan::ecosystems::python::frameworks::flask
