"""Node workspace members compared with what pnpm and npm themselves list.

Each tree below is scanned, then handed to its package manager:
`pnpm ls -r --depth -1 --json` for a pnpm-workspace.yaml, `npm query
.workspace` (after an offline install that only links the workspaces) for
the `workspaces` field of package.json. Our Workspace record must list the
same directories, except for the deliberate differences of DIFFERENCES,
and those must be exactly the differences seen. Where our rules and a
manager's differ on purpose, ours win: the root is always a member, globs
fold ASCII case, `*` matches a leading dot, braces do not nest, and the walk
honours .gitignore.
"""

import json
import pathlib
import shutil

import pytest

import tessan
from support import node_workspace_probe as probe
from support.trees import write_tree

OURS, THEIRS = "only ours", "only the manager"

# (tree, directory, listed by, reason). Patterns that match no package
# directory are not membership: we raise TS402 for them, the managers stay
# silent; the trees' `unmatched` column records them.
DIFFERENCES = [
    ("npm-array", ".", OURS,
     "the workspace root is always the member \".\"; npm lists only the workspaces"),
    ("npm-object", ".", OURS,
     "the workspace root is always the member \".\"; npm lists only the workspaces"),
    ("npm-trailing-double-star", ".", OURS,
     "the workspace root is always the member \".\"; npm lists only the workspaces"),
    ("pnpm-flow", ".", OURS,
     "the workspace root is always the member \".\"; pnpm lists it only when it holds a package.json"),
    ("pnpm-flow", "tools/t", OURS,
     "workspace globs compare ASCII letters case-insensitively (`Tools/*`); pnpm on Linux compares exactly"),
    ("npm-array", "tools/t", OURS,
     "workspace globs compare ASCII letters case-insensitively (`Tools/*`); npm on Linux compares exactly"),
    ("pnpm-flow", "hidden/.h", OURS,
     "`*` matches a leading dot (`hidden/*`); pnpm's globs skip dot directories unless the pattern names the dot"),
    ("npm-object", "hidden/.h", OURS,
     "`*` matches a leading dot (`hidden/*`); npm's globs skip dot directories unless the pattern names the dot"),
    ("pnpm-flow", "nest/x", THEIRS, "braces do not nest: `nest/{x,{y,z}}` expands to nothing that matches"),
    ("pnpm-flow", "nest/y", THEIRS, "braces do not nest: `nest/{x,{y,z}}` expands to nothing that matches"),
    ("pnpm-flow", "nest/z", THEIRS, "braces do not nest: `nest/{x,{y,z}}` expands to nothing that matches"),
    ("npm-object", "ignored/i", THEIRS,
     "the walk honours .gitignore, so an ignored package is not seen; npm reads the disk as it is"),
]


def package(name: str) -> str:
    return json.dumps({"name": name, "version": "1.0.0"})


def packages(*dirs: str) -> dict[str, str]:
    # Package names must be unique within a workspace; derive them from the path.
    return {f"{d}/package.json": package("p-" + d.replace("/", "-").replace(".", "_").lower()) for d in dirs}


ROOT = {"package.json": json.dumps({"name": "root", "private": True})}

# The pnpm-workspace.yaml block list: an exclusion written before the glob it
# narrows, a nested `**`, a glob matching a directory without package.json,
# and a glob matching nothing.
PNPM_BLOCK = """\
packages:
  - '!packages/legacy'
  - "packages/*"   # the libraries
  - apps/**
  - docs/*
  - nothing/*
"""

# The one-line flow form: brace sets, letter case, dot directories.
PNPM_FLOW = "packages: ['libs/{p,q}', Tools/*, 'hidden/*', '.config/*', \"nest/{x,{y,z}}\"]\n"

COMMON_DIRS = ("packages/a", "packages/b", "packages/legacy", "apps/web", "apps/x/y", "apps/tests/t",
               "docs/api")
FLOW_DIRS = ("libs/p", "libs/q", "libs/r", "tools/t", "hidden/.h", "hidden/v", ".config/c", "nest/x", "nest/y",
             "nest/z")


def npm_root(workspaces) -> dict[str, str]:
    return {"package.json": json.dumps({"name": "root", "private": True, "workspaces": workspaces})}


# The npm twin of the pnpm block list, plus a letter-case difference.
NPM_ARRAY = {**npm_root(["!packages/legacy", "packages/*", "apps/**", "docs/*", "nothing/*", "Tools/*"]),
             "docs/guide/README.md": "", **packages(*COMMON_DIRS, "tools/t")}

# The object form: brace sets, dot directories, an ignored package.
NPM_OBJECT = {**npm_root({"packages": ["libs/{p,q}", "hidden/*", ".config/*", "ignored/*"]}),
              ".gitignore": "ignored/\n",
              **packages("libs/p", "libs/q", "libs/r", "hidden/.h", "hidden/v", ".config/c", "ignored/i")}

# Both managers read a trailing `/**` as "this directory and everything
# below", so `apps/**` lists `apps` itself; so do we (`**` is any number of
# whole components, none included).


def tree(name: str, manager: str, files: dict[str, str], unmatched: list[str], *marks):
    """One workspace: its manager, its files, the patterns we report as matching nothing (TS402)."""
    return pytest.param(name, manager, files, unmatched, marks=marks, id=name)


TREES = [
    tree("pnpm-block", "pnpm",
         {**ROOT, "pnpm-workspace.yaml": PNPM_BLOCK, "docs/guide/README.md": "", **packages(*COMMON_DIRS)},
         ["nothing/*"]),
    tree("pnpm-flow", "pnpm", {"pnpm-workspace.yaml": PNPM_FLOW, **packages(*FLOW_DIRS)}, ["nest/{x,{y,z}}"]),
    tree("npm-array", "npm", NPM_ARRAY, ["nothing/*"]),
    tree("npm-object", "npm", NPM_OBJECT, ["ignored/*"]),
    tree("pnpm-trailing-double-star", "pnpm",
         {**ROOT, "pnpm-workspace.yaml": "packages:\n  - apps/**\n", **packages("apps", "apps/web")}, []),
    tree("npm-trailing-double-star", "npm", {**npm_root(["apps/**"]), **packages("apps", "apps/web")}, []),
    # A flow list over several lines, ending in a comma, between settings.
    tree("pnpm-flow-lines", "pnpm",
         {**ROOT, "pnpm-workspace.yaml": "onlyBuiltDependencies: [esbuild]\npackages: [\n  'packages/*',\n"
                                         "  apps/**, # the apps\n]\ncatalog:\n  react: ^18.3.1\n",
          **packages(*COMMON_DIRS)}, []),
]


def test_every_difference_names_a_tree():
    assert {row[0] for row in DIFFERENCES} <= {t.id for t in TREES}


@pytest.fixture(scope="session")
def pnpm(tmp_path_factory) -> pathlib.Path:
    launcher, reason = probe.install_pnpm(tmp_path_factory.mktemp("pnpm"))
    if launcher is None:
        pytest.skip(reason)
    return launcher


def manager_members(request, manager: str, root: pathlib.Path, home: pathlib.Path) -> list[str]:
    if manager == "pnpm":
        return probe.pnpm_members(request.getfixturevalue("pnpm"), root, home)
    if shutil.which("npm") is None:
        pytest.skip("npm is not installed")
    return probe.npm_members(root, home)


@pytest.mark.parametrize("name, manager, files, unmatched", TREES)
def test_members_agree_with_the_package_manager(request, tmp_path, name, manager, files, unmatched):
    root = tmp_path / "ws"
    write_tree(root, files)
    # Scan first: npm's install adds node_modules to the tree.
    result = tessan.scan(str(root), ecosystems=["node"])
    theirs = manager_members(request, manager, root, tmp_path / "home")

    assert result.workspace is not None
    ours = result.workspace.members
    seen = {(d, OURS) for d in set(ours) - set(theirs)} | {(d, THEIRS) for d in set(theirs) - set(ours)}
    expected = {(d, who) for tree, d, who, _ in DIFFERENCES if tree == name}
    assert seen == expected, f"ours {ours}, {manager} {theirs}"
    assert sorted(d.message for d in result.diagnostics if d.code == "TS402") == [
        f"workspace members glob `{p}` matched nothing" for p in sorted(unmatched)
    ]
    assert [d for d in result.diagnostics if d.code == "TS203"] == []


def test_settings_only_file_lists_no_members(request, tmp_path):
    root = tmp_path / "ws"
    write_tree(root, {**ROOT, "pnpm-workspace.yaml": "onlyBuiltDependencies:\n  - esbuild\n",
                      **packages("packages/a")})
    result = tessan.scan(str(root), ecosystems=["node"])
    # pnpm lists the root package alone; we see no workspace at all.
    assert manager_members(request, "pnpm", root, tmp_path / "home") == ["."]
    assert result.workspace is None
    assert [d for d in result.diagnostics if d.code == "TS203"] == []


# Where `scan` started inside the npm-array tree moves its root: `npm prefix`
# climbs from the nearest package.json to a workspace root only when that
# root's workspaces list the package, which is the same rule.
UPWARD = [
    ("member", "packages/a"),
    ("inside-member", "packages/a/src"),
    ("excluded-member", "packages/legacy"),
]


@pytest.mark.parametrize("name, start", UPWARD, ids=[u[0] for u in UPWARD])
def test_upward_root_agrees_with_npm_prefix(tmp_path, name, start):
    if shutil.which("npm") is None:
        pytest.skip("npm is not installed")
    root = tmp_path.resolve() / "ws"  # npm prints resolved paths
    write_tree(root, NPM_ARRAY)
    (root / start).mkdir(parents=True, exist_ok=True)
    prefix = probe.npm_prefix(root / start, tmp_path / "home")
    result = tessan.scan(str(root / start), ecosystems=["node"])
    climbed = (root / start / result.upload_root).resolve()
    if prefix == root:
        assert climbed == root
        assert result.scan_origin == start
    else:
        # npm stops at the nearest package.json; we stay where we started.
        assert (result.upload_root, result.scan_origin) == (".", ".")
        assert (root / start).is_relative_to(prefix)


def test_a_nested_workspace_lists_what_pnpm_lists_from_its_root(request, tmp_path):
    # The pnpm block tree placed below a repository whose root is no
    # workspace: pnpm started in `clients` is the judge of its members.
    root = tmp_path / "repo"
    nested = {f"clients/{path}": text for path, text in
              {**ROOT, "pnpm-workspace.yaml": PNPM_BLOCK, **packages(*COMMON_DIRS)}.items()}
    write_tree(root, {"README.md": "", "apps/stray/package.json": package("stray"), **nested})
    result = tessan.scan(str(root), ecosystems=["node"])
    theirs = manager_members(request, "pnpm", root / "clients", tmp_path / "home")

    assert result.workspace is None
    [workspace] = result.workspaces
    assert (workspace.kind, workspace.path) == ("pnpm", "clients")
    ours = [m.removeprefix("clients/") if m != "clients" else "." for m in workspace.members]
    assert sorted(ours) == theirs
