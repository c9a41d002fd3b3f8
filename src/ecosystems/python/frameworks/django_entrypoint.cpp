#include "ecosystems/python/frameworks/django_entrypoint.h"

#include <algorithm>
#include <tuple>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/app_target.h"
#include "ecosystems/python/frameworks/candidates.h"
#include "ecosystems/python/modules/module_paths.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::frameworks::django {

namespace {

constexpr std::string_view kFramework = "django";
constexpr std::string_view kDisplay = "Django";
constexpr std::string_view kVariable = "DJANGO_SETTINGS_MODULE";
using modules::kBoundDetail;
/// Module files of a split settings package that may hold the setting.
constexpr std::string_view kSettingsSiblings[] = {"__init__.py", "base.py", "common.py"};
/// How far below the project `manage.py` is looked for.
constexpr size_t kMaxManageDepth = 4;

/// Django modules are read for their names and string settings only.
const modules::AppClass& no_class() {
  static const modules::AppClass spec{"django", "", "", {}};
  return spec;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\'; }

size_t skip_space(std::string_view text, size_t pos) {
  while (pos < text.size() && is_space(text[pos])) ++pos;
  return pos;
}

/// Where the `manage.py` of the project lies: its directory, or its `src`.
struct Manage {
  std::string path;
  std::string root;  ///< the directory holding it, "." for the scan root
};

std::string record_dir(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

std::string dir_of(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

/// What a settings file says about one setting.
enum class Setting { absent, text, other };

Setting lookup(const modules::ModuleAnalysis& analysis, std::string_view name, std::string& value) {
  // The last plain-text binding wins, as at run time; a binding to anything
  // else is reported when no text is found.
  bool found = false;
  for (const auto& text : analysis.texts) {
    if (text.name == name) {
      value = text.value;
      found = true;
    }
  }
  if (found) return Setting::text;
  return contains(analysis.non_text_bindings, name) ? Setting::other : Setting::absent;
}

class Resolver {
 public:
  Resolver(const Context& context, DetectorResult& result)
      : context_(context), files_(context.file_set), result_(result) {}

  std::optional<FoundApp> from_hint(std::string_view entrypoint) {
    const auto reference = parse_app_reference(entrypoint, false);
    const modules::ModuleFile* file = nullptr;
    std::vector<modules::ModuleFile> candidates;
    if (reference && !reference->called) {
      candidates = modules::module_files(context_.dir, reference->module);
      if (const auto manage = find_manage(); manage && manage->root != own_dir()) {
        for (auto& candidate : modules::module_files_in_root(manage->root, reference->module)) {
          candidates.push_back(std::move(candidate));
        }
      }
      for (const auto& candidate : candidates) files_.allow_script(candidate.path);
      file = modules::first_listed(files_, candidates);
    }
    if (!file) {
      result_.diagnostics.push_back(diag::of("TS503", {entrypoint}));
      return std::nullopt;
    }
    const auto analysis = read_module(files_, file->path, no_class(), result_.diagnostics);
    if (!analysis) {
      result_.diagnostics.push_back(diag::of("TS503", {entrypoint}));
      return std::nullopt;
    }
    if (!analysis->bound_names.contains(reference->attribute)) {
      result_.diagnostics.push_back(diag::of("TS504", {entrypoint}));
      return std::nullopt;
    }
    std::string unused;
    if (lookup(*analysis, reference->attribute, unused) == Setting::text) {
      // A string is never a WSGI or ASGI callable.
      result_.diagnostics.push_back(diag::ts507(context_.app_dir, entrypoint, kDisplay));
      return std::nullopt;
    }
    FoundApp found = make_found(*file, reference->module, reference->attribute, *analysis, "");
    found.source = "hint";
    found.evidence.push_back(config_evidence(file->path, "hint", entrypoint));
    return found;
  }

  std::optional<FoundApp> from_settings() {
    const auto manage = find_manage();
    std::optional<std::string> settings;
    std::string root;
    if (manage) {
      const auto text = fileset::read_python_source(files_, manage->path);
      // An inventory's manage.py not uploaded yet decides on a later call.
      if (!text && files_.is_pending(manage->path)) return std::nullopt;
      if (text) settings = settings_default(*text);
      root = manage->root;
    }
    if (!settings) {
      // A project without manage.py (or whose manage.py sets no default)
      // names its settings in a package's wsgi.py or asgi.py.
      for (const std::string& path : server_modules()) {
        files_.allow_script(path);
        const auto text = fileset::read_python_source(files_, path);
        if (!text) continue;
        if ((settings = settings_default(*text))) {
          root = record_dir(dir_of(path));
          break;
        }
      }
    }
    if (!settings) {
      return fail("no DJANGO_SETTINGS_MODULE default in manage.py or in the wsgi.py or asgi.py of a package");
    }
    if (!modules::is_dotted_identifier(*settings)) {
      return fail(diag::fill("DJANGO_SETTINGS_MODULE `{}` is not a module name", {*settings}));
    }
    root = settings_root(root, *settings);
    const auto settings_files = modules::module_files_in_root(root, *settings);
    const modules::ModuleFile* named = modules::first_listed(files_, settings_files);
    if (!named) return fail(diag::fill("settings module `{}` not found under `{}`", {*settings, root}));

    // The named module first (it overrides what it imports), then the
    // usual modules of a split settings package.
    std::vector<std::string> paths{named->path};
    const std::string package = dir_of(named->path);
    const bool in_package = named->path.ends_with("/__init__.py") ||
                            (std::count(settings->begin(), settings->end(), '.') >= 2 &&
                             files_.contains(fileset::path_in(package, "__init__.py")));
    if (in_package) {
      for (std::string_view sibling : kSettingsSiblings) {
        std::string path = fileset::path_in(package, sibling);
        if (path != named->path) paths.push_back(std::move(path));
      }
    }
    std::vector<modules::ModuleAnalysis> analyses;
    std::vector<std::string> read_paths;
    for (const auto& path : paths) {
      auto analysis = read_module(files_, path, no_class(), result_.diagnostics);
      if (!analysis) continue;
      sets_static_root_ = sets_static_root_ || analysis->bound_names.contains("STATIC_ROOT");
      analyses.push_back(std::move(*analysis));
      read_paths.push_back(path);
    }
    // What the settings name, then the conventional `wsgi` and `asgi`
    // modules of the settings' package and of each package above it, each
    // as a module or a package.
    std::vector<Attempt> attempts;
    for (std::string_view setting : {"WSGI_APPLICATION", "ASGI_APPLICATION"}) {
      for (size_t i = 0; i < analyses.size(); ++i) {
        std::string value;
        const Setting found = lookup(analyses[i], setting, value);
        if (found == Setting::absent) continue;
        if (found == Setting::other) {
          return fail(diag::fill("{} in `{}` is not a dotted path text", {setting, read_paths[i]}));
        }
        attempts.push_back(Attempt{value, std::string(setting), read_paths[i], setting == "WSGI_APPLICATION" ? "wsgi" : "asgi"});
        break;
      }
    }
    for (std::string package = *settings; package.find('.') != std::string::npos;) {
      package = package.substr(0, package.rfind('.'));
      for (std::string_view kind : {"wsgi", "asgi"}) {
        std::string dotted = package + "." + std::string(kind) + ".application";
        const bool named_already = std::any_of(attempts.begin(), attempts.end(),
                                               [&](const Attempt& a) { return a.dotted == dotted; });
        if (named_already) continue;
        std::string setting = kind == "wsgi" ? "default WSGI_APPLICATION" : "default ASGI_APPLICATION";
        attempts.push_back(Attempt{std::move(dotted), std::move(setting), named->path, std::string(kind)});
      }
    }
    std::vector<std::string> tried;
    for (const Attempt& attempt : attempts) {
      std::string why;
      auto found = try_dotted(root, attempt, why);
      if (found) return found;
      if (why.empty()) return std::nullopt;  // not readable (yet): nothing certain to say
      tried.push_back(std::move(why));
    }
    return fail(diag::fill("tried {}", {join(tried)}));
  }

  /// The first deploy-file target that names an application object the
  /// project binds; why the others do not is recorded.
  std::optional<FoundApp> from_deploy_files() {
    for (size_t i = 0; i < context_.declared.size(); ++i) {
      const DeclaredTarget& target = context_.declared[i];
      auto miss = [&](std::string reason) { result_.declared_misses.push_back(DeclaredMiss{i, std::move(reason)}); };
      const auto candidates = declared_module_files(files_, context_.dir, target);
      const modules::ModuleFile* file = modules::first_listed(files_, candidates);
      if (!file) {
        miss(diag::fill("module `{}` not found", {target.module}));
        continue;
      }
      std::vector<model::Diagnostic> ignored;
      const auto analysis = read_module(files_, file->path, no_class(), ignored);
      if (!analysis) continue;  // not uploaded yet
      const std::string attribute = declared_attribute(target);
      std::string unused;
      if (!analysis->bound_names.contains(attribute) || lookup(*analysis, attribute, unused) == Setting::text) {
        miss(diag::fill("`{}` binds no application `{}`", {file->path, attribute}));
        continue;
      }
      FoundApp found = make_found(*file, target.module, attribute, *analysis, target.kind);
      found.source = "deploy-file";
      found.evidence.push_back(declared_evidence(target));
      return found;
    }
    return std::nullopt;
  }

 /// Whether a settings module read binds STATIC_ROOT.
  bool sets_static_root() const { return sets_static_root_; }

 private:
  std::string own_dir() const { return context_.dir.empty() ? std::string(".") : context_.dir; }

  /// The project's `manage.py`: the shallowest below the project (at most
  /// `kMaxManageDepth` directories down), the first in byte order among
  /// equals.
  std::optional<Manage> find_manage() const {
    const std::string own = context_.dir == "." ? std::string() : context_.dir;
    std::optional<Manage> best;
    size_t best_depth = 0;
    // Every directory asked about lies at or below the project.
    for (const std::string& dir : files_.dirs_with("manage.py", own)) {
      const std::string_view below = std::string_view(dir).substr(std::min(dir.size(), own.empty() ? 0 : own.size() + 1));
      const size_t depth = below.empty() ? 0 : size_t(std::count(below.begin(), below.end(), '/')) + 1;
      if (depth > kMaxManageDepth || (best && depth >= best_depth)) continue;
      best = Manage{fileset::path_in(dir, "manage.py"), dir.empty() ? std::string(".") : dir};
      best_depth = depth;
    }
    return best;
  }

  /// The `wsgi.py` and `asgi.py` of the project's packages, at most
  /// `kMaxManageDepth` directories down: shallowest first, then in byte
  /// order, `wsgi.py` before `asgi.py` in one package. Test packages are
  /// left out.
  std::vector<std::string> server_modules() const {
    const std::string own = context_.dir == "." ? std::string() : context_.dir;
    std::vector<std::tuple<size_t, std::string, int>> found;
    const std::vector<std::string_view> names = {"wsgi.py", "asgi.py"};
    const auto dirs = files_.dirs_with_each(names, own);
    for (size_t n = 0; n < names.size(); ++n) {
      for (const std::string& dir : dirs[n]) {
        // Packages only: not the project's own directory.
        if (dir == own) continue;
        const std::string_view below = std::string_view(dir).substr(own.empty() ? 0 : own.size() + 1);
        const size_t depth = size_t(std::count(below.begin(), below.end(), '/')) + 1;
        if (depth > kMaxManageDepth || !files_.contains(fileset::path_in(dir, "__init__.py"))) continue;
        const bool in_tests = ("/" + std::string(below) + "/").find("/tests/") != std::string::npos ||
                              ("/" + std::string(below) + "/").find("/test/") != std::string::npos;
        if (in_tests) continue;
        found.emplace_back(depth, dir, int(n));
      }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& [depth, dir, n] : found) out.push_back(fileset::path_in(dir, names[size_t(n)]));
    return out;
  }

  /// The import root from which `settings` resolves: the directory of
  /// `manage.py`, else the nearest of its ancestors up to the project.
  std::string settings_root(const std::string& start, std::string_view settings) const {
    const std::string own = context_.dir.empty() ? std::string(".") : context_.dir;
    for (std::string root = start;;) {
      if (modules::first_listed(files_, modules::module_files_in_root(root, settings))) return root;
      if (root == own || root == ".") return start;
      root = record_dir(root);
    }
  }

  std::optional<FoundApp> fail(std::string_view what) {
    result_.diagnostics.push_back(diag::ts506(context_.app_dir, kDisplay, what));
    return std::nullopt;
  }

  FoundApp make_found(const modules::ModuleFile& file, std::string module, std::string attribute,
                      const modules::ModuleAnalysis& analysis, std::string_view kind) {
    FoundApp found;
    found.path = file.path;
    found.module = std::move(module);
    found.import_root = file.import_root;
    found.attribute = std::move(attribute);
    if (kind.empty()) {
      // A caller's entrypoint: an ASGI application is one built by
      // get_asgi_application, or any in a module named `asgi`.
      const bool asgi = std::any_of(analysis.calls.begin(), analysis.calls.end(), [&](const modules::BoundCall& c) {
        return c.name == found.attribute && c.callee == "get_asgi_application";
      }) || found.module == "asgi" || found.module.ends_with(".asgi");
      kind = asgi ? "asgi" : "wsgi";
    }
    found.kind = std::string(kind);
    return found;
  }

  /// One place the application may be: a dotted `module.attribute`, what
  /// named it, and the kind of server it is for.
  struct Attempt {
    std::string dotted;
    std::string setting;
    std::string settings_path;
    std::string kind;
  };

  static std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : "; ") + part;
    return out;
  }

  /// The application `module.attribute` an attempt names, checked: the
  /// module (plain or package) exists under the import root and binds the
  /// attribute. Otherwise nothing, with `why` saying what was tried (left
  /// empty while the module is not readable yet).
  std::optional<FoundApp> try_dotted(const std::string& root, const Attempt& attempt, std::string& why) {
    const std::string_view dotted = attempt.dotted;
    const size_t dot = dotted.rfind('.');
    if (dot == std::string_view::npos || !modules::is_dotted_identifier(dotted)) {
      why = diag::fill("{} `{}` in `{}` (not a dotted path to an application)",
                       {attempt.setting, dotted, attempt.settings_path});
      return std::nullopt;
    }
    const std::string module(dotted.substr(0, dot));
    const std::string attribute(dotted.substr(dot + 1));
    const auto candidates = modules::module_files_in_root(root, module);
    for (const auto& candidate : candidates) files_.allow_script(candidate.path);
    const modules::ModuleFile* file = modules::first_listed(files_, candidates);
    if (!file) {
      why = diag::fill("`{}` named by {} (no module or package under `{}`)", {module, attempt.setting, root});
      return std::nullopt;
    }
    const auto analysis = read_module(files_, file->path, no_class(), result_.diagnostics);
    if (!analysis) return std::nullopt;
    if (!analysis->bound_names.contains(attribute)) {
      why = diag::fill("`{}` named by {} (`{}` does not bind `{}`)", {module, attempt.setting, file->path, attribute});
      return std::nullopt;
    }
    FoundApp found = make_found(*file, module, attribute, *analysis, attempt.kind);
    found.source = "inferred";
    found.evidence.push_back(config_evidence(attempt.settings_path, attempt.setting, found.module + ":" + found.attribute));
    found.evidence.push_back(
        model::Evidence{"app-instance", file->path, std::nullopt, diag::fill(kBoundDetail, {attribute})});
    return found;
  }

  const Context& context_;
  const fileset::FileSet& files_;
  DetectorResult& result_;
  bool sets_static_root_ = false;
};

}  // namespace

std::optional<std::string> settings_default(std::string_view text) {
  for (size_t at = text.find(kVariable); at != std::string_view::npos; at = text.find(kVariable, at + 1)) {
    size_t pos = at + kVariable.size();
    if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) continue;
    pos = skip_space(text, pos + 1);
    if (pos < text.size() && text[pos] == ']') {
      pos = skip_space(text, pos + 1);
      if (pos >= text.size() || text[pos] != '=') continue;
    } else if (pos >= text.size() || text[pos] != ',') {
      continue;
    }
    pos = skip_space(text, pos + 1);
    if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\'')) continue;
    const char quote = text[pos];
    const size_t end = text.find_first_of(std::string{quote, '\n'}, pos + 1);
    if (end == std::string_view::npos || text[end] != quote) continue;
    return std::string(text.substr(pos + 1, end - pos - 1));
  }
  return std::nullopt;
}

void add_deploy_target(const Context& context, DetectorResult& result) {
  Resolver resolver(context, result);
  std::optional<FoundApp> found;
  if (context.entrypoint) found = resolver.from_hint(*context.entrypoint);
  if (!found) {
    // The settings outrank a deploy file; a deploy file's target stands in
    // when the settings name nothing that resolves.
    found = resolver.from_settings();
    auto declared = resolver.from_deploy_files();
    if (found && declared && found->module == declared->module && found->attribute == declared->attribute) {
      // Both name the same object: the deploy file states outright how it
      // is served, and the settings' finding stays as evidence.
      declared->evidence.insert(declared->evidence.end(), found->evidence.begin(), found->evidence.end());
      found = std::move(declared);
    } else if (found && declared) {
      std::vector<RankedTarget> ranked{
          RankedTarget{Rank::configuration, found->path, found->module + ":" + found->attribute},
          RankedTarget{Rank::deploy_file, declared->path, declared->module + ":" + declared->attribute}};
      choose_best(ranked, found->evidence);
    } else if (declared) {
      std::erase_if(result.diagnostics, [](const model::Diagnostic& d) { return d.code == "TS506"; });
      found = std::move(declared);
    }
  }
  if (!found) return;
  add_app_target(kFramework, "high", std::move(*found), result);
  if (!result.deploy_targets.empty()) result.deploy_targets.back().sets_static_root = resolver.sets_static_root();
}

}  // namespace tessan::ecosystems::python::frameworks::django
