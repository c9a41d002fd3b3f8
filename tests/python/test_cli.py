"""The command line through a subprocess: output, flags and exit codes."""

import json
import os
import pathlib
import subprocess
import sys

import pytest

import tessan
from support.trees import write_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
FIRST_STEPS = FIXTURES / "fastapi" / "docs_first_steps"
SYNTAX_ERROR = FIXTURES / "fastapi" / "syntax_error_main"


def run(*args, cwd=None, stdin=None, env=None):
    environ = dict(os.environ, **(env or {}))
    environ["PYTHONPATH"] = os.pathsep.join(filter(None, [os.path.dirname(os.path.dirname(tessan.__file__)),
                                                          environ.get("PYTHONPATH")]))
    return subprocess.run([sys.executable, "-m", "tessan", *map(str, args)], capture_output=True, text=True,
                          cwd=cwd, env=environ, input=stdin, check=False)


def test_scan_prints_the_json_document_when_not_on_a_terminal(tmp_path):
    done = run("scan", tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout == tessan.scan(str(tmp_path)).to_json() + "\n"


def test_scan_defaults_to_the_current_directory(tmp_path):
    done = run("scan", "--json", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout)["root"] == "."


def test_format_report_forces_the_report_into_a_pipe():
    done = run("scan", "--format", "report", "--color", "always", FIRST_STEPS)
    assert done.returncode == 0, done.stderr
    assert "main:app" in done.stdout and "\x1b[" in done.stdout
    assert not done.stdout.lstrip().startswith("{")


@pytest.mark.parametrize(
    "fixture, code",
    [(FIRST_STEPS, 0), (SYNTAX_ERROR, 1), (FIXTURES / "nowhere", 1)],
    ids=["clean", "error-diagnostic", "missing-root"],
)
def test_exit_code_follows_error_diagnostics(fixture, code):
    expected = tessan.scan(str(fixture))
    assert any(d.severity == "error" for d in expected.diagnostics) == bool(code)
    for output in ("--json", "--format=report"):
        assert run("scan", output, fixture).returncode == code


# Each flag with the keyword argument of tessan.scan it stands for, and
# whether that option changes the result of FLAG_TREE.
FLAG_CASES = [
    (["--max-files", "1"], {"max_files": 1}, True),
    (["--max-depth", "0"], {"max_depth": 0}, True),
    (["--follow-symlinks"], {"follow_symlinks": True}, True),
    (["--extra-ignore-file", ".deployignore", "--extra-ignore-file", ".other"],
     {"extra_ignore_files": [".deployignore", ".other"]}, True),
    (["--application-dir", "web"], {"application_dir": "web"}, True),
    # The entrypoint goes to the application of --application-dir (its
    # source becomes "hint").
    (["--application-dir", "api", "--entrypoint", "main:app"], {"application_dir": "api", "entrypoint": "main:app"},
     True),
    (["--ecosystem", "node"], {"ecosystems": ["node"]}, True),
    (["--ecosystem", "python", "--ecosystem", "node"], {"ecosystems": ["python", "node"]}, False),
]

FLAG_TREE = {
    ".deployignore": "api/\n",
    "api/pyproject.toml": '[project]\nname = "api"\ndependencies = ["fastapi"]\n',
    "api/main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
    "web/package.json": '{"name": "web", "dependencies": {"vite": "^5"}, "scripts": {"build": "vite build"}}',
}


@pytest.fixture(scope="module")
def flag_tree(tmp_path_factory):
    root = tmp_path_factory.mktemp("flags")
    write_tree(root, FLAG_TREE)
    # A linked directory: its manifest is seen only when links are followed.
    os.symlink("api", root / "service")
    return root


@pytest.mark.parametrize("flags, options, changes", FLAG_CASES, ids=lambda v: " ".join(v) if isinstance(v, list) else "")
def test_each_flag_is_the_scan_option_of_the_same_name(flag_tree, flags, options, changes):
    done = run("scan", "--json", *flags, flag_tree)
    expected = tessan.scan(str(flag_tree), **options)
    assert done.stdout == expected.to_json() + "\n", done.stderr
    assert (expected.to_json() != tessan.scan(str(flag_tree)).to_json()) == changes


def test_help_lists_every_flag_and_the_exit_codes():
    done = run("scan", "--help")
    assert done.returncode == 0
    for flag in ["--json", "--color", "--format", "--max-files", "--max-depth", "--follow-symlinks",
                 "--extra-ignore-file", "--application-dir", "--entrypoint", "--ecosystem", "--from",
                 "--jobs", "--git"]:
        assert flag in done.stdout
    assert "exit status" in done.stdout and "usage error" in done.stdout


@pytest.mark.parametrize(
    "args, message",
    [
        ([], "required: COMMAND"),
        (["scna"], "invalid choice: 'scna'"),
        (["scan", "--max-depth"], "expected one argument"),
        (["scan", "--max-depth", "-1"], "must not be negative"),
        (["scan", "--max-files", "lots"], "not an integer"),
        (["scan", "--ecosystem", "rust"], "invalid choice: 'rust'"),
        (["scan", "--jobs", "0"], "must be at least 1"),
        (["scan", "--color", "sometimes"], "invalid choice"),
    ],
)
def test_usage_errors_exit_2(args, message):
    done = run(*args)
    assert done.returncode == 2
    assert done.stdout == ""
    assert message in done.stderr and "usage: tessan" in done.stderr


@pytest.mark.parametrize(
    "args, message",
    [
        (["--ecosystem", "node", "--entrypoint", "main:app"], "entrypoint requires the 'python' ecosystem"),
        (["--max-files", str(2**64)], "while processing 'max_files'"),
        (["--git", "HEAD", "--follow-symlinks"], "--follow-symlinks cannot be combined with --git"),
        (["--from", "/nonexistent/list.txt"], "cannot read --from /nonexistent/list.txt"),
    ],
)
def test_refused_arguments_exit_2_with_one_line(tmp_path, args, message):
    done = run("scan", *args, tmp_path)
    assert done.returncode == 2
    assert done.stdout == ""
    assert done.stderr.startswith("tessan: error: ") and done.stderr.count("\n") == 1
    assert message in done.stderr


def test_explain_one_code_and_all_codes():
    done = run("explain", "ts307")
    assert done.returncode == 0
    lines = done.stdout.splitlines()
    assert lines[0] == "TS307 (error)"
    assert "no installable dependency source" in done.stdout and "pyproject.toml" in done.stdout

    listing = run("explain")
    assert listing.returncode == 0
    codes = [line.split()[0] for line in listing.stdout.splitlines()]
    assert codes[0] == "TS100" and "TS802" in codes and len(codes) == len(set(codes))
    assert all(len(line) <= 80 for line in listing.stdout.splitlines())

    unknown = run("explain", "TS999")
    assert unknown.returncode == 2 and "unknown diagnostic code: TS999" in unknown.stderr


def test_version_is_the_package_version():
    done = run("--version")
    assert done.stdout.strip() == f"tessan {tessan.__version__}"


# Each command-line module imports only those below it: cli parses and
# dispatches, report renders, batch runs many repositories, gitsource reads
# commits, errors holds what they all raise.
LAYERS = {
    "cli": {"batch", "gitsource", "report", "explain", "errors", "annotations", "completion"},
    "batch": {"gitsource", "errors"},
    "gitsource": {"errors"},
    "report": set(),
    "annotations": set(),
    "completion": set(),
    "explain": set(),
    "errors": set(),
}


@pytest.mark.parametrize("module", sorted(LAYERS))
def test_command_line_modules_import_only_those_below_them(module):
    import ast

    tree = ast.parse(pathlib.Path(tessan.__file__).with_name(module + ".py").read_text())
    imported = set()
    for node in ast.walk(tree):
        if isinstance(node, ast.ImportFrom) and node.level == 1:
            imported |= {node.module} if node.module else {alias.name for alias in node.names}
    # The package itself (`__version__`) and its generated modules are below all of them.
    assert imported - {"__version__", "_tessan", "_catalogue"} <= LAYERS[module]
    done = subprocess.run([sys.executable, "-c", f"import tessan.{module}"], capture_output=True, text=True,
                          env=dict(os.environ, PYTHONPATH=os.path.dirname(os.path.dirname(tessan.__file__))))
    assert done.returncode == 0, done.stderr
