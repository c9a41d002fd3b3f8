"""The closed vocabularies of the result: every text a field may hold.

This is the one table the JSON Schema (tools/gen_schema.py) and the type
stub (tools/gen_stub.py) take their enumerations from. A producer that
writes a new word adds it here, then regenerates both:

    PYTHONPATH=build/test/python tools/gen_schema.py
    PYTHONPATH=build/test/python tools/gen_stub.py

Keys are "Record.field"; a field not listed is open text (names, paths,
messages, versions). Words are kept sorted byte-wise.
"""

CONFIDENCE = ("high", "low", "medium")
SOURCE_OF_COMMAND = ("compose", "dockerfile", "framework-default", "inferred", "package-manager", "package-script",
                     "platform-config", "procfile")

VOCABULARY = {
    "ScanResult.status": ("complete", "needs_files"),
    "ScanResult.completeness": ("complete", "partial"),
    "FileRequest.reason": ("application configuration", "application manifest", "ignore rules", "runtime metadata",
                           "script discovery hint"),
    "Workspace.kind": ("bun", "mixed", "node", "npm", "pnpm", "uv", "yarn"),
    "Technology.kind": ("build-tool", "framework", "integration", "language", "server-framework", "static-site",
                        "ui-framework"),
    "Technology.role": ("primary", "supporting"),
    "Technology.confidence": CONFIDENCE,
    "Evidence.kind": ("app-instance", "build-script", "config-entrypoint", "dependency-declared", "factory-function",
                      "deploy-plan", "filename-convention", "marker-file", "runner-up-candidate"),
    "Entrypoint.kind": ("asgi", "wsgi"),
    "Entrypoint.source": ("deploy-file", "flask-app", "hint", "inferred", "tool-fastapi"),
    "DependencySet.ecosystem": ("dart", "dotnet", "elixir", "go", "java", "node", "php", "python", "ruby", "rust"),
    "DependencySet.package_manager": ("bun", "bundler", "cargo", "composer", "dotnet", "go-modules", "gradle", "maven",
                                      "mix", "npm", "pdm", "pip", "pipenv", "pnpm", "poetry", "pub", "uv", "yarn"),
    "BuildScript.package_manager": ("bun", "npm", "pnpm", "yarn"),
    "ManifestRef.kind": ("build-gradle", "build-gradle-kts", "cargo-toml", "composer-json", "config-toml", "csproj",
                         "gemfile", "go-mod", "hugo-config", "index-html", "inline-script", "mix-exs", "package-json",
                         "pipfile", "pom-xml", "pubspec-yaml", "pyproject", "requirements", "setup-cfg", "setup-py"),
    "EnvVar.value_kind": ("boolean", "float", "integer", "json", "list", "secret", "string", "unknown", "url"),
    "EnvVar.confidence": CONFIDENCE,
    "EnvVar.exposure": ("client", "server"),
    "Command.source": SOURCE_OF_COMMAND,
    "DeployPlan.serves": ("server", "static"),
    "DeployPlan.port_source": SOURCE_OF_COMMAND,
    "DeployFile.kind": ("app-engine", "compose", "dockerfile", "fly", "gunicorn", "heroku", "netlify", "procfile",
                        "railway", "render", "uwsgi", "vercel"),
    "DeployFile.role": ("deploy", "development"),
    "Diagnostic.severity": ("error", "info", "warning"),
}

# Fields whose text is one or more words of a vocabulary joined by "+", the
# way a variable found in code and also listed in an example file reads
# "os-environ+env-example".
JOINED = {
    "EnvVar.source": ("client-bundle", "deploy-file", "dj-database-url", "django-environ", "env-example", "environs",
                      "import-meta-env", "nuxt-runtime-config", "os-environ", "process-env", "pydantic-settings",
                      "python-decouple", "starlette-config", "sveltekit-env"),
}

# Open texts that still have a fixed shape.
PATTERNS = {
    "Diagnostic.code": "^TS[0-9]{3}$",
}


def joined_pattern(words):
    """The regular expression of one or more `words` joined by "+"."""
    word = "(?:" + "|".join(w.replace("+", r"\+").replace(".", r"\.") for w in words) + ")"
    return f"^{word}(?:\\+{word})*$"
