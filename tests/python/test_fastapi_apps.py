"""FastAPI applications end to end: the entrypoint each fixture repository
resolves to (see fixtures/fastapi/make_fixtures.py), the `entrypoint` option,
and `analyze` driven to completion agreeing with `scan`."""

import json
import pathlib

import pytest

import tessan
from support.request_loop import PARTIAL_SEARCH, assert_matches_scan, drive_tree, findings, list_tree, without_code
from support.trees import write_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "fastapi"
NAMES = sorted(p.name for p in FIXTURES.iterdir() if p.is_dir())

# fixture -> (application_dir, as_string, import_root, source, is_factory,
#             confidence, diagnostic codes of the application)
EXPECTED = {
    "docs_first_steps": (".", "main:app", ".", "inferred", False, "high", []),
    "docs_bigger_applications": (".", "app.main:app", ".", "inferred", False, "high", []),
    "docs_sub_applications": (".", "main:app", ".", "inferred", False, "high", []),
    # app/app.py without app/__init__.py: importable as `app` from app/.
    "docs_lifespan_app_dir": (".", "app:app", "app", "inferred", False, "high", []),
    "docs_async_tests_api": (".", "api:app", ".", "inferred", False, "high", []),
    # No conventional file: found by the wider search only.
    "docs_settings_package": (".", "app02.main:app", ".", "inferred", False, "medium", ["TS111"]),
    "docs_router_only": (".", None, None, None, None, "medium", ["TS104", "TS113"]),
    "factory": (".", "main:create_app", ".", "inferred", True, "medium", ["TS112"]),
    "src_reexport": (".", "myservice:app", "src", "inferred", False, "medium", ["TS111"]),
    "tool_fastapi": (".", "backend.server:application", "src", "tool-fastapi", False, "high", []),
    "app_over_api": (".", "main:app", ".", "inferred", False, "high", []),
    "empty_main_app_py": (".", "app:app", ".", "inferred", False, "medium", ["TS111"]),
    "nested_service": ("services/api", "app.main:app", "services/api", "inferred", False, "high", []),
    "syntax_error_main": (".", "main:app", ".", "inferred", False, "high", ["TS200"]),
    "requirements_app_package": (".", "web.app:app", ".", "inferred", False, "medium", ["TS111"]),
}

# Hint patterns a caller may send: none, every Python file, or only the names
# the search looks for.
HINTS = {
    "none": None,
    "all": {"script_patterns": ["*.py"]},
    "conventional": {"script_patterns": ["main.py", "app.py", "api.py", "__init__.py"]},
}


def test_every_fixture_has_an_expectation():
    assert sorted(EXPECTED) == NAMES


def fastapi_app(result):
    apps = [a for a in result.applications if any(t.name == "fastapi" for t in a.technologies)]
    assert len(apps) == 1, [a.application_dir for a in result.applications]
    return apps[0]


@pytest.mark.parametrize("name", NAMES)
def test_fixture_resolves_its_entrypoint(name):
    app_dir, as_string, root, source, factory, confidence, codes = EXPECTED[name]
    app = fastapi_app(tessan.scan(str(FIXTURES / name)))
    assert app.application_dir == app_dir
    entry = app.entrypoint
    if as_string is None:
        assert entry is None
    else:
        assert (entry.kind, entry.as_string, entry.import_root, entry.source, entry.is_factory) == (
            "asgi",
            as_string,
            root,
            source,
            factory,
        )
        assert entry.as_string == f"{entry.module}:{entry.attribute}"
    tech = next(t for t in app.technologies if t.name == "fastapi")
    assert (tech.role, tech.confidence) == ("primary", confidence)
    assert sorted({d.code for d in app.diagnostics}) == codes


@pytest.mark.parametrize("hints", sorted(HINTS))
@pytest.mark.parametrize("name", NAMES)
def test_analyze_loop_agrees_with_scan(name, hints):
    options = {"hints": HINTS[hints]} if HINTS[hints] else {}
    outcome = drive_tree(FIXTURES / name, **options)
    if hints == "all":
        assert_matches_scan(FIXTURES / name, outcome)
    else:
        # Modules outside the hinted names are never uploaded, so variables
        # read only there are seen by `scan` alone, and the application says
        # that its search saw only the modules supplied.
        expected, got = findings(tessan.scan(str(FIXTURES / name))), findings(outcome.result)
        got = without_code(got, PARTIAL_SEARCH)
        for doc in (expected, got):
            for app in doc["applications"]:
                app.pop("env_vars")
        assert got == expected
    assert outcome.result.completeness == "complete"


def test_without_hints_the_search_requests_its_own_candidates(tmp_path):
    # The conventional files and every package's candidates are requested as
    # script hints; a script the search never reads is not.
    write_tree(
        tmp_path,
        {
            "pyproject.toml": PYPROJECT,
            "app/__init__.py": "",
            "app/main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
            "app/models.py": "",
            "lib/util.py": "",
        },
    )
    files, available = list_tree(tmp_path)
    first = tessan.analyze(files, {"pyproject.toml": available["pyproject.toml"]})
    assert [(r.path, r.reason, r.priority) for r in first.file_requests] == [
        ("app/__init__.py", "script discovery hint", 40),
        ("app/main.py", "script discovery hint", 40),
    ]
    outcome = drive_tree(tmp_path)
    app = fastapi_app(outcome.result)
    assert (app.entrypoint.as_string, app.entrypoint.source, app.diagnostics) == ("app.main:app", "inferred", [])
    assert_matches_scan(tmp_path, outcome)


def test_hinted_scripts_are_requested_as_script_discovery_hints():
    files, available = list_tree(FIXTURES / "docs_settings_package")
    first = tessan.analyze(files, {"pyproject.toml": available["pyproject.toml"]}, hints=HINTS["conventional"])
    assert [(r.path, r.reason, r.priority) for r in first.file_requests] == [
        ("app02/__init__.py", "script discovery hint", 40),
        ("app02/main.py", "script discovery hint", 40),
    ]


def test_explicit_entrypoint_files_are_requested_without_hints():
    files, available = list_tree(FIXTURES / "tool_fastapi")
    outcome = drive_tree(FIXTURES / "tool_fastapi")
    requested = [p for batch in outcome.batches for p, _r, _p in batch]
    assert "src/backend/server.py" in requested
    assert outcome.result.applications[0].entrypoint.source == "tool-fastapi"
    assert findings(outcome.result) == findings(tessan.scan(str(FIXTURES / "tool_fastapi")))


@pytest.mark.parametrize(
    "entrypoint, source, as_string, codes",
    [
        ("app.main:app", "hint", "app.main:app", []),
        ("app.routers.items:router", "hint", "app.routers.items:router", ["TS505"]),
        ("app.main", "inferred", "app.main:app", ["TS503"]),
        ("app.main:missing", "inferred", "app.main:app", ["TS504"]),
        ("." * 10000 + ":app", "inferred", "app.main:app", ["TS503"]),
    ],
)
def test_entrypoint_option(entrypoint, source, as_string, codes):
    app = fastapi_app(tessan.scan(str(FIXTURES / "docs_bigger_applications"), entrypoint=entrypoint))
    assert (app.entrypoint.source, app.entrypoint.as_string) == (source, as_string)
    assert [d.code for d in app.diagnostics] == codes
    for d in app.diagnostics:
        if d.code in ("TS503", "TS504"):
            assert d.path is None and entrypoint in d.message


def test_hint_falls_back_to_tool_table_then_search():
    root = str(FIXTURES / "tool_fastapi")
    app = fastapi_app(tessan.scan(root, entrypoint="backend.server:nothing"))
    assert (app.entrypoint.source, [d.code for d in app.diagnostics]) == ("tool-fastapi", ["TS504"])
    app = fastapi_app(tessan.scan(root, entrypoint="backend.server:application"))
    assert app.entrypoint.source == "hint"
    evidence = [(e.kind, e.path, e.detail) for t in app.technologies if t.name == "fastapi" for e in t.evidence]
    assert evidence == [
        ("config-entrypoint", "src/backend/server.py", "validated hint entrypoint `backend.server:application`")
    ]


def test_entrypoint_option_goes_to_the_selected_project_only():
    root = str(FIXTURES / "nested_service")
    # From the root, only the (pure workspace) root project receives it.
    app = fastapi_app(tessan.scan(root, entrypoint="app.main:app"))
    assert app.entrypoint.source == "inferred"
    app = fastapi_app(tessan.scan(root, entrypoint="app.main:app", application_dir="services/api"))
    assert app.entrypoint.source == "hint"
    # Scanning the member moves up to the workspace root; the origin selects it.
    app = fastapi_app(tessan.scan(str(FIXTURES / "nested_service" / "services" / "api"), entrypoint="app.main:app"))
    assert app.entrypoint.source == "hint"


PYPROJECT = '[project]\nname = "x"\ndependencies = ["fastapi[standard]"]\n'


@pytest.mark.parametrize(
    "files, as_string",
    [
        # 2 MiB of one expression (exactly the read bound) before the app.
        (
            {
                "main.py": "x = "
                + "a+" * ((2 * 1024 * 1024 - 80) // 2)
                + "a\nfrom fastapi import FastAPI\napp = FastAPI()\n"
            },
            "main:app",
        ),
        # Not UTF-8: skipped, so app.py is the first conventional file read.
        ({"main.py": b"app = '\xff'\n", "app.py": "import fastapi\napp = fastapi.FastAPI()\n"}, "app:app"),
        # Circular re-exports end after one level.
        ({"pkg/__init__.py": "from .a import app\n", "pkg/a.py": "from pkg import app\n"}, None),
        # 10,000 re-export candidates of one module.
        (
            {
                "pkg/__init__.py": "".join(f"from .m import n{i}\n" for i in range(10000)) + "from .m import app\n",
                "pkg/m.py": "from fastapi import FastAPI\napp = FastAPI()\n",
            },
            "pkg:app",
        ),
    ],
    ids=["two-mib-expression", "non-utf8", "circular", "many-reexports"],
)
def test_hostile_projects(tmp_path, files, as_string):
    write_tree(tmp_path, {"pyproject.toml": PYPROJECT, **files})
    app = fastapi_app(tessan.scan(str(tmp_path)))
    assert (app.entrypoint.as_string if app.entrypoint else None) == as_string
    outcome = drive_tree(tmp_path, hints=HINTS["all"])
    assert_matches_scan(tmp_path, outcome)


def test_syntax_error_spans_count_characters(tmp_path):
    write_tree(
        tmp_path, {"pyproject.toml": PYPROJECT, "main.py": "\ufeffé = 'é' $\nimport fastapi\napp = fastapi.FastAPI()\n"}
    )
    app = fastapi_app(tessan.scan(str(tmp_path)))
    (error,) = [d for d in app.diagnostics if d.code == "TS200"]
    assert (error.path, error.severity) == ("main.py", "error")
    assert (error.span.start_line, error.span.start_col, error.span.end_line, error.span.end_col) == (1, 9, 1, 10)
    assert json.loads(tessan.scan(str(tmp_path)).to_json())["applications"][0]["entrypoint"]["as_string"] == "main:app"


LIBRARY = {
    "pyproject.toml": PYPROJECT,
    "mylib/__init__.py": "",
    "mylib/core.py": "def f():\n    pass\n",
}
TEST_APP = "from fastapi import FastAPI\napp = FastAPI()\n"


@pytest.mark.parametrize("tests_dir", ["tests", "test", "src/tests"])
def test_test_packages_are_not_searched_for_the_app(tmp_path, tests_dir):
    write_tree(tmp_path, {**LIBRARY, f"{tests_dir}/__init__.py": "", f"{tests_dir}/main.py": TEST_APP})
    app = fastapi_app(tessan.scan(str(tmp_path)))
    assert app.entrypoint is None
    assert [d.code for d in app.diagnostics] == ["TS103"]
    assert_matches_scan(tmp_path, drive_tree(tmp_path))
    # A caller that names the test app still reaches it.
    module = tests_dir.removeprefix("src/").replace("/", ".") + ".main:app"
    app = fastapi_app(tessan.scan(str(tmp_path), entrypoint=module))
    assert (app.entrypoint.as_string, app.entrypoint.source) == (module, "hint")


def test_tool_table_reaches_a_test_package(tmp_path):
    pyproject = PYPROJECT + '[tool.fastapi]\nentrypoint = "tests.main:app"\n'
    write_tree(tmp_path, {**LIBRARY, "pyproject.toml": pyproject, "tests/__init__.py": "", "tests/main.py": TEST_APP})
    app = fastapi_app(tessan.scan(str(tmp_path)))
    assert (app.entrypoint.as_string, app.entrypoint.source) == ("tests.main:app", "tool-fastapi")


@pytest.mark.parametrize(
    "source",
    [
        "import fastapi.routing\napp = fastapi.FastAPI()\n",
        "try:\n    from fastapi import FastAPI\nexcept ImportError:\n    FastAPI = None\napp = FastAPI()\n",
    ],
    ids=["submodule-import", "guarded-import"],
)
def test_import_forms_that_bind_fastapi(tmp_path, source):
    write_tree(tmp_path, {"pyproject.toml": PYPROJECT, "main.py": source})
    app = fastapi_app(tessan.scan(str(tmp_path)))
    assert (app.entrypoint.as_string, app.diagnostics) == ("main:app", [])
    # The option naming it raises no "does not look like an app object".
    app = fastapi_app(tessan.scan(str(tmp_path), entrypoint="main:app"))
    assert (app.entrypoint.source, app.diagnostics) == ("hint", [])
    assert_matches_scan(tmp_path, drive_tree(tmp_path))
