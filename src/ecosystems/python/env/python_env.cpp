#include "ecosystems/python/env/python_env.h"

#include <algorithm>
#include <cctype>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "ecosystems/env/example_files.h"
#include "ecosystems/env/sources.h"
#include "ecosystems/env/work_budget.h"
#include "ecosystems/python/env/call_reads.h"
#include "ecosystems/python/env/literals.h"
#include "ecosystems/python/env/module_imports.h"
#include "ecosystems/python/env/settings_classes.h"
#include "fileset/paths.h"
#include "fileset/source_text.h"
#include "lib/pysyntax/parser.h"
#include "lib/text/contains.h"

namespace tessan::ecosystems::python::env {

namespace {

using PathSet = std::set<std::string, std::less<>>;

/// Names of the modules and packages where applications keep their settings.
constexpr std::array<std::string_view, 4> kSettingsNames = {"settings", "config", "conf", "env"};
/// How far names travel through chains of imports (`local` from `prod`
/// from `base`): enough for split settings, bounded for hostile ones.
constexpr int kImportRounds = 4;

/// What a module's text alone settles before any parsing: whether it may
/// read a variable (every read form needs one of these words in its module,
/// its import) and whether it names `BaseSettings`. (Whether it holds a
/// class is asked only of the applications where some module does.)
struct ModuleWords {
  bool may_read = false;
  bool names_settings = false;
};

ModuleWords module_words(std::string_view text) {
  // One search per word: each tests sixteen positions at once, which a
  // single pass testing every word at every position does not beat.
  constexpr std::array<std::string_view, 5> kReadWords = {"environ", "getenv", "decouple", "starlette",
                                                          "dj_database_url"};
  ModuleWords out;
  out.may_read = std::any_of(kReadWords.begin(), kReadWords.end(),
                             [&](std::string_view word) { return text::contains(text, word); });
  out.names_settings = text::contains(text, "BaseSettings");
  return out;
}

bool is_settings_name(std::string_view name) {
  return std::find(kSettingsNames.begin(), kSettingsNames.end(), name) != kSettingsNames.end();
}

/// Whether a module is `settings.py`, `config.py`, ... or lies below a
/// directory of such a name (a split settings package), below `dir`.
bool is_settings_module(std::string_view path, std::string_view dir) {
  std::string_view rest = dir.empty() ? path : path.substr(dir.size() + 1);
  while (true) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) break;
    if (is_settings_name(rest.substr(0, slash))) return true;
    rest.remove_prefix(slash + 1);
  }
  return rest.ends_with(".py") && is_settings_name(rest.substr(0, rest.size() - 3));
}

struct Source {
  std::string path;
  std::string text;
  ModuleWords words;
  std::vector<FromImport> imports;
  /// Per import, the module of the application it names, when it names one.
  std::vector<std::optional<std::string>> targets;
};

/// The modules of the application read in the order that spends the budget
/// on the ones that decide the variables.
class OrderedReading {
 public:
  OrderedReading(const fileset::FileSet& files, std::string_view dir, const std::vector<std::string_view>& modules)
      : reader_(files, dir, fileset::read_python_source), dir_(dir), modules_(modules.begin(), modules.end()) {
    module_paths_.reserve(modules_.size());
    for (const std::string& path : modules_) module_paths_.insert(path);
  }

  std::vector<Source> read(const std::vector<std::string_view>& modules, const std::vector<std::string>& first,
                           std::vector<model::Diagnostic>& diagnostics) {
    for (const std::string& path : first) take(path);
    for (std::string_view path : modules) {
      if (is_settings_module(path, dir_)) take(path);
    }
    const size_t leading = sources_.size();
    std::vector<std::string> packages;
    for (size_t i = 0; i < leading; ++i) {
      // `take` may grow the list: copied, not referenced.
      const std::vector<std::optional<std::string>> targets = sources_[i].targets;
      for (const auto& target : targets) {
        if (target) take(*target);
      }
      named_packages(sources_[i].text, packages);
    }
    // Then the application's own packages that its settings name (Django's
    // INSTALLED_APPS): their views and tasks run in the deployment.
    for (const std::string& package : packages) {
      const std::string prefix = package + "/";
      for (auto it = modules_.lower_bound(prefix); it != modules_.end() && it->starts_with(prefix); ++it) take(*it);
    }
    for (std::string_view path : modules) take(path);
    reader_.finish(diagnostics);
    return std::move(sources_);
  }

 private:
  /// The project packages (`<dir>/<name>/__init__.py` exists) whose names
  /// start a quoted dotted name in `text`, such as `'orders'` or
  /// `'orders.apps.OrdersConfig'`, each once, in order of appearance.
  void named_packages(std::string_view text, std::vector<std::string>& out) const {
    for (size_t at = text.find_first_of("'\""); at != std::string_view::npos;
         at = text.find_first_of("'\"", at + 1)) {
      size_t end = at + 1;
      while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
      if (end == at + 1 || end >= text.size() || (text[end] != text[at] && text[end] != '.')) continue;
      std::string package = fileset::path_in(dir_, text.substr(at + 1, end - at - 1));
      if (modules_.contains(package + "/__init__.py") &&
          std::find(out.begin(), out.end(), package) == out.end()) {
        out.push_back(std::move(package));
      }
      at = end - 1;
    }
  }

  void take(std::string_view path) {
    const auto known = module_paths_.find(path);
    if (known == module_paths_.end() || !taken_.insert(*known).second) return;
    auto text = reader_.read(path);
    if (!text) return;
    Source source;
    source.path = path;
    source.text = std::move(*text);
    // Each module's words and imports are found once, here, for the order
    // of reading and for the ties between the modules alike.
    source.words = module_words(source.text);
    source.imports = from_imports(source.text);
    source.targets.reserve(source.imports.size());
    for (const FromImport& import : source.imports) {
      source.targets.push_back(resolve_import(source.path, import, dir_, module_paths_));
    }
    sources_.push_back(std::move(source));
  }

  ecosystems::env::SourceReader reader_;
  std::string dir_;
  PathSet modules_;
  ModulePaths module_paths_;  ///< views of `modules_`
  ModulePaths taken_;         ///< views of `modules_`
  std::vector<Source> sources_;
};

/// The modules whose reads are searched, tied by their imports so that the
/// names one defines (`env = environ.Env()`, a wrapper function, `import
/// os` for a star import) are known in the modules that import them.
class ReadingModules {
 public:
  /// `sources` must outlive this.
  explicit ReadingModules(const std::vector<Source>& sources) {
    std::map<std::string_view, size_t> index;
    for (size_t i = 0; i < sources.size(); ++i) index.emplace(sources[i].path, i);
    imports_.resize(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
      const Source& source = sources[i];
      for (size_t k = 0; k < source.imports.size(); ++k) {
        const auto& target = source.targets[k];
        const auto it = target ? index.find(*target) : index.end();
        if (it != index.end() && it->second != i) imports_[i].emplace_back(&source.imports[k], it->second);
      }
    }
    active_.assign(sources.size(), false);
    for (size_t i = 0; i < sources.size(); ++i) active_[i] = sources[i].words.may_read;
    // A module that imports from a reading module may use what it defines.
    for (int round = 0; round < kImportRounds; ++round) {
      bool grew = false;
      for (size_t i = 0; i < sources.size(); ++i) {
        if (active_[i]) continue;
        for (const auto& [import, target] : imports_[i]) {
          if (active_[target]) {
            active_[i] = grew = true;
            break;
          }
        }
      }
      if (!grew) break;
    }
  }

  bool active(size_t i) const { return active_[i]; }

  /// Hands the bindings along the imports until nothing changes (bounded).
  void propagate(std::map<size_t, ModuleReads>& reads) const {
    for (int round = 0; round < kImportRounds; ++round) {
      bool grew = false;
      for (auto& [i, module] : reads) {
        for (const auto& [import, target] : imports_[i]) {
          const auto from = reads.find(target);
          if (from != reads.end() && module.bindings().absorb(from->second.bindings(), *import)) grew = true;
        }
      }
      if (!grew) break;
    }
  }

 private:
  std::vector<std::vector<std::pair<const FromImport*, size_t>>> imports_;
  std::vector<bool> active_;
};

}  // namespace

PythonEnvScan python_env_vars(const fileset::FileSet& files, std::string_view dir,
                              const ecosystems::env::ManifestDirs* manifests, const std::vector<std::string>& first) {
  if (dir == ".") dir = {};
  PythonEnvScan out;
  const auto listed = ecosystems::env::own_source_files(
      files, dir, [](std::string_view name) { return name.ends_with(".py"); }, {}, manifests);
  OrderedReading reading(files, dir, listed);
  const std::vector<Source> sources = reading.read(listed, first, out.diagnostics);
  const ReadingModules tied(sources);

  // Trees are parsed only where something needs one: the constants of a
  // read whose name is not spelled in literals, and the classes of the
  // application's modules once one of them names BaseSettings. Most
  // modules need neither; their reads are matched on tokens alone.
  std::map<size_t, pysyntax::Module> trees;
  auto tree = [&](size_t i) -> const pysyntax::Module& {
    auto it = trees.find(i);
    if (it == trees.end()) it = trees.emplace(i, pysyntax::parse_module(sources[i].text)).first;
    return it->second;
  };
  std::map<size_t, ModuleReads> reads;
  bool settings_named = false;
  bool reads_spent = false;
  for (size_t i = 0; i < sources.size(); ++i) {
    settings_named = settings_named || sources[i].words.names_settings;
    if (tied.active(i)) reads.emplace(i, ModuleReads(sources[i].text, sources[i].path)).first->second.bind_objects();
  }
  tied.propagate(reads);
  for (auto& [i, module] : reads) module.bind_objects();
  for (auto& [i, module] : reads) module.find_wrappers();
  tied.propagate(reads);
  // Records in path order, whatever order the modules were read in.
  std::vector<std::pair<std::string_view, size_t>> by_path;
  for (const auto& [i, module] : reads) by_path.emplace_back(sources[i].path, i);
  std::sort(by_path.begin(), by_path.end());
  for (const auto& [path, i] : by_path) {
    if (reads_spent) break;
    std::optional<StringConstants> constants;
    const std::function<const StringConstants&()> constants_of_module = [&, i]() -> const StringConstants& {
      if (!constants) constants = module_string_constants(tree(i));
      return *constants;
    };
    reads.at(i).find_reads(constants_of_module, out.reads, out.diagnostics);
    reads_spent = out.reads.size() >= ecosystems::env::kMaxReadsPerApplication;
  }
  if (settings_named) {
    std::vector<ClassSummary> classes;
    for (size_t i = 0; i < sources.size(); ++i) {
      if (!text::contains(sources[i].text, "class")) continue;
      auto summaries = summarize_classes(tree(i), sources[i].path);
      classes.insert(classes.end(), std::make_move_iterator(summaries.begin()),
                     std::make_move_iterator(summaries.end()));
    }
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
  auto examples = ecosystems::env::example_file_vars(files, dir, ecosystems::env::compose_env_dirs(files, dir));
  out.reads.insert(out.reads.end(), std::make_move_iterator(examples.begin()), std::make_move_iterator(examples.end()));
  return out;
}

}  // namespace tessan::ecosystems::python::env
