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


def deep_tree(base: pathlib.Path, levels: int, name_length: int = 120) -> tuple[int, str]:
    """Nests `levels` directories of long names below `base`, made through
    directory descriptors so that no path length limit gets in the way;
    returns a descriptor of the deepest one and its path relative to `base`."""
    fd = os.open(base, os.O_RDONLY | os.O_DIRECTORY)
    parts = []
    for level in range(levels):
        name = f"{level:03d}".ljust(name_length, "d")
        os.mkdir(name, dir_fd=fd)
        inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd = inner
        parts.append(name)
    return fd, "/".join(parts)


def write_at(dir_fd: int, name: str, content: str) -> None:
    fd = os.open(name, os.O_WRONLY | os.O_CREAT, dir_fd=dir_fd)
    os.write(fd, content.encode())
    os.close(fd)


# Deeper than the system's path length limit: every read goes by relative
# opens, with and without links followed, and a link down there is still
# held to the root.
def test_paths_longer_than_the_system_limit(tmp_path):
    write(tmp_path, "outside/pyproject.toml", APP.format("outside"))
    repo = tmp_path / "repo"
    repo.mkdir()
    fd, deep = deep_tree(repo, 40)
    assert len(str(repo / deep)) > os.pathconf("/", "PC_PATH_MAX")
    try:
        os.mkdir("real", dir_fd=fd)
        real = os.open("real", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        write_at(real, "pyproject.toml", APP.format("deep"))
        os.close(real)
        os.symlink("real", "alias", dir_fd=fd)
        os.symlink(str(tmp_path / "outside"), "escape", dir_fd=fd)
    finally:
        os.close(fd)
    assert app_dirs(tessan.scan(repo)) == [f"{deep}/real"]
    followed = tessan.scan(repo, follow_symlinks=True)
    assert app_dirs(followed) == [f"{deep}/alias", f"{deep}/real"]
    assert followed.completeness == "complete"
    assert [a.name for a in followed.applications] == ["deep", "deep"]


# The walk may use several threads; none of them outlives the call, and a
# budget cuts the listing at the same place whatever the threads do.
def test_walk_threads_end_with_the_call(tmp_path):
    for top in range(4):
        for sub in range(4):
            write(tmp_path, f"t{top}/s{sub}/pyproject.toml", APP.format(f"app{top}{sub}"))
    threads_before = len(os.listdir("/proc/self/task"))
    full = tessan.scan(tmp_path)
    assert len(os.listdir("/proc/self/task")) == threads_before
    assert len(full.applications) == 16
    for budget in (3, 15, 16, 17):
        cut = tessan.scan(tmp_path, max_files=budget)
        assert [a.application_dir for a in cut.applications] == app_dirs(full)[:budget]
        assert cut.completeness == ("complete" if budget >= 16 else "partial")
