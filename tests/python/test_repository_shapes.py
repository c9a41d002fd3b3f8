"""Shapes that real JavaScript and Python repositories take and that must not
mislead the analysis: settings-only pnpm-workspace.yaml files, flow lists over
several lines, package.json files with a byte-order mark, build scripts that
need a shell, and test fixtures that look like applications.

Every tree is checked through `scan` and through `analyze` driven to
completion, which must agree."""

import json

import pytest

import tessan
from support import request_loop
from support.trees import write_tree

TS203 = "Node manifest or workspace metadata could not be parsed: "


def both(root, **scan_options):
    """Scans `root`, drives `analyze` over the same tree to completion, checks
    that they agree and returns the scan result and the final analyze result."""
    outcome = request_loop.drive_tree(root)
    request_loop.assert_matches_scan(root, outcome, **scan_options)
    return tessan.scan(str(root), **scan_options), outcome.result


def app_dirs(result):
    return [a.application_dir for a in result.applications]


def codes(result, code):
    return [(d.path, d.message) for d in result.diagnostics if d.code == code]


def manifest(**fields):
    return json.dumps(fields)


NEXT_APP = manifest(name="web", private=True, dependencies={"next": "14.2.0", "react": "18.3.1"})


# --- pnpm-workspace.yaml -----------------------------------------------------

SETTINGS_ONLY = "onlyBuiltDependencies:\n  - esbuild\ncatalog:\n  react: ^18.3.1\n"


@pytest.mark.parametrize("with_workspaces", [False, True])
def test_settings_only_pnpm_workspace_file_declares_no_workspace(tmp_path, with_workspaces):
    root = manifest(name="site", private=True, devDependencies={"vite": "^5.4.0"},
                    **({"workspaces": ["apps/*"]} if with_workspaces else {}))
    write_tree(tmp_path, {
        "package.json": root, "index.html": "", "pnpm-workspace.yaml": SETTINGS_ONLY, "pnpm-lock.yaml": "",
        "apps/web/package.json": NEXT_APP,
    })
    scanned, analyzed = both(tmp_path)
    assert codes(scanned, "TS203") == []
    assert analyzed.completeness == "complete"
    if with_workspaces:
        # The workspace comes from package.json alone.
        assert scanned.workspace.members == [".", "apps/web"]
    else:
        assert scanned.workspace is None
    assert app_dirs(scanned) == [".", "apps/web"]
    # The lock file still names the package manager.
    [node_deps] = [s for s in scanned.applications[0].dependencies if s.ecosystem == "node"]
    assert node_deps.package_manager == "pnpm"


def test_settings_only_pnpm_workspace_file_in_a_member_leaves_it_a_member(tmp_path):
    write_tree(tmp_path, {
        "pnpm-workspace.yaml": "packages:\n  - apps/*\n",
        "apps/web/pnpm-workspace.yaml": SETTINGS_ONLY,
        "apps/web/package.json": NEXT_APP,
    })
    result = tessan.scan(str(tmp_path / "apps" / "web"))
    assert (result.upload_root, result.scan_origin) == ("../..", "apps/web")
    assert result.workspace.members == [".", "apps/web"]
    assert app_dirs(result) == ["apps/web"] and codes(result, "TS203") == []


@pytest.mark.parametrize("yaml", [
    "packages: [\n  'apps/*',\n  \"libs/*\", # shared\n]\n",
    "packages: [\n'apps/*'\n, libs/*]\nonlyBuiltDependencies: [esbuild]\n",
    "packages:\n  ['apps/*',\n   libs/*]\n",
    "\ufeffpackages:\n  - apps/*\n  - libs/*\n",
], ids=["indented", "items-at-line-start", "on-the-next-line", "byte-order-mark"])
def test_flow_lists_over_several_lines_declare_their_members(tmp_path, yaml):
    write_tree(tmp_path, {
        "pnpm-workspace.yaml": yaml,
        "apps/web/package.json": NEXT_APP,
        "libs/ui/package.json": manifest(name="ui"),
    })
    scanned, analyzed = both(tmp_path)
    assert codes(scanned, "TS203") == []
    assert analyzed.completeness == "complete"
    assert scanned.workspace.members == [".", "apps/web", "libs/ui"]
    assert app_dirs(scanned) == ["apps/web"]
    # The member is also found from below.
    inside = tessan.scan(str(tmp_path / "apps" / "web"))
    assert inside.scan_origin == "apps/web"


@pytest.mark.parametrize("yaml, error", [
    ("packages: [\n  'apps/*',\n  libs/*\n", "line 1: unterminated flow sequence"),
    ("packages: [\n  apps/*,,\n]\n", "line 2: workspace glob is empty"),
    ("packages: [\n  'apps/*,\n]\n", "line 2: unterminated quoted scalar"),
    ("packages: [apps/*] extra\n", "line 1: only a YAML list is supported after `packages:`"),
])
def test_malformed_flow_lists_are_still_refused(tmp_path, yaml, error):
    write_tree(tmp_path, {"pnpm-workspace.yaml": yaml, "apps/web/package.json": NEXT_APP})
    scanned, analyzed = both(tmp_path)
    assert codes(scanned, "TS203") == [("pnpm-workspace.yaml", TS203 + error)]
    assert analyzed.completeness == "partial"
    assert scanned.workspace.members == ["."]


# --- package.json ------------------------------------------------------------

def test_package_json_with_a_byte_order_mark_is_read(tmp_path):
    write_tree(tmp_path, {
        "package.json": "\ufeff" + manifest(private=True, workspaces=["apps/*"]),
        "apps/web/package.json": "\ufeff" + NEXT_APP,
    })
    scanned, analyzed = both(tmp_path)
    assert codes(scanned, "TS203") == []
    assert analyzed.completeness == "complete"
    assert [(a.application_dir, a.name) for a in scanned.applications] == [("apps/web", "web")]
    assert scanned.workspace.members == [".", "apps/web"]
    # Upward discovery reads the root manifest too.
    assert tessan.scan(str(tmp_path / "apps" / "web")).scan_origin == "apps/web"


def test_only_one_byte_order_mark_is_skipped(tmp_path):
    write_tree(tmp_path, {"package.json": "\ufeff\ufeff" + NEXT_APP})
    scanned, _ = both(tmp_path)
    [(path, message)] = codes(scanned, "TS203")
    assert path == "package.json" and message.startswith(TS203 + "invalid JSON: expected value at line 1")


@pytest.mark.parametrize("command, argv", [
    ("vite build", ["vite", "build"]),
    ("MY_PORT=5173 vite build", None),
    ("vite build --outDir ~/site", None),
    ("cp dist/*.html out", None),
    ("vite build --define=X=1", ["vite", "build", "--define=X=1"]),
])
def test_build_commands_that_need_a_shell_get_no_argv(tmp_path, command, argv):
    write_tree(tmp_path, {
        "package.json": manifest(devDependencies={"vite": "^5.4.0"}, scripts={"build": command}),
        "index.html": "",
    })
    scanned, _ = both(tmp_path)
    [script] = scanned.applications[0].build_scripts
    assert (script.command, script.argv) == (command, argv)


# --- test fixtures -------------------------------------------------------------

VITE_APP = manifest(private=True, devDependencies={"vite": "^5.4.0"})
FLASK_PROJECT = '[project]\nname = "svc"\nversion = "1"\ndependencies = ["flask>=3"]\n'

FIXTURE_TREE = {
    "package.json": manifest(private=True, workspaces=["apps/*", "apps/web/test/fixtures/*"]),
    "apps/web/package.json": NEXT_APP,
    "apps/web/test/fixtures/basic/package.json": NEXT_APP,
    "apps/web/src/__tests__/app/package.json": VITE_APP,
    "apps/web/src/__tests__/app/index.html": "",
    "e2e/site/package.json": NEXT_APP,
    "tests/svc/pyproject.toml": FLASK_PROJECT,
    "tests/svc/app.py": "from flask import Flask\napp = Flask(__name__)\n",
    "libs/__fixtures__/x/fixtures/y/package.json": NEXT_APP,
    # Compared exactly: these are not test directories.
    "Tests/site/package.json": NEXT_APP,
    "testing/site/package.json": NEXT_APP,
    "contests/site/package.json": NEXT_APP,
}


def test_projects_in_test_directories_are_not_applications(tmp_path):
    write_tree(tmp_path, FIXTURE_TREE)
    scanned, _ = both(tmp_path)
    assert app_dirs(scanned) == ["Tests/site", "apps/web", "contests/site", "testing/site"]
    # Membership is a fact of the manifest all the same.
    assert scanned.workspace.members == [".", "apps/web", "apps/web/test/fixtures/basic"]


REAL_APPS = ["Tests/site", "apps/web", "contests/site", "testing/site"]


@pytest.mark.parametrize("pointed, expected, inside", [
    # In or below a workspace member: the scan moves up to the root and keeps
    # its origin.
    ("apps/web/test/fixtures/basic", ["apps/web/test/fixtures/basic"], REAL_APPS + ["apps/web/test/fixtures/basic"]),
    ("apps/web/test/fixtures", ["apps/web/test/fixtures/basic"], REAL_APPS + ["apps/web/test/fixtures/basic"]),
    ("tests/svc", ["tests/svc"], ["."]),
    ("tests", ["tests/svc"], ["svc"]),
    # Pointing above a deeper test directory does not reach into it.
    ("libs/__fixtures__/x", [], []),
    ("libs/__fixtures__/x/fixtures/y", ["libs/__fixtures__/x/fixtures/y"], ["."]),
    ("apps/web/src/__tests__/app", ["apps/web/src/__tests__/app"], REAL_APPS + ["apps/web/src/__tests__/app"]),
])
def test_a_fixture_pointed_at_is_an_application(tmp_path, pointed, expected, inside):
    write_tree(tmp_path, FIXTURE_TREE)
    chosen = tessan.scan(str(tmp_path), application_dir=pointed)
    assert app_dirs(chosen) == sorted(REAL_APPS + expected)
    missing = [(None, f"application_dir `{pointed}` is not a detected application")]
    assert codes(chosen, "TS502") == ([] if pointed in expected else missing)
    assert app_dirs(tessan.scan(str(tmp_path / pointed))) == sorted(inside)


def test_a_python_fixture_reports_its_app_search_only_when_pointed_at(tmp_path):
    write_tree(tmp_path, {
        "tests/api/pyproject.toml": '[project]\nname = "api"\nversion = "1"\ndependencies = ["fastapi"]\n',
        "tests/api/main.py": "import fastapi\n",
    })
    scanned, _ = both(tmp_path)
    assert app_dirs(scanned) == [] and codes(scanned, "TS103") == []
    chosen = tessan.scan(str(tmp_path), application_dir="tests/api")
    assert app_dirs(chosen) == ["tests/api"]
    assert codes(chosen, "TS103") == [("tests/api", "fastapi dependency declared but no app object found")]


def test_deeply_nested_test_directories_stay_quick(tmp_path):
    deep = "/".join(["test"] * 1000)
    files = [{"path": f"{deep}/package.json", "size": len(NEXT_APP)}]
    result = tessan.analyze(files, {f"{deep}/package.json": NEXT_APP.encode()})
    assert result.status == "complete" and result.applications == []


# --- a framework monorepo ------------------------------------------------------

def kit_app(name, **extra):
    return manifest(name=name, private=True, scripts={"build": "vite build"},
                    devDependencies={"@sveltejs/kit": "workspace:^", "svelte": "^5.1.0", "vite": "^5.4.0"}, **extra)


SVELTE_CONFIG = "export default { kit: {} };\n"
MONOREPO = {
    "package.json": manifest(name="kit-monorepo", private=True, packageManager="pnpm@9.12.0",
                             devDependencies={"prettier": "^3.3.0"}),
    "pnpm-lock.yaml": "",
    "pnpm-workspace.yaml": ("packages: [\n  'packages/*',\n  'packages/kit/test/fixtures/*',\n  'examples/*',\n]\n"
                            "onlyBuiltDependencies:\n  - esbuild\n"),
    # The framework itself.
    "packages/kit/package.json": manifest(
        name="@sveltejs/kit", version="2.8.0", type="module", bin={"svelte-kit": "svelte-kit.js"},
        exports={".": "./src/exports/index.js"}, peerDependencies={"svelte": "^4.0.0 || ^5.0.0", "vite": "^5.0.3"},
        devDependencies={"svelte": "^5.1.0", "vite": "^5.4.0"}),
    # Adapters: libraries for the framework, tested against it.
    "packages/adapter-node/package.json": manifest(
        name="@sveltejs/adapter-node", version="5.2.9", type="module", main="index.js",
        exports={".": "./index.js"}, peerDependencies={"@sveltejs/kit": "^2.4.0"},
        devDependencies={"@sveltejs/kit": "workspace:^", "rollup": "^4.24.0"}),
    "packages/adapter-static/package.json": manifest(
        name="@sveltejs/adapter-static", version="3.0.6", type="module", exports={".": "./index.js"},
        peerDependencies={"@sveltejs/kit": "^2.0.0"},
        devDependencies={"@sveltejs/kit": "workspace:^", "svelte": "^5.1.0", "vite": "^5.4.0"}),
    # A command-line tool that scaffolds apps.
    "packages/create-app/package.json": manifest(
        name="create-app", version="6.4.0", type="module", bin="./bin.js",
        devDependencies={"@sveltejs/kit": "workspace:^", "svelte": "^5.1.0"}),
    # Test fixtures: a workspace member and a plain directory.
    "packages/kit/test/fixtures/basics/package.json": kit_app("test-basics"),
    "packages/kit/test/fixtures/basics/svelte.config.js": SVELTE_CONFIG,
    "packages/adapter-node/test/fixtures/app/package.json": kit_app("adapter-node-test"),
    "packages/adapter-node/test/fixtures/app/svelte.config.js": SVELTE_CONFIG,
    # The applications.
    "examples/hn/package.json": kit_app("hn"),
    "examples/hn/svelte.config.js": SVELTE_CONFIG,
    "examples/realworld/package.json": kit_app("realworld"),
    "examples/realworld/svelte.config.js": SVELTE_CONFIG,
}
MONOREPO_FIXTURES = ["packages/adapter-node/test/fixtures/app", "packages/kit/test/fixtures/basics"]


def test_framework_monorepo_fixtures_are_members_not_applications(tmp_path):
    write_tree(tmp_path, MONOREPO)
    scanned, analyzed = both(tmp_path)
    assert analyzed.completeness == "complete" and codes(scanned, "TS203") == []
    assert {"examples/hn", "examples/realworld"} <= set(app_dirs(scanned))
    assert not set(MONOREPO_FIXTURES) & set(app_dirs(scanned))
    assert "packages/kit/test/fixtures/basics" in scanned.workspace.members
    # Scanning one fixture directory yields that fixture.
    for fixture in MONOREPO_FIXTURES:
        inside = tessan.scan(str(tmp_path / fixture))
        assert inside.scan_origin == fixture
        assert fixture in app_dirs(inside)
        assert not (set(MONOREPO_FIXTURES) - {fixture}) & set(app_dirs(inside))


def test_framework_monorepo_yields_exactly_its_example_apps(tmp_path):
    write_tree(tmp_path, MONOREPO)
    scanned, _ = both(tmp_path)
    assert app_dirs(scanned) == ["examples/hn", "examples/realworld"]
    assert all(a.technologies[0].name == "sveltekit" for a in scanned.applications)
    fixture = "packages/kit/test/fixtures/basics"
    assert app_dirs(tessan.scan(str(tmp_path / fixture))) == ["examples/hn", "examples/realworld", fixture]


# --- Node asset pipelines inside another application -------------------------

THEME = manifest(
    name="core-theme",
    private=True,
    scripts={"build": "vite build", "dev": "vite build --watch"},
    devDependencies={"vite": "^5.4.0", "tailwindcss": "^3.4.0"},
)
VITE_INTO_STATIC = (
    'import { defineConfig } from "vite";\n'
    'export default defineConfig({ build: { outDir: "../../static/dist", manifest: true,\n'
    '  rollupOptions: { input: "src/main.js" } } });\n'
)
FLASK_PACKAGE = {"requirements.txt": "flask\n", "site/__init__.py": "from flask import Flask\napp = Flask(__name__)\n"}


@pytest.mark.parametrize("theme_dir", ["site/themes/core", "site/assets", "frontend/theme"])
def test_asset_pipeline_merges_into_the_application_it_builds_for(tmp_path, theme_dir):
    write_tree(tmp_path, {
        **FLASK_PACKAGE,
        f"{theme_dir}/package.json": THEME,
        f"{theme_dir}/vite.config.js": VITE_INTO_STATIC,
        f"{theme_dir}/src/main.js": 'import "./style.css";\n',
    })
    scanned, _ = both(tmp_path)
    (app,) = scanned.applications
    assert app.application_dir == "."
    assert app.entrypoint.as_string == "site:app"
    roles = {t.name: t.role for t in app.technologies}
    assert roles["flask"] == "primary" and roles["vite"] == "supporting"
    assert sorted(d.ecosystem for d in app.dependencies) == ["node", "python"]
    (build,) = app.build_scripts
    assert (build.name, build.command, build.source.path) == ("build", "vite build", f"{theme_dir}/package.json")


@pytest.mark.parametrize(
    "extra",
    [
        # A single-page app beside the backend serves its own page.
        {"frontend/index.html": "<div id=root></div>\n"},
        # A package with a framework is an application of its own.
        {"frontend/package.json": manifest(name="web", private=True, scripts={"build": "next build"},
                                           dependencies={"next": "14.2.0", "react": "18.3.1"})},
    ],
    ids=["spa-with-index-html", "framework"],
)
def test_a_frontend_of_its_own_stays_a_second_application(tmp_path, extra):
    write_tree(tmp_path, {
        **FLASK_PACKAGE,
        "frontend/package.json": manifest(name="web", private=True, scripts={"build": "vite build"},
                                          devDependencies={"vite": "^5.4.0"}, dependencies={"react": "18.3.1"}),
        **extra,
    })
    scanned, _ = both(tmp_path)
    assert app_dirs(scanned) == [".", "frontend"]


def test_a_pipeline_without_a_build_script_is_not_merged(tmp_path):
    write_tree(tmp_path, {**FLASK_PACKAGE, "site/themes/core/package.json": manifest(name="t", private=True)})
    scanned, _ = both(tmp_path)
    (app,) = scanned.applications
    assert [d.ecosystem for d in app.dependencies] == ["python"]
