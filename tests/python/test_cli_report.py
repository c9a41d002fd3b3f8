"""The human report, through its rendering functions."""

import io
import json
import pathlib
import re
import subprocess
import sys

import pytest

import tessan
from tessan import cli, report
from support.trees import write_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
ROOT = pathlib.Path(__file__).resolve().parents[2]


def document(path, **options):
    return json.loads(tessan.scan(str(path), **options).to_json())


def test_report_of_a_workspace_with_two_applications(tmp_path):
    write_tree(tmp_path, {
        "pyproject.toml": '[tool.uv.workspace]\nmembers = ["packages/*"]\n',
        "package.json": '{"private": true, "workspaces": ["web"]}',
        ".python-version": "3.12\n",
        "packages/api/pyproject.toml": '[project]\nname = "api"\nrequires-python = ">=3.11"\n'
                                       'dependencies = ["fastapi"]\n',
        "packages/api/app/__init__.py": "",
        "packages/api/app/main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
        "web/package.json": '{"name": "web", "packageManager": "pnpm@9.1.0", "dependencies": {"react": "^18",'
                            ' "vite": "^5"}, "scripts": {"build": "vite build"}}',
        "web/index.html": "<!doctype html>\n",
    })
    text = report.render(document(tmp_path))
    lines = text.splitlines()
    assert lines[0] == str(tmp_path)
    assert lines[1].split() == ["workspace", "mixed,", "virtual", "root;", "members", ".,", "packages/api,", "web"]
    api = text.index("packages/api  api")
    web = text.index("\nweb  web")
    assert api < web
    api_block = text[api:web]
    assert "fastapi (framework, high)" in api_block
    assert "app.main:app (inferred; import root packages/api)" in api_block
    assert "requires-python >=3.11" in api_block and ".python-version 3.12" in api_block
    web_block = text[web:]
    assert "vite build" in web_block and "pnpm 9.1.0" in web_block
    assert lines[-1].startswith("2 applications, 0 errors")
    assert all(len(line) <= 80 for line in lines)


def test_every_error_diagnostic_is_shown_with_its_code_and_place():
    doc = document(FIXTURES / "fastapi" / "syntax_error_main")
    errors = [d for d in doc["diagnostics"] if d["severity"] == "error"]
    assert errors
    text = report.render(doc)
    assert "errors (%d)" % len(errors) in text
    for d in errors:
        assert d["code"] in text and d["path"] in text
        if d.get("span"):
            assert f"{d['path']}:{d['span']['start_line']}:{d['span']['start_col']}" in text


def test_long_texts_wrap_at_80_columns_without_losing_words():
    doc = document(FIXTURES / "fastapi" / "docs_first_steps")
    doc["diagnostics"] = [{"code": "TS801", "severity": "warning", "path": "a/" * 60 + "x",
                           "message": "filesystem entry was omitted: " + " ".join(["word"] * 40)}]
    text = report.render(doc)
    assert all(len(line) <= 80 for line in text.splitlines() if "a/a/" not in line)
    assert text.count("word") == 40


@pytest.mark.parametrize(
    "hostile, shown",
    [
        ("\x1b[2J", "\\x1b[2J"),  # clear screen
        ("evil\u202etxt.py", "evil\\u202etxt.py"),  # right-to-left override
        ("a\nb", "a\\x0ab"),
        ("caf\u00e9 \u65e5\u672c", "caf\u00e9 \u65e5\u672c"),  # letters pass unchanged
    ],
)
def test_repository_texts_cannot_drive_the_terminal(tmp_path, hostile, shown):
    write_tree(tmp_path, {"package.json": json.dumps({"name": hostile, "dependencies": {"react": "^18", "vite": "^5"},
                                                      "scripts": {"build": hostile}}),
                          "index.html": "<!doctype html>\n"})
    text = report.render(document(tmp_path), color=False)
    assert shown in text
    assert "\x1b" not in text and "\u202e" not in text


@pytest.mark.parametrize(
    "choice, tty, no_color, expected",
    [
        ("auto", True, "", True),
        ("auto", True, "1", False),
        ("auto", False, "", False),
        ("never", True, "", False),
        ("always", False, "", True),
        ("always", True, "1", True),  # an explicit flag wins over the environment
    ],
)
def test_colour_choice(choice, tty, no_color, expected):
    stream = io.StringIO()
    stream.isatty = lambda: tty
    assert cli.use_color(choice, stream, {"NO_COLOR": no_color} if no_color else {}) is expected


def test_colour_is_only_styling():
    doc = document(FIXTURES / "fastapi" / "syntax_error_main")
    coloured = report.render(doc, color=True)
    assert "\x1b[" in coloured
    assert re.sub(r"\x1b\[[0-9;]*m", "", coloured) == report.render(doc, color=False)


def test_catalogue_copy_matches_the_native_catalogue():
    done = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_catalogue.py"), "--check"], check=False)
    assert done.returncode == 0, "python/tessan/_catalogue.py is stale: run tools/gen_catalogue.py"
