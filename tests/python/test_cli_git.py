"""`tessan scan --git REV`: a commit analysed through `analyze` without a
checkout, compared with `scan` of a checkout of the same commit."""

import json
import shutil
import subprocess

import pytest

import tessan
from tessan import gitsource
from support.request_loop import findings
from support.trees import write_tree
from test_cli import run

pytestmark = pytest.mark.skipif(shutil.which("git") is None, reason="git is not installed")

FIRST = {
    ".gitignore": "*.log\n",
    "pyproject.toml": '[tool.uv.workspace]\nmembers = ["services/*"]\n',
    "services/api/pyproject.toml": '[project]\nname = "api"\nrequires-python = ">=3.11"\n'
                                   'dependencies = ["fastapi"]\n',
    "services/api/app/__init__.py": "",
    "services/api/app/main.py": "from fastapi import FastAPI\n\napp = FastAPI()\n",
    "web/package.json": '{"name": "web", "dependencies": {"react": "^18", "vite": "^5"},'
                        ' "scripts": {"build": "vite build"}}',
    "web/pnpm-lock.yaml": "lockfileVersion: '9.0'\n",
    "web/index.html": "<!doctype html>\n",
}
SECOND = {
    "services/api/app/main.py": "from fastapi import FastAPI\n\ndef create():\n    return FastAPI()\n",
    "services/worker/pyproject.toml": '[project]\nname = "worker"\ndependencies = ["flask"]\n',
}


def git(repo, *args):
    return subprocess.run(["git", "-C", str(repo), *args], check=True, capture_output=True, text=True).stdout


@pytest.fixture(scope="module")
def repo(tmp_path_factory):
    root = tmp_path_factory.mktemp("repo")
    git(root, "init", "-q")
    git(root, "config", "user.email", "dev@example.invalid")
    git(root, "config", "user.name", "dev")
    write_tree(root, FIRST)
    (root / "web" / "big.json").write_bytes(b"{}" + b" " * (2 * 1024 * 1024))
    (root / "services" / "api" / "alias.py").symlink_to("app/main.py")
    git(root, "add", "-A")
    git(root, "commit", "-q", "-m", "first")
    write_tree(root, SECOND)
    git(root, "add", "-A")
    git(root, "commit", "-q", "-m", "second")
    # An uncommitted change the analysis of a commit must not see.
    (root / "web" / "package.json").write_text("{broken")
    return root


def checkout(repo, rev, into):
    git(repo, "worktree", "add", "-q", "--detach", str(into), rev)
    return into


@pytest.mark.parametrize("rev", ["HEAD~1", "HEAD"])
def test_a_commit_gives_what_scan_of_its_checkout_gives(repo, tmp_path, rev):
    tree = checkout(repo, rev, tmp_path / "checkout")
    expected = findings(tessan.scan(str(tree)))
    got = findings(gitsource.analyze_commit(str(repo), rev))
    assert got == expected
    assert got["applications"]  # the comparison is not vacuous


def test_the_two_commits_differ_and_the_command_prints_the_document(repo):
    older = run("scan", "--json", "--git", "HEAD~1", repo)
    newer = run("scan", "--json", "--git", "HEAD", repo)
    assert older.returncode in (0, 1) and newer.returncode in (0, 1), older.stderr + newer.stderr
    older_doc, newer_doc = json.loads(older.stdout), json.loads(newer.stdout)
    assert older_doc["status"] == newer_doc["status"] == "complete"
    dirs = lambda doc: [a["application_dir"] for a in doc["applications"]]  # noqa: E731
    assert "services/worker" not in dirs(older_doc) and "services/worker" in dirs(newer_doc)
    assert older.stdout == gitsource.analyze_commit(str(repo), "HEAD~1").to_json() + "\n"


def test_inventory_marks_links_and_keeps_sizes(repo):
    files, blobs = gitsource.list_tree(str(repo), gitsource.resolve_tree(str(repo), "HEAD"))
    by_path = {f["path"]: f for f in files}
    assert by_path["services/api/alias.py"].get("is_symlink") is True
    assert by_path["web/big.json"]["size"] > gitsource.DEFAULT_MAX_FILE_BYTES
    assert "web/package.json" in blobs and not any(p.startswith(".git/") for p in by_path)


def test_a_subdirectory_is_analysed_as_scan_analyses_it(repo, tmp_path):
    # Discovery climbs above the directory given only when asked to.
    tree = checkout(repo, "HEAD", tmp_path / "checkout")
    got = findings(gitsource.analyze_commit(str(repo / "web"), "HEAD", outside_allowed=True))
    assert got == findings(tessan.scan(str(tree / "web")))
    with pytest.raises(gitsource.GitError, match="^not a git repository"):
        gitsource.analyze_commit(str(repo / "web"), "HEAD")


def test_files_over_the_bound_are_declared_unavailable_not_read(repo, monkeypatch):
    read = []
    original = gitsource.BlobReader.read
    monkeypatch.setattr(gitsource.BlobReader, "read", lambda self, oid: read.append(oid) or original(self, oid))
    files, blobs = gitsource.list_tree(str(repo), gitsource.resolve_tree(str(repo), "HEAD"))
    result = gitsource.analyze_commit(str(repo), "HEAD", max_file_bytes=64)
    small = {blobs[f["path"]] for f in files if f["size"] <= 64}
    assert set(read) <= small
    assert result.status == "complete"


@pytest.mark.parametrize("rev", ["no-such-rev", "--output=x", "HEAD:web"])
def test_an_unknown_revision_is_a_usage_error(repo, rev):
    done = run("scan", f"--git={rev}", repo)
    assert done.returncode == 2
    assert done.stderr.startswith("tessan: error: ") and done.stderr.count("\n") == 1
    assert f"unknown revision {rev!r}" in done.stderr


def test_node_sources_are_offered_as_scan_reads_them(tmp_path):
    files = {"package.json": '{"name": "web", "dependencies": {"vite": "5", "react": "18"}}', "index.html": "",
             "src/main.ts": "const key = import.meta.env.VITE_KEY;\nconst url = process.env.API_URL;\n"}
    write_tree(tmp_path, files)
    git(tmp_path, "init", "-q")
    git(tmp_path, "add", "-A")
    git(tmp_path, "-c", "user.email=d@example.invalid", "-c", "user.name=d", "commit", "-q", "-m", "c")
    got = findings(gitsource.analyze_commit(str(tmp_path), "HEAD"))
    assert got == findings(tessan.scan(str(tmp_path)))
    assert [v["names"] for v in json.loads(gitsource.analyze_commit(str(tmp_path), "HEAD").to_json())
            ["applications"][0]["env_vars"]] == [["API_URL"], ["VITE_KEY"]]


@pytest.fixture
def elsewhere(repo, tmp_path):
    """A directory whose .git file names the git directory of `repo`."""
    pointing = tmp_path / "pointing"
    pointing.mkdir()
    (pointing / ".git").write_text(f"gitdir: {repo / '.git'}\n")
    return pointing


def test_a_git_file_naming_a_directory_outside_is_refused_unless_asked(elsewhere):
    done = run("scan", "--json", "--git", "HEAD", elsewhere)
    assert done.returncode == 1 and done.stdout == ""
    assert done.stderr.startswith(f"tessan: error: {elsewhere}: .git names a git directory outside this directory")
    allowed = run("scan", "--json", "--git", "HEAD", "--git-dir-outside", elsewhere)
    assert allowed.returncode in (0, 1) and json.loads(allowed.stdout)["applications"]


def test_the_callers_git_variables_do_not_redirect_the_analysis(repo, tmp_path):
    plain = tmp_path / "plain"
    plain.mkdir()
    done = run("scan", "--json", "--git", "HEAD", plain, env={"GIT_DIR": str(repo / ".git")})
    assert done.returncode == 1 and "not a git repository" in done.stderr


def corrupt(repo, tmp_path):
    copy = tmp_path / "corrupt"
    shutil.copytree(repo, copy, symlinks=True)
    git(copy, "repack", "-q", "-a", "-d")  # the objects in one pack, then remove it
    for pack in (copy / ".git" / "objects" / "pack").iterdir():
        pack.unlink()
    return copy


def test_each_git_failure_has_its_own_message_and_the_status_of_scan(repo, tmp_path):
    missing = tmp_path / "missing"
    (tmp_path / "plain").mkdir()
    cases = {
        missing: "no such directory",
        tmp_path / "plain": "not a git repository",
        corrupt(repo, tmp_path): "the object store is corrupt",
    }
    for path, message in cases.items():
        done = run("scan", "--json", "--git", "HEAD", path)
        assert done.stderr.startswith(f"tessan: error: {path}: {message}"), done.stderr
        assert done.stderr.count(str(path)) == 1 and done.stdout == ""
        assert done.returncode == run("scan", "--json", missing).returncode == 1
    # In a batch each failure is one line, the path printed once.
    done = run("scan", "--json", "--git", "HEAD", *cases)
    records = [json.loads(line) for line in done.stdout.splitlines()]
    assert [(r["path"], r["error"].split(":")[0].split(" (")[0]) for r in records] == [
        (str(p), m) for p, m in cases.items()]
    assert all(str(p) not in r["error"] for p, r in zip(cases, records))
