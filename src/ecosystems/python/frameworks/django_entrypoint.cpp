#include "ecosystems/python/frameworks/django_entrypoint.h"

#include <algorithm>

#include "diag/diagnostics.h"
#include "ecosystems/python/frameworks/app_target.h"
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
      for (std::string_view sub : {std::string_view(), std::string_view("src")}) {
        for (const auto& package : modules::top_level_packages(files_, context_.dir, sub)) {
          for (std::string_view name : {"wsgi.py", "asgi.py"}) {
            const std::string path = fileset::path_in_record_dir(context_.dir, package + "/" + std::string(name));
            if (!files_.contains(path)) continue;
            files_.allow_script(path);
            const auto text = fileset::read_python_source(files_, path);
            if (!text) continue;
            if ((settings = settings_default(*text))) {
              root = record_dir(dir_of(path));
              break;
            }
          }
          if (settings) break;
        }
        if (settings) break;
      }
    }
    if (!settings) {
      return fail("no DJANGO_SETTINGS_MODULE default in manage.py or in the wsgi.py or asgi.py of a top-level package");
    }
    if (!modules::is_dotted_identifier(*settings)) {
      return fail(diag::fill("DJANGO_SETTINGS_MODULE `{}` is not a module name", {*settings}));
    }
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
    for (std::string_view setting : {"WSGI_APPLICATION", "ASGI_APPLICATION"}) {
      for (size_t i = 0; i < analyses.size(); ++i) {
        std::string value;
        const Setting found = lookup(analyses[i], setting, value);
        if (found == Setting::absent) continue;
        if (found == Setting::other) {
          return fail(diag::fill("{} in `{}` is not a dotted path text", {setting, read_paths[i]}));
        }
        const std::string kind = setting == "WSGI_APPLICATION" ? "wsgi" : "asgi";
        return from_dotted(root, value, setting, read_paths[i], kind);
      }
    }
    // Django's own default: the project package's wsgi module.
    const std::string top = settings->substr(0, settings->find('.'));
    return from_dotted(root, top + ".wsgi.application", "default WSGI_APPLICATION", named->path, "wsgi");
  }

 /// Whether a settings module read binds STATIC_ROOT.
  bool sets_static_root() const { return sets_static_root_; }

 private:
  std::string own_dir() const { return context_.dir.empty() ? std::string(".") : context_.dir; }

  std::optional<Manage> find_manage() const {
    for (std::string_view relative : {"manage.py", "src/manage.py"}) {
      std::string path = fileset::path_in(context_.dir, relative);
      if (files_.contains(path)) return Manage{path, record_dir(path)};
    }
    return std::nullopt;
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

  /// The application `module.attribute` named by a setting (or the
  /// default), checked: the module file exists under the import root and
  /// binds the attribute.
  std::optional<FoundApp> from_dotted(const std::string& root, std::string_view dotted, std::string_view setting,
                                      const std::string& settings_path, std::string_view kind) {
    const size_t dot = dotted.rfind('.');
    if (dot == std::string_view::npos || !modules::is_dotted_identifier(dotted)) {
      return fail(diag::fill("{} `{}` in `{}` is not a dotted path to an application", {setting, dotted, settings_path}));
    }
    const std::string module(dotted.substr(0, dot));
    const std::string attribute(dotted.substr(dot + 1));
    const auto candidates = modules::module_files_in_root(root, module);
    for (const auto& candidate : candidates) files_.allow_script(candidate.path);
    const modules::ModuleFile* file = modules::first_listed(files_, candidates);
    if (!file) return fail(diag::fill("module `{}` named by {} not found under `{}`", {module, setting, root}));
    const auto analysis = read_module(files_, file->path, no_class(), result_.diagnostics);
    if (!analysis) return std::nullopt;  // not readable (yet): nothing certain to say
    if (!analysis->bound_names.contains(attribute)) {
      return fail(diag::fill("`{}` does not bind `{}` named by {}", {file->path, attribute, setting}));
    }
    FoundApp found = make_found(*file, module, attribute, *analysis, kind);
    found.source = "inferred";
    found.evidence.push_back(config_evidence(settings_path, setting, found.module + ":" + found.attribute));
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
  if (!found) found = resolver.from_settings();
  if (!found) return;
  add_app_target(kFramework, "high", std::move(*found), result);
  if (!result.deploy_targets.empty()) result.deploy_targets.back().sets_static_root = resolver.sets_static_root();
}

}  // namespace tessan::ecosystems::python::frameworks::django
