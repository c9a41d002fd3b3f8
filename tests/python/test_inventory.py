"""`tessan.Inventory`: an inventory checked and indexed once, then passed to
analyze() in place of the list. Every document must be the one the list
gives, whatever the object has seen before, on any thread."""

import concurrent.futures
import json
import pathlib
import pickle

import pytest

import tessan
from support import request_loop
from support.trees import write_tree
from test_analyze_loop import MONOREPO

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
TREES = {
    "django": FIXTURES / "python" / "django_startproject",
    "monorepo-with-deploy-files": FIXTURES / "node" / "repos" / "deployable-monorepo",
}


def loop_contents(files, available):
    """The contents of every call of a request loop without hints."""
    steps, contents = [], {}
    while True:
        steps.append(dict(contents))
        result = tessan.analyze(files, contents)
        if result.status == "complete":
            return steps
        for request in result.file_requests:
            contents[request.path] = available.get(request.path)


def monorepo_tree(tmp_path):
    write_tree(tmp_path, MONOREPO)
    return tmp_path


@pytest.fixture(params=["ignore-files-and-pruning", *TREES])
def listed_tree(request, tmp_path):
    root = TREES.get(request.param) or monorepo_tree(tmp_path)
    return request_loop.list_tree(root)


@pytest.mark.parametrize("inventory_first", [True, False], ids=["inventory-first", "list-first"])
def test_every_call_of_the_loop_gives_the_list_document(listed_tree, inventory_first):
    files, available = listed_tree
    steps = loop_contents(files, available)
    assert len(steps) > 2
    inventory = tessan.Inventory(files)
    # The object sees the calls in the loop's order, then backwards: a call
    # must not depend on the contents of the calls before it.
    for contents in steps + steps[::-1]:
        if inventory_first:
            got = tessan.analyze(inventory, contents).to_json()
            expected = tessan.analyze(files, contents).to_json()
        else:
            expected = tessan.analyze(files, contents).to_json()
            got = tessan.analyze(inventory, contents).to_json()
        assert got == expected


def test_the_options_of_each_call_apply_to_the_inventory(tmp_path):
    files, available = request_loop.list_tree(monorepo_tree(tmp_path))
    inventory = tessan.Inventory(files)
    everything = {path: data for path, data in available.items()}
    for options in (
        {"max_depth": 0},
        {"max_depth": 1},
        {"max_files": 2},
        {"ecosystems": ["node"]},
        {"hints": {"script_patterns": ["*.py"]}},
        {"inventory_complete": False},
        {"max_file_bytes": 8},
    ):
        for contents in ({}, everything):
            assert (tessan.analyze(inventory, contents, **options).to_json()
                    == tessan.analyze(files, contents, **options).to_json()), options


@pytest.mark.parametrize(
    "files",
    [
        [{"path": "a", "size": 1}, {"path": "/b", "size": 1}],
        [{"path": "a/../b", "size": 1}],
        [{"path": "x", "size": 1}, {"path": "a", "size": 1}, {"path": "x", "size": 2}],
        [{"path": "x", "size": 1}, {"path": "x", "size": 0, "is_symlink": True}],
        [{"path": 3, "size": 1}],
        [{"path": "a", "size": -1}],
        [{"path": "a", "size": True}],
        [{"path": "a", "size": 1, "is_symlink": 1}],
        [{"size": 1}],
        [7],
        5,
    ],
    ids=["absolute", "dot-dot", "duplicate", "file-and-link", "path-type", "negative", "bool-size",
         "link-flag", "no-path", "not-a-mapping", "not-iterable"],
)
def test_a_refused_inventory_is_refused_alike(files):
    with pytest.raises(Exception) as by_list:
        tessan.analyze(files)
    with pytest.raises(Exception) as by_inventory:
        tessan.Inventory(files)
    assert type(by_inventory.value) is type(by_list.value)
    assert str(by_inventory.value) == str(by_list.value)


def test_contents_are_still_checked_against_an_inventory():
    inventory = tessan.Inventory([{"path": "a.txt", "size": 1}, {"path": "l", "size": 0, "is_symlink": True}])
    with pytest.raises(ValueError, match="content path is not present in the inventory: b.txt"):
        tessan.analyze(inventory, {"b.txt": b"x"})
    # A link's contents are dropped, as with the list.
    assert tessan.analyze(inventory, {"l": b"x"}).status == "complete"


def test_the_object_is_small_immutable_and_final():
    files = [{"path": "b/package.json", "size": 2}, {"path": "a", "size": 1},
             {"path": "c", "size": 0, "is_symlink": True}]
    inventory = tessan.Inventory(files=iter(files))
    assert len(inventory) == 3
    assert repr(inventory) == "<tessan.Inventory of 2 files and 1 links>"
    with pytest.raises(AttributeError):
        inventory.files = []
    with pytest.raises(TypeError):
        type("Sub", (tessan.Inventory,), {})
    with pytest.raises(TypeError):
        pickle.dumps(inventory)
    with pytest.raises(TypeError):
        tessan.Inventory()
    # The caller's list is not kept: changing it afterwards changes nothing.
    before = tessan.analyze(inventory, {"b/package.json": b"{}"}).to_json()
    files.append({"path": "d", "size": 1})
    assert tessan.analyze(inventory, {"b/package.json": b"{}"}).to_json() == before


def shared_inventory_runs(files, available, threads, rounds):
    """Runs the loop's calls from `threads` threads on one Inventory, each
    thread with its own rotation of the contents, so that contents change
    between the calls the object serves; returns (got, expected)."""
    steps = loop_contents(files, available)
    inventory = tessan.Inventory(files)
    expected = [tessan.analyze(files, contents).to_json() for contents in steps]

    def run(offset):
        return [(k, tessan.analyze(inventory, steps[k]).to_json())
                for k in ((offset + i) % len(steps) for i in range(rounds))]

    with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
        got = [pair for runs in pool.map(run, range(threads)) for pair in runs]
    return got, expected


def test_threads_share_one_inventory(tmp_path):
    tree = dict(MONOREPO)
    for i in range(40):
        tree[f"packages/p{i}/package.json"] = json.dumps(
            {"name": f"p{i}", "dependencies": {"vite": "^5"}, "scripts": {"build": "vite build"}})
        tree[f"packages/p{i}/src/main.ts"] = "console.log(process.env.API_URL)\n"
    write_tree(tmp_path, tree)
    got, expected = shared_inventory_runs(*request_loop.list_tree(tmp_path), threads=8, rounds=12)
    assert all(document == expected[k] for k, document in got)


@pytest.mark.slow
def test_a_million_entries_shared_by_eight_threads():
    # A flat monorepo listing: many packages, most of their files sources
    # the loop never asks for.
    files, available = [], {}
    for p in range(1_000_000 // 50):
        base = f"packages/g{p % 97}/p{p}"
        manifest = json.dumps({"name": f"p{p}", "dependencies": {"react": "^18"}}).encode()
        files.append({"path": f"{base}/package.json", "size": len(manifest)})
        available[f"{base}/package.json"] = manifest
        files += [{"path": f"{base}/src/m{m}.ts", "size": 300} for m in range(49)]
    files.append({"path": ".gitignore", "size": 6})
    available[".gitignore"] = b"*.log\n"
    assert len(files) == 1_000_001
    got, expected = shared_inventory_runs(files, available, threads=8, rounds=3)
    assert all(document == expected[k] for k, document in got)


MANIFEST_VARIANTS = {
    "valid": b'{"name": "web", "dependencies": {"next": "14"}, "scripts": {"build": "next build"}}',
    "not-json": b'{"name": "web", ',
    "wrong-types": b'{"name": 3, "dependencies": {"next": 14}, "scripts": []}',
    "byte-order-mark": b'\xef\xbb\xbf{"name": "web", "dependencies": {"vite": "5"}}',
    "other-valid": b'{"name": "web", "dependencies": {"vite": "5"}, "scripts": {"dev": "vite"}}',
}


def test_a_manifest_changing_between_calls_is_read_as_supplied():
    # The same bytes under two paths, and the bytes of each path changing
    # from call to call (and back): every document must be the list's,
    # problems named at their own path included.
    files = [{"path": p, "size": 1} for p in ("apps/a/package.json", "apps/b/package.json", "package.json")]
    inventory = tessan.Inventory(files)
    names = list(MANIFEST_VARIANTS)
    sequence = [(names[i % len(names)], names[(i + 2) % len(names)]) for i in range(2 * len(names))]
    for a, b in sequence + sequence[::-1] + [("not-json", "not-json"), ("wrong-types", "wrong-types")]:
        contents = {"package.json": b'{"private": true, "workspaces": ["apps/*"]}',
                    "apps/a/package.json": MANIFEST_VARIANTS[a], "apps/b/package.json": MANIFEST_VARIANTS[b]}
        expected = tessan.analyze(files, contents).to_json()
        assert tessan.analyze(inventory, contents).to_json() == expected, (a, b)
    assert "apps/b/package.json" in expected


IGNORE_VARIANTS = [b"apps/b/\n", b"*.json\n!apps/**/package.json\n", b"", b"apps/\n!apps/a/\n", None, b"apps/b/\n"]


def test_ignore_files_changing_between_calls_decide_as_supplied():
    # The same ignore files, other bytes, one declared unavailable, one
    # deeper: what each call sees hidden is what its own files say.
    files = [{"path": p, "size": 1} for p in (
        ".gitignore", "apps/.gitignore", "apps/a/package.json", "apps/b/package.json", "apps/b/x.json")]
    inventory = tessan.Inventory(files)
    manifests = {"apps/a/package.json": b'{"name": "a", "dependencies": {"vite": "5"}}',
                 "apps/b/package.json": b'{"name": "b", "dependencies": {"next": "14"}}',
                 "apps/b/x.json": b"{}"}
    pairs = [(IGNORE_VARIANTS[i], IGNORE_VARIANTS[(i * 2 + 1) % len(IGNORE_VARIANTS)])
             for i in range(len(IGNORE_VARIANTS))]
    seen = set()
    for root, nested in pairs + pairs[::-1]:
        contents = {".gitignore": root, "apps/.gitignore": nested, **manifests}
        expected = tessan.analyze(files, contents).to_json()
        assert tessan.analyze(inventory, contents).to_json() == expected, (root, nested)
        seen.add(len(json.loads(expected)["applications"]))
    assert len(seen) > 1  # the variants do hide different packages
