"""The disk walk as `scan` sees it: links, special files, hostile ignore
files. The walk's own rules are tested in detail in tests/cpp/fileset."""

import os
import pathlib

import tessan

APP = '[project]\nname = "{}"\ndependencies = ["flask"]\n'


def write(root: pathlib.Path, rel: str, content: str = "") -> None:
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(content)


def app_dirs(result) -> list[str]:
    return [a.application_dir for a in result.applications]


def test_links_are_followed_only_on_request_and_only_inside(tmp_path):
    repo = tmp_path / "repo"
    write(repo, "real/pyproject.toml", APP.format("real"))
    write(tmp_path, "outside/pyproject.toml", APP.format("outside"))
    (repo / "alias").symlink_to("real")
    (repo / "escape").symlink_to("../outside")
    assert app_dirs(tessan.scan(repo)) == ["real"]
    followed = tessan.scan(repo, follow_symlinks=True)
    assert app_dirs(followed) == ["alias", "real"]
    assert followed.completeness == "complete"


def test_link_loop_is_an_omitted_entry(tmp_path):
    write(tmp_path, "svc/pyproject.toml", APP.format("svc"))
    (tmp_path / "svc" / "loop").symlink_to("..")
    result = tessan.scan(tmp_path, follow_symlinks=True)
    assert app_dirs(result) == ["svc"]
    loops = [d for d in result.diagnostics if d.code == "TS801"]
    assert len(loops) == 1 and loops[0].path == str(tmp_path)
    assert result.completeness == "partial"


def test_fifo_manifest_does_not_hang(tmp_path):
    os.mkfifo(tmp_path / "pyproject.toml")
    write(tmp_path, "pkg/pyproject.toml", APP.format("pkg"))
    result = tessan.scan(tmp_path)
    assert app_dirs(result) == ["pkg"]


def test_hostile_gitignore_files(tmp_path):
    write(tmp_path, "a/pyproject.toml", APP.format("a"))
    write(tmp_path, "b/pyproject.toml", APP.format("b"))
    write(tmp_path, "c/pyproject.toml", APP.format("c"))
    # Invalid lines and NUL bytes: the other lines still apply, silently.
    (tmp_path / ".gitignore").write_bytes(b"[oops\n/a\n\x00\n**/**/**/**/**/**/zz\n")
    # Too large to read: not applied, named, and the result says it is partial.
    (tmp_path / "c" / ".gitignore").write_bytes(b"*\n" + b"#" * (3 * 1024 * 1024))
    result = tessan.scan(tmp_path)
    assert app_dirs(result) == ["b", "c"]
    assert result.completeness == "partial"
    omitted = [(d.code, d.path, d.message) for d in result.diagnostics if d.code in {"TS800", "TS801"}]
    assert omitted == [
        ("TS801", "c/.gitignore", "filesystem entry was omitted: ignore file is larger than 2097152 bytes")
    ]
