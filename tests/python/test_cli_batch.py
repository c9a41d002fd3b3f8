"""Many repositories at once: JSON Lines in input order, --from, --jobs."""

import io
import json
import os
import pathlib
import subprocess
import sys

import pytest

import tessan
from tessan import batch
from test_cli import run

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
REPOS = sorted(p for p in (FIXTURES / "node" / "repos").iterdir() if p.is_dir())[:6] + [
    FIXTURES / "fastapi" / "syntax_error_main",
    FIXTURES / "does-not-exist",
    FIXTURES / "python" / "poetry",
]


def lines_of(done):
    return [json.loads(line) for line in done.stdout.splitlines()]


@pytest.mark.parametrize("jobs", ["1", "4"])
def test_json_lines_in_input_order_match_serial_scans(jobs):
    done = run("scan", "--json", "--jobs", jobs, *REPOS)
    records = lines_of(done)
    assert [r["path"] for r in records] == [str(p) for p in REPOS]
    for path, record in zip(REPOS, records):
        assert record["result"] == json.loads(tessan.scan(str(path)).to_json())
    # The missing repository gave its TS800 result; the others went on.
    assert any(d["code"] == "TS800" for d in records[-2]["result"]["diagnostics"])
    assert done.returncode == 1  # syntax_error_main and the missing root hold errors


def test_each_line_embeds_the_canonical_document_verbatim():
    done = run("scan", "--json", REPOS[0], REPOS[1])
    for path, line in zip(REPOS, done.stdout.splitlines()):
        assert line == '{"path":' + json.dumps(str(path)) + ',"result":' + tessan.scan(str(path)).to_json() + "}"


def test_paths_from_a_file_and_from_standard_input(tmp_path):
    listing = "\n".join(str(p) for p in REPOS[:3]) + "\n\n"
    (tmp_path / "repos.txt").write_text(listing)
    from_file = run("scan", "--json", "--from", tmp_path / "repos.txt")
    from_stdin = run("scan", "--json", "--from", "-", stdin=listing)
    assert from_file.stdout == from_stdin.stdout
    assert [r["path"] for r in lines_of(from_file)] == [str(p) for p in REPOS[:3]]
    # One path from a list is still JSON Lines: the output shape follows the input shape.
    single = run("scan", "--json", "--from", "-", stdin=str(REPOS[0]))
    assert list(lines_of(single)[0]) == ["path", "result"]


def test_one_report_per_repository():
    done = run("scan", "--format", "report", *REPOS[:3])
    assert done.returncode == 0
    for path in REPOS[:3]:
        assert done.stdout.count(str(path) + "\n") == 1


def test_a_repository_without_a_result_does_not_stop_the_others(tmp_path):
    # With --git, a directory that is no Git repository gives no result at all.
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    done = run("scan", "--json", "--git", "HEAD", tmp_path / "a", tmp_path / "b")
    records = lines_of(done)
    assert [r["path"] for r in records] == [str(tmp_path / "a"), str(tmp_path / "b")]
    assert all("error" in r and "result" not in r for r in records)
    assert done.returncode == 1
    assert done.stderr.count("tessan: ") == 2
    as_report = run("scan", "--format", "report", "--git", "HEAD", tmp_path / "a", tmp_path / "b")
    assert as_report.stdout.count("cannot be analysed: ") == 2 and as_report.returncode == 1


def test_progress_line_counts_and_names_the_repository():
    stream = io.StringIO()
    ticks = iter([0.0, 2.0, 4.0])
    progress = batch.Progress(stream, 2, clock=lambda: next(ticks))
    progress.update("repos/a")
    progress.update("repos/b")
    progress.finish()
    assert stream.getvalue() == "\r[1/2] 0.5/s repos/a\x1b[K\r[2/2] 0.5/s repos/b\x1b[K\r\x1b[K"


def run_bytes(*args, env=None):
    """`run` with the raw bytes of standard output, to check their encoding."""
    environ = dict(os.environ, **(env or {}))
    environ["PYTHONPATH"] = os.pathsep.join(filter(None, [os.path.dirname(os.path.dirname(tessan.__file__)),
                                                          environ.get("PYTHONPATH")]))
    return subprocess.run([sys.executable, "-m", "tessan", *map(str, args)], capture_output=True, env=environ,
                          check=False)


@pytest.mark.parametrize("git", [[], ["--git", "HEAD"]])
@pytest.mark.parametrize("encoding", ["utf-8", "ascii"])
def test_bad_lines_of_a_list_each_give_their_own_error_line(tmp_path, git, encoding):
    good = REPOS[0]
    listing = b"\n".join([b"bad\x00line", os.fsencode(good), b"caf\xe9/repo", b"  ", os.fsencode(good)]) + b"\n"
    (tmp_path / "repos.txt").write_bytes(listing)
    done = run_bytes("scan", "--json", *git, "--from", tmp_path / "repos.txt",
                     env={"PYTHONIOENCODING": encoding})
    assert b"Traceback" not in done.stderr
    records = [json.loads(line) for line in done.stdout.decode("utf-8").splitlines()]
    assert [r["path"] for r in records] == ["bad\ufffdline", str(good), "caf\ufffd/repo", str(good)]
    assert records[0]["error"] == "the path holds a NUL byte"
    assert records[2]["error"] == "the path is not UTF-8"
    assert ("result" in records[1]) == (not git)
    assert done.returncode == 1


def test_a_repository_over_the_time_limit_is_its_own_error_line():
    done = run("scan", "--json", "--timeout", "1e-9", REPOS[0], REPOS[1])
    records = lines_of(done)
    assert [r["path"] for r in records] == [str(REPOS[0]), str(REPOS[1])]
    assert [r["error"] for r in records] == ["timed out after 1e-09 s"] * 2
    assert done.returncode == 1 and "Traceback" not in done.stderr


@pytest.mark.parametrize("jobs", ["1", "3"])
def test_worker_processes_give_what_threads_give(jobs):
    threads = run("scan", "--json", "--jobs", jobs, *REPOS)
    processes = run("scan", "--json", "--jobs", jobs, "--timeout", "120", *REPOS)
    assert processes.stdout == threads.stdout and processes.returncode == threads.returncode


def test_a_single_repository_over_the_time_limit():
    done = run("scan", "--json", "--timeout", "1e-9", REPOS[0])
    assert (done.returncode, done.stdout) == (1, "")
    assert done.stderr == f"tessan: error: {REPOS[0]}: timed out after 1e-09 s\n"
