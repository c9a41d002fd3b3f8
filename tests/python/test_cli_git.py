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


def test_a_subdirectory_is_analysed_as_its_own_root(repo):
    got = findings(gitsource.analyze_commit(str(repo / "web"), "HEAD"))
    assert [a["application_dir"] for a in got["applications"]] == ["."]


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
