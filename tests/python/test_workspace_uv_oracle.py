"""uv workspace members compared with what uv itself reports.

For each tree, `uv workspace list --paths` gives uv's members, or uv fails
naming a member without pyproject.toml or a nested workspace; our
Workspace record must list the same members, or raise TS400 / TS401 for
the same directory. `uv workspace dir` run inside a member names the
workspace root that `scan` must climb to.

Deliberate differences, each marked in the table below:
  * member globs fold ASCII case; uv on Linux compares case exactly;
  * directories with a component starting with `.` are never members here,
    while uv lists a hidden directory that holds a pyproject.toml;
  * a members glob that matches nothing is TS402 here; uv says nothing;
  * the workspace root is always the member "." here; uv lists it only
    when it is a package (it has a [project] table).
"""

import os
import pathlib
import shutil
import subprocess

import pytest

import tessan


def uv_binary() -> str | None:
    try:
        import uv  # the PyPI distribution ships the binary

        return uv.find_uv_bin()
    except (ImportError, FileNotFoundError):
        return shutil.which("uv")


UV = uv_binary()
pytestmark = pytest.mark.skipif(UV is None, reason="uv is not installed")


def run_uv(args: list[str], cwd: pathlib.Path, cache: pathlib.Path) -> subprocess.CompletedProcess:
    env = {k: v for k, v in os.environ.items() if not k.startswith(("UV_", "VIRTUAL_ENV"))}
    env.update(UV_CACHE_DIR=str(cache), UV_NO_PROGRESS="1", NO_COLOR="1")
    return subprocess.run(
        [UV, *args, "--offline", "--no-config"], cwd=cwd, env=env, capture_output=True, text=True, timeout=120
    )


def project(name: str) -> str:
    return f'[project]\nname = "{name}"\nversion = "0"\n'


def build(root: pathlib.Path, table: str, members: list[str], others: dict[str, str]) -> None:
    files = {"pyproject.toml": "[tool.uv.workspace]\n" + table}
    for i, member in enumerate(members):
        files[f"{member}/pyproject.toml"] = project(f"m{i}")
    files.update(others)
    for rel, text in files.items():
        (root / rel).parent.mkdir(parents=True, exist_ok=True)
        (root / rel).write_text(text)


# id, table body, directories with a pyproject.toml, other files,
# (members only uv lists, members only we list) for a deliberate difference.
CASES = [
    ("globs", 'members = ["libs/*", "./tools/*"]\nexclude = ["libs/old"]\n',
     ["libs/a", "libs/b", "libs/old", "tools/t"], {}, None),
    ("exclude-dot-slash", 'members = ["libs/*"]\nexclude = ["./libs/b"]\n', ["libs/a", "libs/b"], {}, None),
    ("classes", 'members = ["libs/[ab]", "libs/?x"]\n', ["libs/a", "libs/c", "libs/zx"], {}, None),
    ("literal", 'members = ["libs/a"]\n', ["libs/a", "libs/b"], {}, None),
    ("double-star", 'members = ["libs/**"]\n', ["libs/a", "libs/a/b"], {}, None),
    ("star-stays-in-component", 'members = ["*"]\n', ["libs/a"], {}, None),
    ("missing-pyproject", 'members = ["libs/*"]\n', ["libs/a"], {"libs/docs/index.md": ""}, None),
    ("nested", 'members = ["libs/*"]\n', [], {"libs/a/pyproject.toml": project("a") + "[tool.uv.workspace]\n"},
     None),
    ("no-members", "", ["libs/a"], {}, None),
    ("unmatched-glob", 'members = ["nope/*", "libs/*"]\n', ["libs/a"], {}, None),
    ("case", 'members = ["Libs/*"]\n', ["libs/a"], {}, ([], ["libs/a"])),
    ("hidden", 'members = [".hidden/*", "libs/*"]\n', ["libs/a", ".hidden/h"], {}, ([".hidden/h"], [])),
]


def uv_view(root: pathlib.Path, cache: pathlib.Path) -> tuple[str, object]:
    out = run_uv(["workspace", "list", "--paths"], root, cache)
    if out.returncode == 0:
        paths = [os.path.relpath(line, root) for line in out.stdout.split("\n") if line.strip()]
        return "members", sorted(paths)
    err = out.stderr
    # "Workspace member `{path}` is missing a `pyproject.toml`" and the
    # nested-workspace error end with or quote the member's absolute path.
    if "is missing a `pyproject.toml`" in err:
        return "TS400", os.path.relpath(err.split("`")[1], root)
    if "Nested workspaces are not supported" in err:
        return "TS401", os.path.relpath(err.strip().rsplit(": ", 1)[1], root)
    raise AssertionError(f"unexpected uv failure: {err}")


@pytest.mark.parametrize("name, table, members, others, difference", CASES, ids=[c[0] for c in CASES])
def test_members_agree_with_uv(tmp_path, name, table, members, others, difference):
    root = tmp_path / "ws"
    build(root, table, members, others)
    kind, expected = uv_view(root, tmp_path / "cache")
    result = tessan.scan(str(root), ecosystems=["python"])
    # uv lists the root only when it is a package; here it never is.
    ours = [m for m in result.workspace.members if m != "."]
    if kind == "TS400":
        assert ("TS400", ".", f"workspace member `{expected}` is missing a pyproject.toml") in [
            (d.code, d.path, d.message) for d in result.diagnostics
        ]
    elif kind == "TS401":
        assert expected in ours
        assert ("TS401", expected) in [(d.code, d.path) for d in result.diagnostics]
    elif difference is None:
        assert ours == expected
    else:
        only_uv, only_ours = difference
        assert sorted(set(expected) - set(ours)) == only_uv
        assert sorted(set(ours) - set(expected)) == only_ours


# id, directory to start from (relative to ws), the workspace of CASES[0].
UPWARD = [
    ("member", "libs/a"),
    ("inside-member", "libs/a/src"),
    ("excluded-member", "libs/old"),
    ("inside-excluded", "libs/old/src"),
]


@pytest.mark.parametrize("name, start", UPWARD, ids=[u[0] for u in UPWARD])
def test_upward_root_agrees_with_uv(tmp_path, name, start):
    root = tmp_path / "ws"
    _, table, members, others, _ = CASES[0]
    build(root, table, members, others)
    (root / start).mkdir(parents=True, exist_ok=True)
    out = run_uv(["workspace", "dir"], root / start, tmp_path / "cache")
    assert out.returncode == 0, out.stderr
    result = tessan.scan(str(root / start), ecosystems=["python"])
    climbed = os.path.normpath(os.path.join(root / start, result.upload_root))
    # uv names the project directory when it is no member; we stay where we
    # started. Both are the same directory unless we started below it.
    uv_root = pathlib.Path(out.stdout.strip())
    if uv_root == root:
        assert climbed == str(root)
    else:
        assert climbed == str(root / start)
        assert (root / start).is_relative_to(uv_root)
