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
  static constexpr auto fields() {
    return std::make_tuple(field("names", &EnvVar::names), field("required", &EnvVar::required),
                           field("case_sensitive", &EnvVar::case_sensitive), field("value_kind", &EnvVar::value_kind),
                           field("has_default", &EnvVar::has_default),
                           field("default_is_computed", &EnvVar::default_is_computed),
                           field("source", &EnvVar::source), field("origin_path", &EnvVar::origin_path),
                           field("origin_span", &EnvVar::origin_span), field("origin_symbol", &EnvVar::origin_symbol),
                           field("confidence", &EnvVar::confidence));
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
  std::vector<DependencySet> dependencies;
  std::vector<BuildScript> build_scripts;
  std::vector<EnvVar> env_vars;
  std::optional<PythonInfo> python;
  std::optional<NodeInfo> node;
  std::vector<Evidence> evidence;
  std::vector<Diagnostic> diagnostics;
  static constexpr auto fields() {
    return std::make_tuple(field("application_dir", &Application::application_dir),
                           field("name", &Application::name), field("technologies", &Application::technologies),
                           field("entrypoint", &Application::entrypoint),
                           field("dependencies", &Application::dependencies),
                           field("build_scripts", &Application::build_scripts),
                           field("env_vars", &Application::env_vars), field("python", &Application::python),
                           field("node", &Application::node), field("evidence", &Application::evidence),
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
  uint32_t schema_version = 3;
  std::string root;
  std::string upload_root = ".";
  std::string scan_origin = ".";
  std::string status = "complete";
  std::string completeness = "complete";
  std::vector<FileRequest> file_requests;
  std::optional<Workspace> workspace;
  std::vector<Application> applications;
  std::vector<Diagnostic> diagnostics;
  static constexpr auto fields() {
    return std::make_tuple(field("schema_version", &ScanResult::schema_version), field("root", &ScanResult::root),
                           field("upload_root", &ScanResult::upload_root),
                           field("scan_origin", &ScanResult::scan_origin), field("status", &ScanResult::status),
                           field("completeness", &ScanResult::completeness),
                           field("file_requests", &ScanResult::file_requests),
                           field("workspace", &ScanResult::workspace),
                           field("applications", &ScanResult::applications),
                           field("diagnostics", &ScanResult::diagnostics));
  }
};

/// Calls `f(field)` for every field of record type R, in declaration order.
template <class R, class F>
constexpr void for_each_field(F&& f) {
  std::apply([&](auto... fs) { (f(fs), ...); }, R::fields());
}

}  // namespace tessan::model
