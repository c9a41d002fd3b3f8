"""Python applications through the public functions: the request loop of
`analyze` converging to what `scan` finds on the fixture repositories, and
what only a caller-supplied inventory can show (pending, withheld and
oversized manifests)."""

import json
import pathlib

import pytest

import tessan
from support.request_loop import assert_matches_scan, drive_tree, findings, list_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "python"
NAMES = sorted(p.name for p in FIXTURES.iterdir() if p.is_dir())


@pytest.mark.parametrize("name", NAMES)
def test_analyze_loop_converges_to_scan(name):
    # No hints: the module requests every script a disk scan reads.
    outcome = drive_tree(FIXTURES / name)
    assert_matches_scan(FIXTURES / name, outcome)
    assert outcome.result.completeness == "complete"


@pytest.mark.parametrize("name", NAMES)
def test_analyze_with_every_content_equals_scan(name):
    files, available = list_tree(FIXTURES / name)
    result = tessan.analyze(files, available)
    assert result.status == "complete"
    assert findings(result) == findings(tessan.scan(str(FIXTURES / name)))


def inventory(paths):
    return [{"path": p, "size": 10} for p in paths]


def diagnostics(result, code):
    doc = json.loads(result.to_json())
    found = [d for d in doc["diagnostics"] if d["code"] == code]
    for app in doc["applications"]:
        found += [d for d in app["diagnostics"] if d["code"] == code and d not in found]
    return [(d["path"], d["message"]) for d in found]


def test_pending_pyproject_is_requested_not_reported():
    files = inventory(["pyproject.toml", "app.py"])
    result = tessan.analyze(files)
    assert [(r.path, r.reason) for r in result.file_requests] == [("pyproject.toml", "application manifest")]
    assert diagnostics(result, "TS801") == []


@pytest.mark.parametrize(
    "supplied, max_file_bytes",
    [
        (None, 2097152),  # the caller declares it cannot send the file
        (b"[project]\nname = 'x'\n" + b"#" * 100, 64),  # larger than the caller's own cap
        (b"[project]\nname = '\xff'\n", 2097152),  # not UTF-8
    ],
)
def test_withheld_pyproject_is_reported_with_the_callers_cap(supplied, max_file_bytes):
    files = [{"path": "pyproject.toml", "size": len(supplied) if supplied else 10}]
    result = tessan.analyze(files, {"pyproject.toml": supplied}, max_file_bytes=max_file_bytes)
    assert diagnostics(result, "TS801") == [
        (
            "pyproject.toml",
            "filesystem entry was omitted: pyproject.toml is unreadable, non-UTF-8, or exceeds the "
            f"{max_file_bytes}-byte parse cap",
        )
    ]


def test_pending_manage_py_is_requested_and_counts_on_the_next_call():
    files = inventory(["requirements.txt", "manage.py"])
    result = tessan.analyze(files, {"requirements.txt": b"flask-cors\n"})
    assert [(r.path, r.reason) for r in result.file_requests] == [("manage.py", "script discovery hint")]
    assert result.applications == []
    result = tessan.analyze(
        files, {"requirements.txt": b"flask-cors\n", "manage.py": b"environ['DJANGO_SETTINGS_MODULE'] = 's'\n"}
    )
    assert result.status == "complete"
    [app] = result.applications
    assert [(t.name, t.role) for t in app.technologies] == [("django", "primary"), ("python", "supporting")]
    assert [(e.kind, e.path) for e in app.evidence] == [("marker-file", "manage.py")]


def test_scan_reports_python_projects_of_a_monorepo(tmp_path):
    """Nested projects, each its own application; a pure uv workspace root is not one."""
    tree = {
        "pyproject.toml": "[tool.uv.workspace]\nmembers = ['services/*']\n",
        "services/api/pyproject.toml": "[project]\nname = 'api'\ndependencies = ['flask']\n",
        "services/api/tools/setup.py": "setup(install_requires=['django'])\n",
        "services/admin/requirements.txt": "django\n",
        "scripts/report.py": "print(1)\n",
    }
    for path, text in tree.items():
        (tmp_path / path).parent.mkdir(parents=True, exist_ok=True)
        (tmp_path / path).write_text(text)
    result = tessan.scan(str(tmp_path))
    apps = {a.application_dir: [t.name for t in a.technologies] for a in result.applications}
    assert apps == {"services/admin": ["django", "python"], "services/api": ["flask", "python"]}
    api = next(a for a in result.applications if a.application_dir == "services/api")
    assert api.name == "api"
    assert api.dependencies[0].package_manager == "uv"
    assert [m.path for m in api.dependencies[0].manifests] == ["services/api/pyproject.toml"]


HOSTILE = {
    "pipfile_not_toml": ({"Pipfile": b"[packages\nflask = *\n", "app.py": b""}, "pipenv", []),
    "requirements_not_utf8": ({"requirements.txt": b"flask\n\xff\xfe\n"}, "pip", []),
    "requirements_include_cycle": (
        {"requirements.txt": b"-r requirements-dev.txt\nflask\n", "requirements-dev.txt": b"-r requirements.txt\n"},
        "pip",
        ["flask"],
    ),
    "pyproject_deeply_nested": ({"pyproject.toml": b"x = " + b"[" * 100_000 + b"]" * 100_000 + b"\n"}, "uv", []),
    "script_block_not_toml": ({"tool.py": b"# /// script\n# dependencies = [\n# ///\n"}, "uv", []),
}


@pytest.mark.parametrize("name", sorted(HOSTILE))
def test_hostile_manifests_end_in_silence_or_their_diagnostic(tmp_path, name):
    tree, manager, names = HOSTILE[name]
    for path, data in tree.items():
        (tmp_path / path).write_bytes(data)
    files, available = list_tree(tmp_path)
    for result in (tessan.scan(str(tmp_path)), tessan.analyze(files, available)):
        doc = json.loads(result.to_json())
        codes = {d["code"] for d in doc["diagnostics"]}
        # TS506: a Flask requirement without any module holding the app.
        assert codes <= {"TS102", "TS201", "TS202", "TS302", "TS306", "TS506"}, codes
        assert ("TS201" in codes) == (name == "pyproject_deeply_nested")
        assert ("TS302" in codes) == (name == "pipfile_not_toml")
        [app] = doc["applications"] or [None]
        if names:
            deps = app["dependencies"][0]
            assert deps["package_manager"] == manager
            assert [d["name"] for d in deps["declared"]] == names


def test_requirements_file_of_100k_lines(tmp_path):
    (tmp_path / "requirements.txt").write_bytes(b"flask>=2 # web\n" * 50_000 + b"-r requirements.txt\n" + b"Django\n" * 50_000)
    [app] = tessan.scan(str(tmp_path)).applications
    declared = app.dependencies[0].declared
    assert len(declared) == 100_000
    assert (declared[0].name, declared[50_000].name, declared[-1].specifier) == ("django", "flask", ">=2")
    assert [t.name for t in app.technologies] == ["django", "flask", "python"]
    # Neither framework's entrypoint is in this tree.
    assert [d.code for d in app.diagnostics] == ["TS101", "TS506", "TS506"]



def test_inline_script_metadata_is_requested_from_the_project_directory_only():
    script = b"# /// script\n# requires-python = '>=3.12'\n# dependencies = ['flask']\n# ///\nprint(1)\n"
    files = inventory(["serve.py", "tools/other.py"])
    first = tessan.analyze(files)
    assert [(r.path, r.reason, r.priority) for r in first.file_requests] == [("serve.py", "script discovery hint", 40)]
    result = tessan.analyze(files, {"serve.py": script})
    assert result.status == "complete"
    (app,) = result.applications
    (deps,) = app.dependencies
    assert (deps.package_manager, [d.name for d in deps.declared]) == ("uv", ["flask"])
    assert app.python.requires_python == ">=3.12"
