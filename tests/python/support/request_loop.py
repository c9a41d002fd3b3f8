"""Drives `analyze` the way a remote caller does, and compares the outcome
with `scan` of the same directory tree.

A caller lists its repository (paths, sizes, symbolic links), sends that
inventory without contents, and then answers each batch of file requests:
with the bytes of a requested file, or with None for a file it declares it
cannot supply. It repeats the call with the same inventory and the growing
contents until `status` is "complete".

    outcome = drive_tree(path)              # list the tree, run the loop
    assert_matches_scan(path, outcome)      # same findings as scan(path)

No hints are needed to reach `scan`'s applications and diagnostics: the
module requests every script it would read on disk for them (entrypoint
candidates, of projects with or without a FastAPI dependency, and files
checked for inline script metadata). `hints={"script_patterns": [...]}`
passed through to `analyze` adds the matching scripts on top: to the
variables read (`scan` reads every module of a project) and to the FastAPI
search of a project that declares FastAPI (which may then find an app in a
module `scan` never opens).

`drive` checks the protocol on every call: at most one priority class per
answer, batches within their caps, no request for a path already answered,
and convergence within a bound.
"""

import dataclasses
import json
import os
import pathlib

import tessan

# An answer asks for at most this many files of one priority class.
BATCH_FILES = 4096
KNOWN_KINDS = {
    "ignore rules": 0,
    "application manifest": 10,
    "runtime metadata": 20,
    "application configuration": 30,
    "script discovery hint": 40,
}


@dataclasses.dataclass
class Outcome:
    result: object  # the final ScanResult
    calls: int  # analyze() calls made
    batches: list  # per call: list of (path, reason, priority)
    contents: dict  # what was finally sent


def list_tree(root):
    """The inventory of a directory tree and the bytes of its regular files.

    Every entry below `root` is listed (a caller does not prune; the module
    does), symbolic links flagged and never read. Returns (files, available)
    where `available` maps path -> bytes.
    """
    root = pathlib.Path(root)
    files, available = [], {}
    for dirpath, dirnames, filenames in os.walk(root, followlinks=False):
        dirnames.sort()
        here = pathlib.Path(dirpath)
        # A symbolic link to a directory is an entry, not something to enter.
        names = sorted(filenames + [d for d in dirnames if (here / d).is_symlink()])
        for name in names:
            full = here / name
            rel = full.relative_to(root).as_posix()
            if full.is_symlink():
                files.append({"path": rel, "size": 0, "is_symlink": True})
            elif full.is_file():
                data = full.read_bytes()
                files.append({"path": rel, "size": len(data)})
                available[rel] = data
    return files, available


def drive(files, available, *, unavailable=(), max_calls=None, **options):
    """Runs the request loop over an inventory.

    `available` maps path -> bytes the caller can send; a requested path in
    `unavailable`, or missing from `available`, is answered with None.
    Extra keyword arguments go to `analyze` on every call.
    """
    if max_calls is None:
        # Each call answers at least one new request, so the number of
        # listed files bounds the loop; the tests assert tighter bounds.
        max_calls = len(files) + 2
    unavailable = set(unavailable)
    contents = {}
    answered = set()
    batches = []
    for call in range(1, max_calls + 1):
        result = tessan.analyze(files, dict(contents), **options)
        batch = [(r.path, r.reason, r.priority) for r in result.file_requests]
        batches.append(batch)
        check_batch(result, batch, answered)
        if result.status == "complete":
            return Outcome(result, call, batches, contents)
        for path, _reason, _priority in batch:
            answered.add(path)
            contents[path] = None if path in unavailable else available.get(path)
    raise AssertionError(f"analyze did not converge within {max_calls} calls; last batch {batches[-1]}")


def check_batch(result, batch, answered):
    assert result.status == ("needs_files" if batch else "complete"), result.status
    if batch:
        assert result.completeness == "partial"
    priorities = {p for _path, _reason, p in batch}
    assert len(priorities) <= 1, f"one priority class per answer: {batch}"
    assert len(batch) <= BATCH_FILES
    paths = [path for path, _r, _p in batch]
    assert paths == sorted(paths, key=lambda p: p.encode()), "requests in path order"
    for path, reason, priority in batch:
        assert KNOWN_KINDS.get(reason) == priority, (path, reason, priority)
        assert path not in answered, f"{path} requested again after it was answered"
    if any(p == 0 for _path, _r, p in batch):
        assert result.applications == [] and result.diagnostics == [], "ignore rules come before any analysis"


def drive_tree(root, **kwargs):
    files, available = list_tree(root)
    return drive(files, available, **kwargs)


def findings(result):
    """The parts of a result that `scan` and a completed `analyze` share:
    workspaces, applications, deploy files and diagnostics (root, upload_root,
    scan_origin, status, completeness and file_requests differ by design)."""
    doc = json.loads(result.to_json())
    return {key: doc[key] for key in ("workspace", "workspaces", "applications", "deploy_files", "diagnostics")}


def assert_matches_scan(root, outcome, **scan_options):
    """The completed loop finds what `scan` finds on the same tree.

    Differences that follow from the two functions' rules, so a tree used
    here should avoid them: `scan` also honours `.git/info/exclude`, `scan`
    may move up to an enclosing workspace root, and only `analyze` counts a
    TS201/TS203 diagnostic as making the result partial.
    """
    expected = findings(tessan.scan(str(root), **scan_options))
    got = findings(outcome.result)
    # The caller uploads only the files the analysis asks for, so an
    # application whose sources were not all among them says that its
    # variables were searched in those alone; `scan` reads them all. The
    # variables themselves must agree (test_env_vars checks the notice).
    assert without_code(got, PARTIAL_SEARCH) == expected


PARTIAL_SEARCH = "TS601"


def without_code(doc, code):
    """The findings without the diagnostics of `code`."""
    doc = json.loads(json.dumps(doc))
    doc["diagnostics"] = [d for d in doc["diagnostics"] if d["code"] != code]
    for app in doc["applications"]:
        app["diagnostics"] = [d for d in app["diagnostics"] if d["code"] != code]
    return doc
