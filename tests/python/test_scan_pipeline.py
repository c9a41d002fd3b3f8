"""The driver of `scan`: file-set issues and the budget as diagnostics,
`application_dir` resolution, the nothing-found diagnostics, status and
completeness, and the root texts."""

import os
import pathlib

import pytest

import tessan
from support.trees import write_tree

PIPELINE_CODES = {"TS100", "TS102", "TS500", "TS501", "TS502", "TS800", "TS801", "TS802"}


def python_app(name: str) -> str:
    return f'[project]\nname = "{name}"\ndependencies = ["flask"]\n'


def codes(result) -> list[tuple[str, str | None]]:
    return [(d.code, d.path) for d in result.diagnostics if d.code in PIPELINE_CODES]


def app_dirs(result) -> list[str]:
    return [a.application_dir for a in result.applications]


def test_empty_directory(tmp_path):
    result = tessan.scan(tmp_path)
    assert [(d.code, d.severity, d.message, d.path) for d in result.diagnostics] == [
        ("TS100", "info", "no recognizable application manifest found in scan root", None)
    ]
    assert (result.status, result.completeness) == ("complete", "complete")
    assert (result.upload_root, result.scan_origin) == (".", ".")
    assert result.applications == []
    assert result.root == str(tmp_path)


@pytest.mark.parametrize("make_root, problem", [(lambda p: p / "missing", "scan root does not exist"),
                                                (lambda p: p / "file.txt", "scan root is not a directory")])
def test_unavailable_root(tmp_path, make_root, problem):
    (tmp_path / "file.txt").write_text("x")
    root = str(make_root(tmp_path))
    result = tessan.scan(root)
    assert [(d.code, d.message, d.path) for d in result.diagnostics] == [
        ("TS100", "no recognizable application manifest found in scan root", None),
        ("TS800", f"scan root is unavailable: {problem}", root),
    ]
    assert (result.status, result.completeness) == ("complete", "partial")


def test_budget_exceeded(tmp_path):
    write_tree(tmp_path, {"a.txt": "", "b.txt": ""})
    result = tessan.scan(tmp_path, max_files=1)
    [budget] = [d for d in result.diagnostics if d.code == "TS802"]
    assert (budget.severity, budget.message, budget.path) == (
        "warning",
        "scan budget exceeded (max_files=1); result is partial",
        None,
    )
    assert result.completeness == "partial"
    assert tessan.scan(tmp_path, max_files=2).completeness == "complete"


def test_omitted_entry_makes_the_result_partial(tmp_path):
    (tmp_path / os.fsdecode(b"bad\xff.py")).write_text("")
    result = tessan.scan(tmp_path)
    [omitted] = [d for d in result.diagnostics if d.code == "TS801"]
    assert omitted.message == "filesystem entry was omitted: path is not valid UTF-8"
    assert omitted.path == "bad\ufffd.py"
    assert result.completeness == "partial"


def test_lfs_pointer_gitignore_is_reported(tmp_path):
    write_tree(tmp_path, {".gitignore": "version https://git-lfs.github.com/spec/v1\noid sha256:00\nsize 3\n"})
    result = tessan.scan(tmp_path)
    assert codes(result) == [("TS100", None), ("TS801", ".gitignore")]
    assert result.completeness == "partial"


def test_root_text_is_the_given_path_made_valid_utf8(tmp_path):
    root = tmp_path / os.fsdecode(b"r\xffoot")
    root.mkdir()
    result = tessan.scan(root)
    assert result.root == str(tmp_path) + "/r\ufffdoot"


@pytest.mark.parametrize(
    "application_dir, code",
    [
        ("../x", "TS501"),
        ("/srv/app", "TS501"),
        ("C:/app", "TS501"),
        ("C:\\app", "TS501"),
        ("..data", "TS501"),
        ("api/../..", "TS501"),
        ("web", "TS500"),
        ("lib", "TS502"),
        ("api", None),
        ("./api/", None),
        ("api\\", None),
        ("lib/../api", None),
        ("", "TS502"),
        (".", "TS502"),
    ],
)
def test_application_dir(tmp_path, application_dir, code):
    write_tree(tmp_path, {"api/pyproject.toml": python_app("api"), "api/app.py": "", "lib/util.py": ""})
    result = tessan.scan(tmp_path, application_dir=application_dir)
    found = [(d.code, d.message, d.path) for d in result.diagnostics if d.code in {"TS500", "TS501", "TS502"}]
    templates = {
        "TS500": "application_dir `{}` does not exist",
        "TS501": "application_dir `{}` escapes the scan root",
        "TS502": "application_dir `{}` is not a detected application",
    }
    assert found == ([] if code is None else [(code, templates[code].format(application_dir), None)])
    # A failed application_dir never narrows the scan.
    assert app_dirs(result) == ["api"]


def test_nothing_found_versus_manifests_found(tmp_path):
    write_tree(tmp_path, {"pyproject.toml": "[tool.uv.workspace]\nmembers = []\n"})
    assert ("TS102", None) in codes(tessan.scan(tmp_path))
    assert ("TS100", None) not in codes(tessan.scan(tmp_path))


def test_pruned_and_ignored_projects_are_not_seen(tmp_path):
    write_tree(
        tmp_path,
        {
            ".gitignore": "generated/\n",
            "api/pyproject.toml": python_app("api"),
            "venv/pyproject.toml": python_app("venv"),
            "build/pyproject.toml": python_app("built"),
            "build/PKG-INFO": "",
            "dist/pyproject.toml": python_app("dist"),
            "generated/pyproject.toml": python_app("generated"),
            "docker/pyproject.toml": python_app("docker"),
            ".dockerignore": "docker\n",
        },
    )
    assert app_dirs(tessan.scan(tmp_path)) == ["api", "dist", "docker"]
    assert app_dirs(tessan.scan(tmp_path, extra_ignore_files=[".dockerignore"])) == ["api", "dist"]
    assert app_dirs(tessan.scan(tmp_path, max_depth=0)) == []


def make_tree(root: pathlib.Path, order: list[str]) -> None:
    files = {
        "svc/pyproject.toml": python_app("svc"),
        "svc/app.py": "from flask import Flask\napp = Flask(__name__)\n",
        "tools/pyproject.toml": python_app("tools"),
        ".gitignore": "*.log\n",
        "x.log": "",
        os.fsdecode(b"odd\xfe"): "",
    }
    for rel in order:
        write_tree(root, {rel: files[rel]})


def test_same_tree_gives_identical_json(tmp_path):
    names = ["svc/pyproject.toml", "svc/app.py", "tools/pyproject.toml", ".gitignore", "x.log", os.fsdecode(b"odd\xfe")]
    make_tree(tmp_path / "one", names)
    make_tree(tmp_path / "two", list(reversed(names)))
    one = tessan.scan(tmp_path / "one").to_json()
    assert tessan.scan(tmp_path / "one").to_json() == one
    two = tessan.scan(tmp_path / "two").to_json()
    assert two == one.replace(str(tmp_path / "one"), str(tmp_path / "two"))
