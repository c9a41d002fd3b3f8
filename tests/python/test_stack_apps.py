"""Repositories of the stacks other than Python and Node (Go, PHP, Ruby,
Java/Kotlin, Rust, .NET, Elixir, Dart, static sites): fixtures made from
each stack's generator output, or a hand-made skeleton in its layout,
scanned to their expected `to_json()` and driven through `analyze` to the
same result; the rules of what makes such a project an application, on
in-memory inventories; and the manifest readers against the stacks' own
tools where they can run here.

Fixtures live in fixtures/stacks/repos (see fixtures/stacks/README.md);
expected documents in fixtures/stacks/golden. Set TESSAN_UPDATE_GOLDEN=1 to
rewrite them, then review the diff."""

import json
import pathlib
import shutil
import subprocess

import pytest

import tessan
from support import request_loop
from support.golden import check_common_orders, document, expected_document

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "stacks"
REPOS = FIXTURES / "repos"
GOLDEN = FIXTURES / "golden"
NAMES = sorted(p.name for p in REPOS.iterdir() if p.is_dir())


@pytest.mark.parametrize("name", NAMES)
def test_repository_scans_to_its_golden_document(name):
    got = document(tessan.scan(str(REPOS / name)))
    check_common_orders(got)
    for app in got["applications"]:
        assert all(t["confidence"] in ("medium", "low") for t in app["technologies"] if t["kind"] == "framework")
    expected = expected_document(got, GOLDEN / f"{name}.json")
    assert json.dumps(got, indent=1) == json.dumps(expected, indent=1)


@pytest.mark.parametrize("name", NAMES)
def test_analyze_driven_to_completion_agrees_with_scan(name):
    outcome = request_loop.drive_tree(REPOS / name)
    request_loop.assert_matches_scan(REPOS / name, outcome)


def analyze(files, **options):
    """`files`: path -> content (str)."""
    listing = [{"path": p, "size": len(c.encode())} for p, c in files.items()]
    contents = {p: c.encode() for p, c in files.items()}
    return tessan.analyze(listing, contents, **options)


def summary(result):
    """(directory, sorted technology names with their roles) per application."""
    return [
        (a.application_dir, sorted((t.name, t.role) for t in a.technologies))
        for a in result.applications
    ]


GO_MAIN_LISTENS = 'package main\n\nimport "net/http"\n\nfunc main() { http.ListenAndServe(":8080", nil) }\n'
GO_MAIN_CLI = 'package main\n\nimport "fmt"\n\nfunc main() { fmt.Println("hi") }\n'
GO_MOD = "module example.com/x\n\ngo 1.22\n"
SPRING_WEB = (
    "<dependency><groupId>org.springframework.boot</groupId>"
    "<artifactId>spring-boot-starter-web</artifactId></dependency>"
)


def pom(body, packaging=""):
    packaging = f"<packaging>{packaging}</packaging>" if packaging else ""
    return f'<project xmlns="http://maven.apache.org/POM/4.0.0"><artifactId>svc</artifactId>{packaging}{body}</project>'


RULES = {
    "go server without framework": (
        {"go.mod": GO_MOD, "main.go": GO_MAIN_LISTENS},
        [(".", [("go", "primary")])],
    ),
    "go command-line tool": ({"go.mod": GO_MOD, "main.go": GO_MAIN_CLI}, []),
    "go library requiring a framework": (
        {"go.mod": GO_MOD + "require github.com/gin-gonic/gin v1.9.1\n", "middleware.go": "package ginx\n"},
        [],
    ),
    "go framework under cmd with a major version": (
        {"go.mod": GO_MOD + "require (\n\tgithub.com/go-chi/chi/v5 v5.0.12\n)\n", "cmd/api/main.go": GO_MAIN_CLI},
        [(".", [("chi", "primary"), ("go", "supporting")])],
    ),
    "go framework required only indirectly": (
        {"go.mod": GO_MOD + "require github.com/labstack/echo/v4 v4.11.0 // indirect\n", "main.go": GO_MAIN_CLI},
        [],
    ),
    "go server in a nested module only": (
        {"go.mod": GO_MOD, "main.go": GO_MAIN_CLI, "tools/go.mod": "module example.com/tools\n",
         "tools/main.go": GO_MAIN_LISTENS},
        [("tools", [("go", "primary")])],
    ),
    "go modules of vendored code": (
        {"vendor/example.com/y/go.mod": GO_MOD, "vendor/example.com/y/main.go": GO_MAIN_LISTENS},
        [],
    ),
    "composer library": ({"composer.json": '{"require": {"php": ">=8.1", "guzzlehttp/guzzle": "^7"}}'}, []),
    "composer framework in vendor": (
        {"vendor/acme/pkg/composer.json": '{"require": {"laravel/framework": "^11"}}'},
        [],
    ),
    "composer package extending a framework": (
        {"composer.json": '{"type": "library", "require": {"laravel/framework": "^11"}}'},
        [],
    ),
    "rails engine gem": ({"Gemfile": 'source "https://rubygems.org"\ngemspec\ngem "rails"\n'}, []),
    "symfony": (
        {"composer.json": '{"require": {"symfony/framework-bundle": "7.1.*"}}'},
        [(".", [("php", "supporting"), ("symfony", "primary")])],
    ),
    "rails only for development": (
        {"Gemfile": 'source "https://rubygems.org"\ngroup :development do\n  gem "rails"\nend\n'},
        [],
    ),
    "rack application": (
        {"Gemfile": 'gem "rack"\n', "config.ru": "run ->(env) { [200, {}, ['ok']] }\n"},
        [(".", [("ruby", "primary")])],
    ),
    "sinatra in a Gemfile written as code": (
        {"Gemfile": '%w[sinatra puma].each { |g| gem g }\n5.times do |i|\n  gem "sinatra"\nend\nend\nend\n'},
        [(".", [("ruby", "supporting"), ("sinatra", "primary")])],
    ),
    "jekyll gem without a site": ({"Gemfile": 'gem "jekyll"\n'}, []),
    "rust library using a framework": (
        {"Cargo.toml": '[package]\nname = "axum-extra-ish"\n[dependencies]\naxum = "0.7"\n', "src/lib.rs": ""},
        [],
    ),
    "rust binary renaming its framework": (
        {"Cargo.toml": '[package]\nname = "svc"\n[dependencies]\nweb = { package = "actix-web", version = "4" }\n',
         "src/main.rs": "fn main() {}\n"},
        [(".", [("actix-web", "primary"), ("rust", "supporting")])],
    ),
    "rust workspace root without a package": (
        {"Cargo.toml": '[workspace]\nmembers = ["api"]\n', "api/Cargo.toml": '[package]\nname = "api"\n'
         '[dependencies]\nwarp = "0.3"\n', "api/src/main.rs": "fn main() {}\n"},
        [("api", [("rust", "supporting"), ("warp", "primary")])],
    ),
    "tauri shell crate": (
        {"app/src-tauri/Cargo.toml": '[package]\nname = "shell"\n[dependencies]\naxum = "0.7"\n',
         "app/src-tauri/src/main.rs": "fn main() {}\n"},
        [],
    ),
    "tauri shell crate at the root": (
        {"src-tauri/Cargo.toml": '[package]\nname = "shell"\n[dependencies]\naxum = "0.7"\n',
         "src-tauri/src/main.rs": "fn main() {}\n"},
        [],
    ),
    "maven aggregator": (pom(f"<dependencies>{SPRING_WEB}</dependencies>", packaging="pom"), []),
    "maven web starter only in tests": (
        pom(SPRING_WEB.replace("</dependency>", "<scope>test</scope></dependency>").join(
            ["<dependencies>", "</dependencies>"])),
        [],
    ),
    "maven micronaut": (
        pom("<dependencies><dependency><groupId>io.micronaut</groupId><artifactId>micronaut-http-server-netty"
            "</artifactId></dependency></dependencies>"),
        [(".", [("java", "supporting"), ("micronaut", "primary")])],
    ),
    "gradle groovy spring": (
        {"build.gradle": "plugins { id 'java' }\ndependencies {\n  implementation "
         "'org.springframework.boot:spring-boot-starter-webflux'\n}\n"},
        [(".", [("java", "supporting"), ("spring-boot", "primary")])],
    ),
    "gradle map notation quarkus": (
        {"build.gradle": "dependencies {\n  implementation group: 'io.quarkus', name: 'quarkus-rest', "
         "version: '3.8.1'\n}\n"},
        [(".", [("java", "supporting"), ("quarkus", "primary")])],
    ),
    "dotnet console project": (
        {"tool.csproj": '<Project Sdk="Microsoft.NET.Sdk"><PropertyGroup><OutputType>Exe</OutputType>'
         "</PropertyGroup></Project>"},
        [],
    ),
    "csproj that is not XML": ({"web.csproj": "Sdk=Microsoft.NET.Sdk.Web {"}, []),
    "elixir without phoenix": ({"mix.exs": 'defp deps do\n  [{:jason, "~> 1.2"}]\nend\n'}, []),
    "flutter without a web target": (
        {"pubspec.yaml": "name: app\ndependencies:\n  flutter:\n    sdk: flutter\n", "lib/main.dart": ""},
        [],
    ),
    "index.html below the root": ({"docs/index.html": "<html></html>", "README.md": "x"}, []),
    "index.html beside a manifest at the root": (
        {"index.html": "<html></html>", "go.mod": GO_MOD, "lib.go": "package x\n"},
        [],
    ),
    "hugo theme example site": (
        {"themes/t/exampleSite/hugo.toml": "baseURL = 'x'\n", "themes/t/exampleSite/content/a.md": "x"},
        [],
    ),
    "hugo theme's own configuration": (
        {"themes/hugo.toml": "baseURL = 'x'\n", "themes/content/a.md": "x"},
        [],
    ),
    "config.toml without baseURL": ({"config.toml": "title = 'x'\n", "content/a.md": "x"}, []),
}
for _name, (_files, _expected) in list(RULES.items()):
    if isinstance(_files, str):
        RULES[_name] = ({"pom.xml": _files}, _expected)


@pytest.mark.parametrize("case", sorted(RULES))
def test_when_a_project_is_an_application(case):
    files, expected = RULES[case]
    result = analyze(files)
    assert result.status == "complete"
    assert summary(result) == expected
    notices = sorted(d.path for d in result.diagnostics if d.code == "TS108")
    assert notices == sorted(app for app, _ in expected)
    if not expected:
        # Code that tools downloaded is no project at all; anything else read is one.
        nothing = any(word in case for word in ("vendor", "below the root", "hugo", "config.toml"))
        wanted = "TS100" if nothing else "TS102"
        assert [d.code for d in result.diagnostics if d.code in ("TS100", "TS102")] == [wanted]


# A deploy file in another stack's project directory, or one that builds
# it, is that application's: what it runs starts the application, before
# the stack's own default.
DEPLOYED = {
    "go module with a procfile": (
        {"go.mod": GO_MOD, "main.go": GO_MAIN_LISTENS, "Procfile": "web: ./bin/server --port $PORT\n"},
        ".", "./bin/server --port $PORT", "procfile",
    ),
    "rack application in a directory with its procfile": (
        {"api/Gemfile": 'gem "rack"\n', "api/config.ru": "run ->(env) { [200, {}, ['ok']] }\n",
         "api/Procfile": "web: bundle exec rackup -p $PORT\n"},
        "api", "bundle exec rackup -p $PORT", "procfile",
    ),
    "go module built by a compose service": (
        {"svc/go.mod": GO_MOD, "svc/main.go": GO_MAIN_LISTENS,
         "svc/Dockerfile": 'FROM golang:1.22\nWORKDIR /src\nCOPY . .\nRUN go build -o /server .\nCMD ["/server"]\n',
         "compose.yaml": "services:\n  api:\n    build: ./svc\n"},
        "svc", "/server", "compose",
    ),
}


@pytest.mark.parametrize("case", sorted(DEPLOYED))
def test_deploy_files_decide_the_start_of_other_stacks(case):
    files, application_dir, command, source = DEPLOYED[case]
    result = analyze(files)
    (app,) = [a for a in result.applications if a.application_dir == application_dir]
    assert (app.deploy.start.command, app.deploy.start.source) == (command, source)


def test_an_application_that_was_one_before_is_unchanged():
    # A Python application beside a Gemfile, and a Node application beside
    # an index.html at the root, stay what they were.
    files = {
        "pyproject.toml": '[project]\nname = "svc"\ndependencies = ["flask"]\n',
        "app.py": "from flask import Flask\napp = Flask(__name__)\n",
        "Gemfile": 'gem "sinatra"\n',
        "web/package.json": '{"dependencies": {"next": "14"}}',
        "web/go.mod": GO_MOD,
        "web/main.go": GO_MAIN_LISTENS,
    }
    with_stacks = analyze(files)
    python_and_node_only = analyze({k: v for k, v in files.items() if k in ("pyproject.toml", "app.py",
                                                                          "web/package.json")})
    assert summary(with_stacks) == summary(python_and_node_only)
    assert not [d for d in with_stacks.diagnostics if d.code == "TS108"]


def test_selected_ecosystems_leave_the_other_stacks_out():
    files = {"go.mod": GO_MOD, "main.go": GO_MAIN_LISTENS}
    assert summary(analyze(files)) == [(".", [("go", "primary")])]
    for selection in (["python"], ["node"]):
        result = analyze(files, ecosystems=selection)
        assert result.applications == [] and result.file_requests == []


def test_asset_pipeline_merges_only_when_the_server_serves_its_build():
    web = {"web/package.json": '{"scripts": {"build": "vite build"}, "devDependencies": {"vite": "5"}}',
           "web/index.html": "<div id=app></div>", "web/vite.config.js": "export default {}\n"}
    server = {"go.mod": GO_MOD, "main.go": GO_MAIN_LISTENS}
    embedding = dict(server, **{"assets.go": "package main\n\nimport \"embed\"\n\n//go:embed all:web/dist\n"
                                             "var dist embed.FS\n"})
    merged = analyze(dict(embedding, **web))
    assert summary(merged) == [(".", [("go", "primary"), ("javascript", "supporting"), ("vite", "supporting")])]
    [app] = merged.applications
    assert [s.ecosystem for s in app.dependencies] == ["go", "node"]
    assert [b.command for b in app.build_scripts] == ["vite build"]
    # Without the embed the two stay apart.
    apart = analyze(dict(server, **web))
    assert [d for d, _ in summary(apart)] == [".", "web"]
    # A frontend with a framework of its own is its own application.
    nextjs = {"web/package.json": '{"dependencies": {"next": "14"}}'}
    assert [d for d, _ in summary(analyze(dict(embedding, **nextjs)))] == [".", "web"]


SAME_DIRECTORY_PIPELINES = {
    "rails with vite_ruby": {
        "Gemfile": 'gem "rails", "~> 7.1"\ngem "vite_rails"\n', "config.ru": "run Rails.application\n",
        "package.json": '{"devDependencies": {"vite": "^5.0", "vite-plugin-ruby": "^5.0"}}',
        "vite.config.ts": "import RubyPlugin from 'vite-plugin-ruby'\nexport default { plugins: [RubyPlugin()] }\n",
        "app/frontend/entrypoints/application.js": "console.log('hi')\n",
    },
    "laravel with inertia and react": {
        "composer.json": '{"require": {"laravel/framework": "^11", "inertiajs/inertia-laravel": "^1"}}',
        "artisan": "",
        "package.json": '{"scripts": {"build": "vite build"}, "devDependencies": {"@inertiajs/react": "^1", '
                        '"react": "^18", "laravel-vite-plugin": "^1", "vite": "^5"}}',
        "vite.config.js": "import laravel from 'laravel-vite-plugin'\n",
        "resources/js/app.jsx": "import { createInertiaApp } from '@inertiajs/react'\n",
    },
}


@pytest.mark.parametrize("case", sorted(SAME_DIRECTORY_PIPELINES))
def test_asset_pipeline_in_the_servers_directory_is_supporting(case):
    [app] = analyze(SAME_DIRECTORY_PIPELINES[case]).applications
    primaries = [t.name for t in app.technologies if t.role == "primary"]
    assert primaries == [case.split()[0]]
    assert {"vite", "javascript"} <= {t.name for t in app.technologies}
    assert [s.ecosystem for s in app.dependencies] == ["node", "php" if "laravel" in case else "ruby"]


def test_laravel_skeleton_is_one_application_with_its_vite_pipeline():
    result = tessan.scan(str(REPOS / "laravel"))
    [app] = result.applications
    roles = {t.name: t.role for t in app.technologies}
    assert roles == {"laravel": "primary", "php": "supporting", "vite": "supporting", "javascript": "supporting"}
    assert app.deploy.install.command == "composer install --no-dev"
    # `php artisan serve` is a development server, never the start command.
    assert app.deploy.start is None
    assert not [d for d in result.diagnostics if d.code == "TS105"]


def test_manifests_are_requested_and_read_once_supplied():
    listing = [{"path": p, "size": 10} for p in ("go.mod", "main.go", "Cargo.toml", "src/main.rs", "pom.xml",
                                                   "api.csproj", "Gemfile", ".ruby-version", "README.md")]
    first = tessan.analyze(listing, {})
    requested = {r.path: (r.reason, r.priority) for r in first.file_requests}
    assert requested == {
        "go.mod": ("application manifest", 10),
        "Cargo.toml": ("application manifest", 10),
        "pom.xml": ("application manifest", 10),
        "api.csproj": ("application manifest", 10),
        "Gemfile": ("application manifest", 10),
    }


HOSTILE = {
    "go.mod of 2 MiB": {"go.mod": "module x\n" + "require a/b v1.0.0\n" * 110000, "main.go": GO_MAIN_LISTENS},
    "go.mod of one line": {"go.mod": "require (" + "x" * 2_000_000, "main.go": GO_MAIN_LISTENS},
    "pom.xml with 10,000 modules": {"pom.xml": pom("<modules>" + "<module>m</module>" * 10000 + "</modules>",
                                                   packaging="pom")},
    "pom.xml entity bomb": {"pom.xml": '<?xml version="1.0"?><!DOCTYPE project [<!ENTITY a "aaaaaaaaaa">'
                            + "".join(f'<!ENTITY a{i} "{("&a;" if i == 0 else f"&a{i - 1};") * 10}">'
                                      for i in range(9))
                            + "]><project><artifactId>&a8;</artifactId></project>"},
    "pom.xml nested deeply": {"pom.xml": "<project>" + "<x>" * 100000 + "</x>" * 100000 + "</project>"},
    "Gemfile of generated code": {"Gemfile": "loop do\n" * 50000 + 'gem "rails"\n' + "end\n" * 60000},
    "Cargo.toml nested deeply": {"Cargo.toml": "[package]\nname='x'\n[dependencies]\naxum = " + "[" * 5000,
                                 "src/main.rs": ""},
    "csproj of binary bytes": {"web.csproj": "\x00\x01<Project Sdk='Microsoft.NET.Sdk.Web'>"},
}


@pytest.mark.parametrize("case", sorted(HOSTILE))
def test_hostile_manifests_are_read_within_bounds(case):
    result = analyze(HOSTILE[case])
    assert result.status == "complete"
    for app in result.applications:
        assert all(len(d.name) < 1000 for s in app.dependencies for d in s.declared)


# Oracles: the stacks' own readers of their manifests.

def go_mod_edit_json(path):
    go = shutil.which("go")
    if not go:
        pytest.skip("go is not installed")
    done = subprocess.run([go, "mod", "edit", "-json"], cwd=path, capture_output=True, text=True, check=True,
                          env={"PATH": "/usr/bin:/bin", "GOFLAGS": "-mod=mod", "GOPROXY": "off",
                               "HOME": str(path), "GOCACHE": str(path / ".gocache")})
    return json.loads(done.stdout)


GO_MODS = [
    GO_MOD,
    "module example.com/m // comment\n\ngo 1.21\n\nrequire (\n\tgithub.com/a/b v1.2.3\n\tgithub.com/c/d/v2 v2.0.0"
    " // indirect\n)\n\nrequire golang.org/x/text v0.3.0\n\nreplace github.com/a/b => ../b\n",
    "module \"example.com/quoted\"\ngo 1.20\nrequire github.com/gin-gonic/gin v1.9.1 // indirect; for tests\n",
    "// top comment\nmodule x\n\nexclude (\n\tgithub.com/a/b v1.0.0\n)\nretract v1.0.1\n",
]


@pytest.mark.parametrize("text", GO_MODS + ["fixture"])
def test_go_mod_reads_as_go_mod_edit_reads_it(text, tmp_path):
    if text == "fixture":
        text = (REPOS / "go-gin" / "go.mod").read_text()
    (tmp_path / "go.mod").write_text(text)
    expected = go_mod_edit_json(tmp_path)
    (tmp_path / "main.go").write_text(GO_MAIN_LISTENS)
    [app] = analyze({"go.mod": text, "main.go": GO_MAIN_LISTENS}).applications
    [deps] = app.dependencies
    got_requires = [(d.name, d.specifier, d.group == "indirect") for d in deps.declared]
    want_requires = [(r["Path"], r["Version"], r.get("Indirect", False)) for r in expected.get("Require") or []]
    assert got_requires == want_requires
    assert [r.value for r in app.runtimes if r.name == "go"] == ([expected["Go"]] if "Go" in expected else [])
    assert app.name == expected["Module"]["Path"].rsplit("/", 1)[-1]


@pytest.mark.parametrize("name", ["rust-axum", "rust-cli"])
def test_cargo_manifest_reads_as_cargo_metadata_reads_it(name, tmp_path):
    cargo = shutil.which("cargo")
    if not cargo:
        pytest.skip("cargo is not installed")
    crate = tmp_path / name
    shutil.copytree(REPOS / name, crate, ignore=shutil.ignore_patterns("rust-toolchain.toml"))
    done = subprocess.run([cargo, "metadata", "--offline", "--no-deps", "--format-version", "1"], cwd=crate,
                          capture_output=True, text=True)
    if done.returncode != 0:
        pytest.skip(f"cargo metadata cannot run here: {done.stderr.strip()[:200]}")
    [package] = json.loads(done.stdout)["packages"]
    bins = [t["name"] for t in package["targets"] if "bin" in t["kind"]]
    files = {str(p.relative_to(crate)): p.read_text() for p in crate.rglob("*") if p.is_file()}
    files["main.go"] = ""  # not a Go module: ignored
    listing = [{"path": p, "size": len(c.encode())} for p, c in files.items()]
    result = tessan.analyze(listing, {p: c.encode() for p, c in files.items()})
    if not result.applications:
        assert name == "rust-cli" and bins == [name]
        return
    [app] = result.applications
    assert app.name == package["name"]
    [deps] = app.dependencies
    assert sorted((d.name, d.specifier) for d in deps.declared) == sorted(
        (d["name"], d["req"].lstrip("^")) for d in package["dependencies"])
    assert app.deploy.start.command == f"./target/release/{bins[0]}"
    assert [r.value for r in app.runtimes if r.source == "Cargo.toml"] == [package["rust_version"]]


def test_pom_reads_as_etree_reads_it():
    import xml.etree.ElementTree as ET

    ns = {"m": "http://maven.apache.org/POM/4.0.0"}
    root = ET.parse(REPOS / "spring-maven" / "pom.xml").getroot()
    want = [(f"{d.find('m:groupId', ns).text}:{d.find('m:artifactId', ns).text}",
             getattr(d.find("m:scope", ns), "text", None) or "compile")
            for d in root.find("m:dependencies", ns)]
    [app] = tessan.scan(str(REPOS / "spring-maven")).applications
    [deps] = app.dependencies
    assert [(d.name, d.group) for d in deps.declared] == want
    assert app.name == root.find("m:artifactId", ns).text
    assert [r.value for r in app.runtimes] == [root.find("m:properties/m:java.version", ns).text]


@pytest.mark.slow
def test_go_build_of_the_plan_leaves_the_artefact_the_plan_starts(tmp_path):
    go = shutil.which("go")
    if not go:
        pytest.skip("go is not installed")
    repo = tmp_path / "repo"
    shutil.copytree(REPOS / "go-embed-vite", repo)
    # What the frontend's own build would leave for the embed.
    (repo / "web" / "dist").mkdir()
    (repo / "web" / "dist" / "index.html").write_text("<!doctype html><title>console</title>")
    [app] = tessan.scan(str(repo)).applications
    env = {"PATH": "/usr/bin:/bin", "HOME": str(tmp_path), "GOPROXY": "off", "GOFLAGS": "-mod=mod",
           "GOCACHE": str(tmp_path / "cache"), "GOPATH": str(tmp_path / "gopath"), "CGO_ENABLED": "0"}
    for step in (app.deploy.install, app.deploy.build):
        subprocess.run(step.argv, cwd=repo / step.cwd, env=env, check=True, timeout=110)
    start = app.deploy.start
    artefact = repo / start.cwd / start.argv[0]
    assert artefact.is_file() and artefact.stat().st_mode & 0o111
