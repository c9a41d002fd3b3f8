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
    workspace = next(line for line in lines if line.startswith("workspace"))
    assert workspace.split() == ["workspace", "mixed,", "virtual", "root;", "3", "members:", ".,", "packages/api,",
                                 "web"]
    assert lines.index(workspace) > next(i for i, line in enumerate(lines) if line.startswith("web  web"))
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
    "choice, tty, environ, expected",
    [
        ("auto", True, {}, True),
        ("auto", True, {"NO_COLOR": "1"}, False),
        ("auto", True, {"TERM": "dumb"}, False),
        ("auto", False, {}, False),
        ("auto", False, {"FORCE_COLOR": "1"}, True),
        ("auto", False, {"CLICOLOR_FORCE": "1"}, True),
        ("auto", False, {"CLICOLOR_FORCE": "0"}, False),
        ("auto", True, {"TERM": "dumb", "FORCE_COLOR": "1"}, True),  # asked for by name: forced
        ("never", True, {"FORCE_COLOR": "1"}, False),
        ("never", True, {}, False),
        ("always", False, {}, True),
        ("always", True, {"NO_COLOR": "1"}, True),  # an explicit flag wins over the environment
    ],
)
def test_colour_choice(choice, tty, environ, expected):
    stream = io.StringIO()
    stream.isatty = lambda: tty
    assert cli.use_color(choice, stream, environ) is expected


def test_forced_colour_reaches_a_pipe_only_with_the_report():
    fixture = str(FIXTURES / "fastapi" / "syntax_error_main")
    out = io.StringIO()
    cli.main(["scan", "--format", "report", fixture], stdout=out, environ={"FORCE_COLOR": "1"})
    assert "\x1b[" in out.getvalue()
    out = io.StringIO()
    cli.main(["scan", fixture], stdout=out, environ={"FORCE_COLOR": "1"})
    assert json.loads(out.getvalue())["schema_version"]  # a pipe still gets JSON


def monorepo(root, members):
    """A pnpm workspace of `members` library packages and two applications,
    named so that the applications sort among the members."""
    files = {"package.json": '{"private": true}', "pnpm-workspace.yaml": "packages:\n  - 'packages/*'\n"}
    for i in range(members):
        files[f"packages/lib-{i:03d}/package.json"] = json.dumps({"name": f"lib-{i:03d}"})
    for name in ("lib-250-site", "zz-web"):
        files[f"packages/{name}/package.json"] = json.dumps(
            {"name": name, "dependencies": {"react": "^18", "vite": "^5"}, "scripts": {"build": "vite build"}})
        files[f"packages/{name}/index.html"] = "<!doctype html>\n"
    write_tree(root, files)


def test_a_500_member_monorepo_shows_its_applications_first(tmp_path):
    monorepo(tmp_path, 500)
    doc = document(tmp_path)
    assert len(doc["workspace"]["members"]) == 503  # the root is a member too
    lines = report.render(doc).splitlines()
    titles = [i for i, line in enumerate(lines) if line.startswith("packages/")]
    assert titles and titles[0] < 20
    assert len(lines) < 40
    start = next(i for i, line in enumerate(lines) if line.startswith("workspace"))
    workspace = " ".join(" ".join(lines[start:start + 4]).split())
    assert "503 members: ., packages/lib-000, packages/lib-001" in workspace
    assert "packages/lib-003 and 498 more (--members lists all)" in workspace
    everything = report.render(doc, members=True)
    assert all(member in everything for member in doc["workspace"]["members"])


def test_members_flag_lists_every_member(tmp_path):
    monorepo(tmp_path, 12)
    for flag in ("--members", "-v"):
        out = io.StringIO()
        cli.main(["scan", "--format", "report", flag, str(tmp_path)], stdout=out, environ={})
        assert "packages/lib-011" in out.getvalue() and "more (--members" not in out.getvalue()


def env_var(names, *, required=False, has_default=False, exposure="server", secret=False, path="app.py", line=1):
    return {"names": names, "required": required, "has_default": has_default, "exposure": exposure,
            "secret": secret, "origin_path": path,
            "origin_span": {"start_line": line, "start_col": 1, "end_line": line, "end_col": 2} if line else None}


def test_variables_are_an_aligned_table_required_first():
    long_path = "services/" + "deeply-nested-directory/" * 5 + "settings.py"
    app = {"application_dir": "api", "technologies": [], "env_vars": [
        env_var(["DEBUG"], has_default=True, line=3),
        env_var(["DATABASE_URL", "DB_URL"], required=True, secret=True, path=long_path, line=12),
        env_var(["VITE_API"], exposure="client", path="web/src/env.ts", line=None),
        env_var(["TOKEN"], required=True, secret=True, line=7),
    ]}
    lines = report.render({"applications": [app]}).splitlines()
    start = next(i for i, line in enumerate(lines) if "env vars" in line)
    assert lines[start].split() == ["env", "vars", "4", "(2", "required)"]
    rows = lines[start + 1:start + 5]
    assert [row.split()[0] for row in rows] == ["DATABASE_URL", "TOKEN", "DEBUG", "VITE_API"]
    assert rows[0].split()[1:] == ["|", "DB_URL", "required", "secret", f"{long_path}:12"]
    assert rows[3].split()[1:] == ["optional", "client", "web/src/env.ts"]
    # Columns line up, and the long path stays whole on its line.
    assert len({row.index(word) for row, word in zip(rows, ["required", "required", "default", "optional"])}) == 1
    assert len({row.rindex(" ") for row in rows[1:3]}) == 1


def test_low_confidence_applications_come_last_under_also_found():
    def app(directory, confidence):
        return {"application_dir": directory, "technologies": [
            {"name": "fastapi", "kind": "framework", "role": "primary", "confidence": confidence, "evidence": []}]}
    doc = {"applications": [app("a-guess", "low"), app("b-sure", "high"), app("c-fair", "medium")]}
    lines = report.render(doc).splitlines()
    order = [line for line in lines if line in ("a-guess", "b-sure", "c-fair", "also found (low confidence)")]
    assert order == ["b-sure", "c-fair", "also found (low confidence)", "a-guess"]
    coloured = report.render(doc, color=True)
    assert "\x1b[2ma-guess" in coloured and "\x1b[1;36mb-sure" in coloured


def test_colour_is_only_styling():
    doc = document(FIXTURES / "fastapi" / "syntax_error_main")
    coloured = report.render(doc, color=True)
    assert "\x1b[" in coloured
    assert re.sub(r"\x1b\[[0-9;]*m", "", coloured) == report.render(doc, color=False)


def test_catalogue_copy_matches_the_native_catalogue():
    done = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_catalogue.py"), "--check"], check=False)
    assert done.returncode == 0, "python/tessan/_catalogue.py is stale: run tools/gen_catalogue.py"
