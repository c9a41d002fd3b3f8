// The result records of a scan. Each record lists its fields once, in
// declaration order, through a static `fields()` table of (name, member
// pointer); the Python attributes, the JSON writer and the type stub are all
// derived from these tables, so they can never disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tessan::model {

/// One field of a record: its public name and where it lives.
template <class Owner, class T>
struct Field {
  std::string_view name;
  T Owner::*member;
  using owner_type = Owner;
  using value_type = T;
};

template <class Owner, class T>
constexpr Field<Owner, T> field(std::string_view name, T Owner::*member) {
  return {name, member};
}

struct Span {
  static constexpr std::string_view kName = "Span";
  uint32_t start_line = 0;
  uint32_t start_col = 0;
  uint32_t end_line = 0;
  uint32_t end_col = 0;
  static constexpr auto fields() {
    return std::make_tuple(field("start_line", &Span::start_line), field("start_col", &Span::start_col),
                           field("end_line", &Span::end_line), field("end_col", &Span::end_col));
  }
};

struct SourceRef {
  static constexpr std::string_view kName = "SourceRef";
  std::string path;
  std::optional<Span> span;
  static constexpr auto fields() {
    return std::make_tuple(field("path", &SourceRef::path), field("span", &SourceRef::span));
  }
};

struct Evidence {
  static constexpr std::string_view kName = "Evidence";
  std::string kind;
  std::string path;
  std::optional<Span> span;
  std::string detail;
  static constexpr auto fields() {
    return std::make_tuple(field("kind", &Evidence::kind), field("path", &Evidence::path),
                           field("span", &Evidence::span), field("detail", &Evidence::detail));
  }
};

struct Technology {
  static constexpr std::string_view kName = "Technology";
  std::string name;
  std::string kind;
  std::string role;
  std::string confidence;
  std::vector<Evidence> evidence;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &Technology::name), field("kind", &Technology::kind),
                           field("role", &Technology::role), field("confidence", &Technology::confidence),
                           field("evidence", &Technology::evidence));
  }
};

struct Entrypoint {
  static constexpr std::string_view kName = "Entrypoint";
  std::string kind;  ///< "asgi" (FastAPI, a Django ASGI_APPLICATION) or "wsgi" (Flask, Django)
  std::string module;
  std::string attribute;
  bool is_factory = false;
  std::string import_root;
  /// "hint" (the caller's option), "tool-fastapi" (`[tool.fastapi]`),
  /// "flask-app" (FLASK_APP in `.flaskenv`) or "inferred" (found by search
  /// or from Django's settings).
  std::string source;
  std::string as_string;
  static constexpr auto fields() {
    return std::make_tuple(field("kind", &Entrypoint::kind), field("module", &Entrypoint::module),
                           field("attribute", &Entrypoint::attribute), field("is_factory", &Entrypoint::is_factory),
                           field("import_root", &Entrypoint::import_root), field("source", &Entrypoint::source),
                           field("as_string", &Entrypoint::as_string));
  }
};

struct BuildScript {
  static constexpr std::string_view kName = "BuildScript";
  std::string name;
  std::string command;
  std::optional<std::string> package_manager;
  std::optional<std::string> package_manager_version;
  std::optional<std::vector<std::string>> argv;
  SourceRef source;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &BuildScript::name), field("command", &BuildScript::command),
                           field("package_manager", &BuildScript::package_manager),
                           field("package_manager_version", &BuildScript::package_manager_version),
                           field("argv", &BuildScript::argv), field("source", &BuildScript::source));
  }
};

struct DeclaredDep {
  static constexpr std::string_view kName = "DeclaredDep";
  std::string name;
  std::string raw;
  std::string specifier;
  std::vector<std::string> extras;
  std::optional<std::string> markers;
  std::string group;
  SourceRef source;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &DeclaredDep::name), field("raw", &DeclaredDep::raw),
                           field("specifier", &DeclaredDep::specifier), field("extras", &DeclaredDep::extras),
                           field("markers", &DeclaredDep::markers), field("group", &DeclaredDep::group),
                           field("source", &DeclaredDep::source));
  }
};

struct ManifestRef {
  static constexpr std::string_view kName = "ManifestRef";
  std::string path;
  std::string kind;
  static constexpr auto fields() {
    return std::make_tuple(field("path", &ManifestRef::path), field("kind", &ManifestRef::kind));
  }
};

struct DependencySet {
  static constexpr std::string_view kName = "DependencySet";
  std::string ecosystem;
  std::optional<std::string> package_manager;
  std::optional<std::string> package_manager_version;
  std::vector<ManifestRef> manifests;
  std::vector<DeclaredDep> declared;
  static constexpr auto fields() {
    return std::make_tuple(field("ecosystem", &DependencySet::ecosystem),
                           field("package_manager", &DependencySet::package_manager),
                           field("package_manager_version", &DependencySet::package_manager_version),
                           field("manifests", &DependencySet::manifests), field("declared", &DependencySet::declared));
  }
};

struct EnvVar {
  static constexpr std::string_view kName = "EnvVar";
  std::vector<std::string> names;
  bool required = false;
  bool case_sensitive = false;
  std::string value_kind;
  bool has_default = false;
  bool default_is_computed = false;
  std::string source;
  std::string origin_path;
  std::optional<Span> origin_span;
  std::string origin_symbol;
  std::string confidence;
  /// "client" when the value is built into code sent to browsers, else "server".
  std::string exposure = "server";
  /// The name holds a credential.
  bool secret = false;
  static constexpr auto fields() {
    return std::make_tuple(field("names", &EnvVar::names), field("required", &EnvVar::required),
                           field("case_sensitive", &EnvVar::case_sensitive), field("value_kind", &EnvVar::value_kind),
                           field("has_default", &EnvVar::has_default),
                           field("default_is_computed", &EnvVar::default_is_computed),
                           field("source", &EnvVar::source), field("origin_path", &EnvVar::origin_path),
                           field("origin_span", &EnvVar::origin_span), field("origin_symbol", &EnvVar::origin_symbol),
                           field("confidence", &EnvVar::confidence), field("exposure", &EnvVar::exposure),
                           field("secret", &EnvVar::secret));
  }
};

struct VersionPin {
  static constexpr std::string_view kName = "VersionPin";
  std::string source;
  std::string value;
  static constexpr auto fields() {
    return std::make_tuple(field("source", &VersionPin::source), field("value", &VersionPin::value));
  }
};

struct PythonInfo {
  static constexpr std::string_view kName = "PythonInfo";
  std::optional<std::string> requires_python;
  std::vector<VersionPin> version_pins;
  static constexpr auto fields() {
    return std::make_tuple(field("requires_python", &PythonInfo::requires_python),
                           field("version_pins", &PythonInfo::version_pins));
  }
};

struct NodeInfo {
  static constexpr std::string_view kName = "NodeInfo";
  std::optional<std::string> requires_node;
  std::vector<VersionPin> version_pins;
  static constexpr auto fields() {
    return std::make_tuple(field("requires_node", &NodeInfo::requires_node),
                           field("version_pins", &NodeInfo::version_pins));
  }
};

/// One runtime version pin of any stack, for example ("go", "go.mod", "1.22").
struct Runtime {
  static constexpr std::string_view kName = "Runtime";
  std::string name;
  std::string source;
  std::string value;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &Runtime::name), field("source", &Runtime::source),
                           field("value", &Runtime::value));
  }
};

/// A command a person would type to install, build, start or prepare an
/// application.
struct Command {
  static constexpr std::string_view kName = "Command";
  /// The text for a POSIX shell.
  std::string command;
  /// The words, absent when the text needs a shell.
  std::optional<std::vector<std::string>> argv;
  /// Directory it runs in, relative to the effective root ("." for the root).
  std::string cwd = ".";
  /// "package-script", "framework-default", "package-manager", "procfile",
  /// "dockerfile", "compose", "platform-config" or "inferred".
  std::string source;
  std::optional<std::string> source_path;
  static constexpr auto fields() {
    return std::make_tuple(field("command", &Command::command), field("argv", &Command::argv),
                           field("cwd", &Command::cwd), field("source", &Command::source),
                           field("source_path", &Command::source_path));
  }
};

/// How one application is installed, built, started and served.
struct DeployPlan {
  static constexpr std::string_view kName = "DeployPlan";
  std::optional<Command> install;
  std::optional<Command> build;
  std::optional<Command> start;
  std::optional<Command> dev;
  /// The one-off step before a new version serves, such as a migration.
  std::optional<Command> release;
  /// Directory the build leaves for a host to serve or run, relative to the
  /// effective root.
  std::optional<std::string> output_dir;
  /// "server" or "static".
  std::optional<std::string> serves;
  std::optional<uint32_t> port;
  /// Where the port came from, in the words of `Command::source`.
  std::optional<std::string> port_source;
  static constexpr auto fields() {
    return std::make_tuple(field("install", &DeployPlan::install), field("build", &DeployPlan::build),
                           field("start", &DeployPlan::start), field("dev", &DeployPlan::dev),
                           field("release", &DeployPlan::release), field("output_dir", &DeployPlan::output_dir),
                           field("serves", &DeployPlan::serves), field("port", &DeployPlan::port),
                           field("port_source", &DeployPlan::port_source));
  }
};

/// One process a deploy file runs.
struct DeployProcess {
  static constexpr std::string_view kName = "DeployProcess";
  /// "web", "worker", "release", a compose service name or a Dockerfile's
  /// final stage.
  std::string name;
  std::string command;
  std::optional<std::vector<std::string>> argv;
  std::optional<std::string> cwd;
  /// The application this process runs.
  std::optional<std::string> application_dir;
  static constexpr auto fields() {
    return std::make_tuple(field("name", &DeployProcess::name), field("command", &DeployProcess::command),
                           field("argv", &DeployProcess::argv), field("cwd", &DeployProcess::cwd),
                           field("application_dir", &DeployProcess::application_dir));
  }
};

/// A Dockerfile, Procfile, compose file or platform configuration.
struct DeployFile {
  static constexpr std::string_view kName = "DeployFile";
  std::string path;
  /// "dockerfile", "procfile", "compose", "fly", "render", "railway",
  /// "app-engine", "heroku", "vercel", "netlify", "uwsgi" or "gunicorn".
  std::string kind;
  /// "deploy", or "development" for development and test files.
  std::string role = "deploy";
  /// The application it deploys.
  std::optional<std::string> application_dir;
  std::vector<DeployProcess> processes;
  /// Container-side ports, sorted.
  std::vector<uint32_t> ports;
  /// Names of the variables it sets or expects, sorted; never a value.
  std::vector<std::string> env_names;
  static constexpr auto fields() {
    return std::make_tuple(field("path", &DeployFile::path), field("kind", &DeployFile::kind),
                           field("role", &DeployFile::role), field("application_dir", &DeployFile::application_dir),
                           field("processes", &DeployFile::processes), field("ports", &DeployFile::ports),
                           field("env_names", &DeployFile::env_names));
  }
};

struct Diagnostic {
  static constexpr std::string_view kName = "Diagnostic";
  std::string code;
  std::string severity;
  std::string message;
  std::optional<std::string> path;
  std::optional<Span> span;
  static constexpr auto fields() {
    return std::make_tuple(field("code", &Diagnostic::code), field("severity", &Diagnostic::severity),
                           field("message", &Diagnostic::message), field("path", &Diagnostic::path),
                           field("span", &Diagnostic::span));
  }
};

struct Application {
  static constexpr std::string_view kName = "Application";
  std::string application_dir;
  std::optional<std::string> name;
  std::vector<Technology> technologies;
  std::optional<Entrypoint> entrypoint;
  DeployPlan deploy;
  std::vector<DependencySet> dependencies;
  std::vector<BuildScript> build_scripts;
  std::vector<EnvVar> env_vars;
  std::optional<PythonInfo> python;
  std::optional<NodeInfo> node;
  /// Runtime pins of stacks other than Python and Node.
  std::vector<Runtime> runtimes;
  std::vector<Evidence> evidence;
  std::vector<Diagnostic> diagnostics;
  static constexpr auto fields() {
    return std::make_tuple(field("application_dir", &Application::application_dir),
                           field("name", &Application::name), field("technologies", &Application::technologies),
                           field("entrypoint", &Application::entrypoint), field("deploy", &Application::deploy),
                           field("dependencies", &Application::dependencies),
                           field("build_scripts", &Application::build_scripts),
                           field("env_vars", &Application::env_vars), field("python", &Application::python),
                           field("node", &Application::node), field("runtimes", &Application::runtimes),
                           field("evidence", &Application::evidence),
                           field("diagnostics", &Application::diagnostics));
  }
};

struct Workspace {
  static constexpr std::string_view kName = "Workspace";
  std::string kind;
  std::string path;
  bool virtual_root = false;
  std::vector<std::string> members;
  static constexpr auto fields() {
    return std::make_tuple(field("kind", &Workspace::kind), field("path", &Workspace::path),
                           field("virtual_root", &Workspace::virtual_root), field("members", &Workspace::members));
  }
};

struct FileRequest {
  static constexpr std::string_view kName = "FileRequest";
  std::string path;
  std::string reason;
  uint32_t priority = 0;
  static constexpr auto fields() {
    return std::make_tuple(field("path", &FileRequest::path), field("reason", &FileRequest::reason),
                           field("priority", &FileRequest::priority));
  }
};

struct ScanResult {
  static constexpr std::string_view kName = "ScanResult";
  uint32_t schema_version = 4;
  std::string root;
  std::string upload_root = ".";
  std::string scan_origin = ".";
  std::string status = "complete";
  std::string completeness = "complete";
  std::vector<FileRequest> file_requests;
  std::optional<Workspace> workspace;
  /// Every workspace found, the root's first.
  std::vector<Workspace> workspaces;
  std::vector<Application> applications;
  /// Deploy files, by path.
  std::vector<DeployFile> deploy_files;
  std::vector<Diagnostic> diagnostics;
  static constexpr auto fields() {
    return std::make_tuple(field("schema_version", &ScanResult::schema_version), field("root", &ScanResult::root),
                           field("upload_root", &ScanResult::upload_root),
                           field("scan_origin", &ScanResult::scan_origin), field("status", &ScanResult::status),
                           field("completeness", &ScanResult::completeness),
                           field("file_requests", &ScanResult::file_requests),
                           field("workspace", &ScanResult::workspace),
                           field("workspaces", &ScanResult::workspaces),
                           field("applications", &ScanResult::applications),
                           field("deploy_files", &ScanResult::deploy_files),
                           field("diagnostics", &ScanResult::diagnostics));
  }
};

/// Calls `f(field)` for every field of record type R, in declaration order.
template <class R, class F>
constexpr void for_each_field(F&& f) {
  std::apply([&](auto... fs) { (f(fs), ...); }, R::fields());
}

}  // namespace tessan::model
