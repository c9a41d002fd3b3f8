#include "ecosystems/go/discover.h"

#include <algorithm>
#include <array>
#include <set>

#include "ecosystems/go/go_mod.h"
#include "ecosystems/go/source_facts.h"
#include "ecosystems/stacks/read_each.h"

namespace tessan::ecosystems::go {

namespace {

using stacks::RawStackProject;

/// Go files read per module at most: enough for the directories looked
/// at, bounded for a repository of generated code.
constexpr size_t kMaxSourcesRead = 256;

struct Framework {
  std::string_view module;
  std::string_view name;
};

// Module paths without their major-version suffix.
constexpr std::array<Framework, 8> kFrameworks = {{
    {"github.com/gin-gonic/gin", "gin"},
    {"github.com/labstack/echo", "echo"},
    {"github.com/gofiber/fiber", "fiber"},
    {"github.com/go-chi/chi", "chi"},
    {"github.com/gorilla/mux", "gorilla-mux"},
    {"connectrpc.com/connect", "connect"},
    {"github.com/bufbuild/connect-go", "connect"},
    {"github.com/beego/beego", "beego"},
}};

std::string_view parent_dir(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

/// `path` relative to `dir` (both in file-set notation).
std::string_view relative_to(std::string_view dir, std::string_view path) {
  return dir.empty() ? path : path.substr(dir.size() + 1);
}

/// Whether a file of the module is worth reading: one in the module's own
/// directory or in `cmd/<name>/`, any `main.go`, and the files of a
/// directory that holds or contains a Node package (which may embed its
/// build).
bool worth_reading(std::string_view relative, const std::set<std::string, std::less<>>& asset_dirs) {
  const std::string_view dir = parent_dir(relative);
  if (dir.empty()) return true;
  if (relative.ends_with("/main.go")) return true;
  if (dir.starts_with("cmd/") && dir.find('/', 4) == std::string_view::npos) return true;
  return asset_dirs.contains(dir);
}

bool starts_dir(std::string_view path, std::string_view dir) {
  return dir.empty() || (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

/// Node package directories inside the module and every directory between
/// them and the module, relative to the module.
std::set<std::string, std::less<>> asset_dirs(const std::vector<std::string>& package_dirs,
                                              std::string_view module_dir) {
  std::set<std::string, std::less<>> out;
  for (const std::string& package_dir : package_dirs) {
    if (!starts_dir(package_dir, module_dir)) continue;
    std::string_view rel = relative_to(module_dir, package_dir);
    while (!rel.empty()) {
      out.emplace(rel);
      rel = parent_dir(rel);
    }
  }
  return out;
}

/// Whether `path` belongs to a module nested inside `module_dir`: whether a
/// directory between the two holds a go.mod. Each ancestor is looked up
/// once, so the cost is the path's depth, whatever the number of modules.
bool inside_other_module(std::string_view path, std::string_view module_dir,
                         const std::set<std::string_view>& module_dirs) {
  for (std::string_view dir = parent_dir(path); dir.size() > module_dir.size(); dir = parent_dir(dir)) {
    if (module_dirs.contains(dir)) return true;
  }
  return false;
}

struct MainPackages {
  std::set<std::string> dirs;           ///< relative to the module, "" for its own
  std::set<std::string> listening_dirs;
  std::vector<std::string> embeds;      ///< repository paths
  std::vector<model::Evidence> evidence;
};

MainPackages read_sources(const fileset::FileSet& files, std::string_view module_dir,
                          const std::set<std::string_view>& module_dirs, const std::vector<std::string>& package_dirs) {
  MainPackages out;
  const auto assets = asset_dirs(package_dirs, module_dir);
  size_t read = 0;
  for (std::string_view path : files.under(module_dir)) {
    if (!path.ends_with(".go") || path.ends_with("_test.go")) continue;
    const std::string_view relative = relative_to(module_dir, path);
    if (!worth_reading(relative, assets) || inside_other_module(path, module_dir, module_dirs)) continue;
    if (++read > kMaxSourcesRead) break;
    const auto text = files.read_str(path);
    if (!text) continue;
    const GoSourceFacts facts = read_source_facts(*text);
    const std::string dir(parent_dir(relative));
    if (facts.package == "main") {
      out.dirs.insert(dir);
      if (facts.listens) {
        out.listening_dirs.insert(dir);
        out.evidence.push_back(stacks::marker(std::string(path), "package main starts an HTTP server"));
      }
    }
    for (const std::string& embed : facts.embeds) {
      const std::string_view file_dir = parent_dir(path);
      out.embeds.push_back(file_dir.empty() ? embed : std::string(file_dir) + "/" + embed);
      out.evidence.push_back(stacks::marker(std::string(path), "embeds " + embed));
    }
  }
  return out;
}

/// The package to build: the one main package that listens, else the only
/// main package.
std::optional<std::string> build_target(const MainPackages& mains) {
  const auto& pick = mains.listening_dirs.size() == 1 ? mains.listening_dirs : mains.dirs;
  if (pick.size() != 1) return std::nullopt;
  return *pick.begin() == "" ? std::string(".") : "./" + *pick.begin();
}

void add_requirements(RawStackProject& project, const GoMod& mod) {
  for (const GoRequire& req : mod.requires_) {
    stacks::add_declared(project, req.path, req.version, req.indirect ? "indirect" : "require");
    if (req.indirect) continue;
    const std::string_view base = without_major_version(req.path);
    for (const Framework& f : kFrameworks) {
      if (base != f.module) continue;
      stacks::add_framework(project, f.name, stacks::declared_evidence(project.manifest.path, req.path));
    }
  }
}

}  // namespace

std::vector<RawStackProject> discover(const fileset::FileSet& files, const std::vector<std::string>& dirs) {
  if (dirs.empty()) return {};
  const std::vector<std::string> package_dirs = files.dirs_with("package.json");
  const std::set<std::string_view> module_dirs(dirs.begin(), dirs.end());
  return stacks::read_each(files, dirs, {"go.mod", "go", "Go", "go", "go-modules"},
                           [&](stacks::RawStackProject& project, const std::string& text, const std::string& dir) {
    const GoMod mod = read_go_mod(text);
    if (mod.module) {
      const size_t slash = mod.module->rfind('/');
      project.name = slash == std::string::npos ? *mod.module : mod.module->substr(slash + 1);
    }
    if (mod.go) project.runtimes.push_back({"go", project.manifest.path, *mod.go});
    if (mod.toolchain) project.runtimes.push_back({"go-toolchain", project.manifest.path, *mod.toolchain});
    add_requirements(project, mod);
    const MainPackages mains = read_sources(files, dir, module_dirs, package_dirs);
    // A module without a main package is a library, whatever it requires.
    if (mains.dirs.empty()) return false;
    project.serves_without_framework = !mains.listening_dirs.empty();
    project.build_target = build_target(mains);
    project.asset_paths = mains.embeds;
    project.evidence.insert(project.evidence.end(), mains.evidence.begin(), mains.evidence.end());
    return true;
  });
}

}  // namespace tessan::ecosystems::go
