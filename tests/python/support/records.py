"""The result classes' fields in declaration order, and helpers to walk
result objects."""

FIELDS = {
    "FileRequest": ["path", "reason", "priority"],
    "ScanResult": ["schema_version", "root", "upload_root", "scan_origin", "status", "completeness",
                   "file_requests", "workspace", "workspaces", "applications", "deploy_files", "diagnostics"],
    "Workspace": ["kind", "path", "virtual_root", "members"],
    "Application": ["application_dir", "name", "technologies", "entrypoint", "deploy", "dependencies",
                    "build_scripts", "env_vars", "python", "node", "runtimes", "evidence", "diagnostics"],
    "Technology": ["name", "kind", "role", "confidence", "evidence"],
    "BuildScript": ["name", "command", "package_manager", "package_manager_version", "argv", "source"],
    "Entrypoint": ["kind", "module", "attribute", "is_factory", "import_root", "source", "as_string"],
    "EnvVar": ["names", "required", "case_sensitive", "value_kind", "has_default", "default_is_computed",
               "source", "origin_path", "origin_span", "origin_symbol", "confidence", "exposure", "secret"],
    "DependencySet": ["ecosystem", "package_manager", "package_manager_version", "manifests", "declared"],
    "DeclaredDep": ["name", "raw", "specifier", "extras", "markers", "group", "source"],
    "ManifestRef": ["path", "kind"],
    "SourceRef": ["path", "span"],
    "PythonInfo": ["requires_python", "version_pins"],
    "NodeInfo": ["requires_node", "version_pins"],
    "VersionPin": ["source", "value"],
    "Runtime": ["name", "source", "value"],
    "DeployPlan": ["install", "build", "start", "dev", "release", "output_dir", "serves", "port", "port_source"],
    "Command": ["command", "argv", "cwd", "source", "source_path"],
    "DeployFile": ["path", "kind", "role", "application_dir", "processes", "ports", "env_names"],
    "DeployProcess": ["name", "command", "argv", "cwd", "application_dir"],
    "Diagnostic": ["code", "severity", "message", "path", "span"],
    "Evidence": ["kind", "path", "span", "detail"],
    "Span": ["start_line", "start_col", "end_line", "end_col"],
}


def attribute_names(cls):
    """The read-only attributes of a result class, in definition order."""
    return [name for name, value in vars(cls).items() if type(value).__name__ == "getset_descriptor"]


def is_record(value):
    return type(value).__name__ in FIELDS and type(value).__module__.endswith("_tessan")


def as_python(value):
    """A record object (or list of them) as plain dicts and lists, keys in
    attribute order."""
    if isinstance(value, list):
        return [as_python(item) for item in value]
    if is_record(value):
        return {name: as_python(getattr(value, name)) for name in attribute_names(type(value))}
    return value
