"""What the command line prints for machines and shells: GitHub workflow
annotations, SARIF, JSON without evidence, completion scripts; and what it
leaves on a terminal: no trace of the progress line, a root that cannot be
scanned told apart from one that does not exist."""

import io
import json
import pathlib
import shutil
import subprocess

import pytest

import tessan
from tessan import cli

from support.trees import write_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
SYNTAX_ERROR = FIXTURES / "fastapi" / "syntax_error_main"


def run(*args, environ=None):
    out, err = io.StringIO(), io.StringIO()
    code = cli.main(["scan", *map(str, args)], stdout=out, stderr=err, environ=environ or {})
    return code, out.getvalue(), err.getvalue()


def located_diagnostics(path):
    return [d for d in json.loads(tessan.scan(path).to_json())["diagnostics"] if d["path"]]


def test_github_annotations_name_the_file_below_the_scanned_directory():
    code, out, _ = run("--format", "github", SYNTAX_ERROR)
    assert code == 1
    expected = located_diagnostics(SYNTAX_ERROR)
    assert expected and len(out.splitlines()) == len(expected)
    first, d = out.splitlines()[0], expected[0]
    span = d["span"]
    assert first.startswith(f"::error file={SYNTAX_ERROR}/{d['path']},line={span['start_line']},"
                            f"col={span['start_col']},endLine={span['end_line']},endColumn={span['end_col']},"
                            f"title={d['code']}::")


def test_github_annotations_escape_what_would_end_a_command(tmp_path):
    from tessan import annotations

    doc = {"diagnostics": [{"code": "TS201", "severity": "warning", "path": "a,b:c.toml", "span": None,
                            "message": "100% broken\nsecond line"},
                           {"code": "TS100", "severity": "info", "path": None, "span": None, "message": "x"}]}
    assert annotations.github(doc) == "::warning file=a%2Cb%3Ac.toml,title=TS201::100%25 broken%0Asecond line\n"


def test_sarif_log_holds_every_diagnostic_with_its_rule(tmp_path):
    code, out, _ = run("--format", "sarif", SYNTAX_ERROR, tmp_path)
    assert code == 1
    log = json.loads(out)
    assert log["version"] == "2.1.0" and len(log["runs"]) == 1
    run_ = log["runs"][0]
    docs = [json.loads(tessan.scan(p).to_json()) for p in (SYNTAX_ERROR, tmp_path)]
    diagnostics = [d for doc in docs for d in doc["diagnostics"]]
    assert [r["ruleId"] for r in run_["results"]] == [d["code"] for d in diagnostics]
    assert {r["id"] for r in run_["tool"]["driver"]["rules"]} == {d["code"] for d in diagnostics}
    levels = {"error": "error", "warning": "warning", "info": "note"}
    assert [r["level"] for r in run_["results"]] == [levels[d["severity"]] for d in diagnostics]
    located = [r for r in run_["results"] if "locations" in r]
    assert located and all(r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"].startswith(str(SYNTAX_ERROR))
                           for r in located)


@pytest.mark.parametrize("many", [False, True])
def test_no_evidence_writes_what_to_json_writes_without_evidence(tmp_path, many):
    paths = [SYNTAX_ERROR, tmp_path] if many else [SYNTAX_ERROR]
    _, out, _ = run("--json", "--no-evidence", *paths)
    lines = out.splitlines()
    expected = tessan.scan(SYNTAX_ERROR).to_json(evidence=False)
    assert (json.loads(lines[0])["result"] if many else json.loads(lines[0])) == json.loads(expected)
    if not many:
        assert lines[0] == expected


class Terminal(io.StringIO):
    """A terminal's scrollback: carriage return, erase to end of line and
    newline applied as a terminal applies them, for stdout and stderr alike."""

    def __init__(self):
        super().__init__()
        self.lines, self.current, self.cursor = [], [], 0

    def isatty(self):
        return True

    def write(self, text):
        i = 0
        while i < len(text):
            if text.startswith("\x1b[K", i):
                del self.current[self.cursor:]
                i += 3
                continue
            char = text[i]
            if char == "\r":
                self.cursor = 0
            elif char == "\n":
                self.lines.append("".join(self.current))
                self.current, self.cursor = [], 0
            else:
                self.current[self.cursor:self.cursor + 1] = [char]
                self.cursor += 1
            i += 1
        return len(text)


def test_progress_line_leaves_nothing_in_the_scrollback(tmp_path):
    repos = []
    for i in range(6):
        write_tree(tmp_path / f"r{i}", {"package.json": '{"dependencies": {"vite": "^5"}}', "index.html": ""})
        repos.append(tmp_path / f"r{i}")
    screen = Terminal()
    cli.main(["scan", "--format", "report", "--color", "never", "--jobs", "1", *map(str, repos)], stdout=screen,
             stderr=screen, environ={})
    assert screen.current == []
    assert not any(line.startswith("[") and "/s " in line for line in screen.lines)
    assert sum(line.startswith(str(tmp_path)) for line in screen.lines) == 6, screen.lines


def test_no_progress_line_when_stderr_is_not_a_terminal(tmp_path):
    for i in range(5):
        (tmp_path / f"r{i}").mkdir()
    _, _, err = run("--json", *[tmp_path / f"r{i}" for i in range(5)])
    assert err == ""


def test_a_missing_root_and_a_file_as_root_are_told_apart(tmp_path):
    (tmp_path / "file.txt").write_text("x")
    messages = {}
    for name in ("missing", "file.txt"):
        code, out, _ = run("--json", tmp_path / name)
        assert code == 1
        messages[name] = [d["message"] for d in json.loads(out)["diagnostics"] if d["code"] == "TS800"]
    assert messages == {"missing": ["scan root is unavailable: scan root does not exist"],
                        "file.txt": ["scan root is unavailable: scan root is not a directory"]}


def completion(shell):
    out = io.StringIO()
    assert cli.main(["completion", shell], stdout=out) == 0
    return out.getvalue()


def complete_in_bash(tmp_path, words):
    script = tmp_path / "tessan.bash"
    script.write_text(completion("bash"))
    line = " ".join(f"'{w}'" for w in words)
    done = subprocess.run(["bash", "-c", f'source "{script}"; COMP_WORDS=({line}); COMP_CWORD={len(words) - 1};'
                           ' _tessan; printf "%s\\n" "${COMPREPLY[@]}"'],
                          capture_output=True, text=True, check=True)
    return done.stdout.split()


@pytest.mark.parametrize("words, expected", [
    (["tessan", "co"], ["completion"]),
    (["tessan", "scan", "--for"], ["--format"]),
    (["tessan", "scan", "--format", ""], list(cli.FORMATS)),
    (["tessan", "scan", "--ecosystem", "n"], ["node"]),
    (["tessan", "explain", "TS80"], ["TS800", "TS801", "TS802"]),
    (["tessan", "completion", ""], ["bash", "zsh", "fish"]),
])
def test_bash_completion_offers_what_the_parser_accepts(tmp_path, words, expected):
    assert complete_in_bash(tmp_path, words) == expected


@pytest.mark.parametrize("shell, check", [("bash", ["bash", "-n"]), ("zsh", ["zsh", "-n"]),
                                          ("fish", ["fish", "--no-execute"])])
def test_completion_scripts_parse_in_their_shell(tmp_path, shell, check):
    if shutil.which(check[0]) is None:
        pytest.skip(f"{shell} is not installed")
    script = tmp_path / f"tessan.{shell}"
    script.write_text(completion(shell))
    done = subprocess.run([*check, str(script)], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr


@pytest.mark.parametrize("form", ["github", "sarif"])
def test_repositories_without_a_result_are_told_on_stderr_only(tmp_path, form):
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    code, out, err = run("--format", form, "--git", "HEAD", tmp_path / "a", tmp_path / "b")
    assert code == 1 and err.count("tessan: ") == 2
    if form == "sarif":
        assert json.loads(out)["runs"][0]["results"] == []
    else:
        assert out == ""
