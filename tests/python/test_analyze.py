"""analyze(): the caller-supplied inventory, its refusals, supplied ignore
files, the request protocol, and status and completeness."""

import pytest

import tessan


def entries(*paths, size=1):
    return [{"path": p, "size": size} for p in paths]


def requests_of(result):
    return [(r.path, r.reason, r.priority) for r in result.file_requests]


def codes(result):
    return [d.code for d in result.diagnostics]


BAD = "file paths must be normalized repository-relative POSIX paths: "


@pytest.mark.parametrize(
    "files, contents, hints, message",
    [
        (entries("src//app.py"), None, None, BAD + '"src//app.py"'),
        (entries("./app.py"), None, None, BAD + '"./app.py"'),
        (entries('we"ird\\x'), None, None, BAD + '"we\\"ird\\\\x"'),
        (entries("a\x00b/"), None, None, BAD + '"a\\0b/"'),
        (entries("src/app.py", "src/app.py"), None, None, "duplicate file inventory path: src/app.py"),
        (entries("a"), {"b/c": b"x"}, None, "content path is not present in the inventory: b/c"),
        (entries("a"), {"a": b"", "/b": None}, None, BAD + '"/b"'),
        (entries("a"), None, {"script_patterns": ["/abs"]}, "invalid script pattern: /abs"),
        (entries("a"), None, {"script_patterns": ["a\\b"]}, "invalid script pattern: a\\b"),
        (entries("a"), None, {"script_patterns": ["a/../b"]}, "invalid script pattern: a/../b"),
        (
            entries("a"),
            None,
            {"script_patterns": ["src/[main.py"]},
            "invalid script pattern \"src/[main.py\": unclosed character class; missing ']'",
        ),
        # Inventory, then contents, then patterns: the first refusal wins.
        (entries("a", "a"), {"zz": b""}, {"script_patterns": ["/x"]}, "duplicate file inventory path: a"),
        (entries("a"), {"zz": b""}, {"script_patterns": ["/x"]}, "content path is not present in the inventory: zz"),
    ],
)
def test_refusals_raise_value_error_with_the_exact_text(files, contents, hints, message):
    with pytest.raises(ValueError) as info:
        tessan.analyze(files, contents, hints=hints)
    assert str(info.value) == message


def test_missing_gitignore_is_requested_alone_before_any_analysis():
    files = entries(".gitignore", "pyproject.toml", "dist/app.js", "logs/a.log", "app.py")
    first = tessan.analyze(files)
    assert requests_of(first) == [(".gitignore", "ignore rules", 0)]
    assert (first.status, first.completeness) == ("needs_files", "partial")
    assert first.applications == [] and first.diagnostics == []
    assert (first.root, first.upload_root, first.scan_origin, first.workspace) == (".", ".", ".", None)

    second = tessan.analyze(files, {".gitignore": b"dist/\n*.log\n"})
    assert requests_of(second) == [("pyproject.toml", "application manifest", 10)]


def test_ignored_files_are_never_requested():
    files = entries(".gitignore", "web/.gitignore", "web/keep/package.json", "web/other/package.json")
    contents = {".gitignore": b"package.json\n", "web/.gitignore": b"!keep/package.json\n"}
    result = tessan.analyze(files, contents)
    assert requests_of(result) == [("web/keep/package.json", "application manifest", 10)]


def test_one_priority_class_per_answer_then_complete():
    files = entries("pyproject.toml", ".python-version", "app.py")
    contents = {}
    seen = []
    for _ in range(5):
        result = tessan.analyze(files, contents)
        if result.status == "complete":
            break
        seen.append(requests_of(result))
        for path, _reason, _priority in requests_of(result):
            contents[path] = b'[project]\nname = "x"\n' if path == "pyproject.toml" else b"3.12\n"
    assert seen == [
        [("pyproject.toml", "application manifest", 10)],
        [(".python-version", "runtime metadata", 20)],
        # Read for inline script metadata, as on disk.
        [("app.py", "script discovery hint", 40)],
    ]


def test_unavailable_file_is_not_requested_again_and_makes_the_result_partial():
    files = entries("pyproject.toml")
    result = tessan.analyze(files, {"pyproject.toml": None})
    assert result.file_requests == []
    assert (result.status, result.completeness) == ("complete", "partial")


@pytest.mark.parametrize(
    "kwargs, contents, completeness",
    [
        ({}, {"pyproject.toml": b'[project]\nname = "x"\n'}, "complete"),
        ({"inventory_complete": False}, {"pyproject.toml": b'[project]\nname = "x"\n'}, "partial"),
        ({}, {"pyproject.toml": b"[project\n"}, "partial"),  # TS201
        ({}, {"pyproject.toml": b"\xff"}, "partial"),  # not UTF-8: incomplete
        ({"max_file_bytes": 4}, {"pyproject.toml": b'[project]\nname = "x"\n'}, "partial"),
    ],
)
def test_completeness(kwargs, contents, completeness):
    result = tessan.analyze(entries("pyproject.toml"), contents, **kwargs)
    assert result.status == "complete"
    assert result.completeness == completeness


def test_max_files_counts_supplied_contents_against_the_budget():
    files = entries(*(f"d{i}/pyproject.toml" for i in range(10)))
    supplied = {f"d{i}/pyproject.toml": b'[project]\nname = "x"\n' for i in range(3)}
    result = tessan.analyze(files, supplied, max_files=5)
    assert [r.path for r in result.file_requests] == ["d3/pyproject.toml", "d4/pyproject.toml"]
    assert "TS802" not in codes(result)  # a smaller batch still fits the budget


@pytest.mark.parametrize(
    "files, supplied",
    [
        # Manifests still wanted when the budget is spent.
        (entries(*(f"d{i}/pyproject.toml" for i in range(4))), {"d0/pyproject.toml": None, "d1/pyproject.toml": b""}),
        # An ignore file still missing: no analysis ran, yet the answer is not
        # an empty repository.
        (entries(".gitignore", "a.txt", "b.txt", "pyproject.toml"), {"a.txt": b"", "b.txt": None}),
    ],
    ids=["manifests", "ignore-rules"],
)
def test_spent_max_files_budget_is_reported_and_the_result_partial(files, supplied):
    result = tessan.analyze(files, supplied, max_files=2)
    assert result.file_requests == []
    assert (result.status, result.completeness) == ("complete", "partial")
    ts802 = [(d.severity, d.message) for d in result.diagnostics if d.code == "TS802"]
    assert ts802 == [("warning", "scan budget exceeded (max_files=2); result is partial")]


@pytest.mark.parametrize(
    "ignore_bytes, kwargs, message",
    [
        (None, {}, "ignore file was declared unavailable"),
        (b"pyproject.toml\n" + b"#" * 100, {"max_file_bytes": 64}, "ignore file is larger than 64 bytes"),
    ],
)
def test_supplied_ignore_file_problems_become_ts801_and_keep_paths_visible(ignore_bytes, kwargs, message):
    files = entries(".gitignore", "pyproject.toml")
    contents = {".gitignore": ignore_bytes, "pyproject.toml": b'[project]\nname="x"\n'}
    result = tessan.analyze(files, contents, **kwargs)
    ts801 = [(d.path, d.message) for d in result.diagnostics if d.code == "TS801"]
    assert ts801 == [(".gitignore", "filesystem entry was omitted: " + message)]
    assert result.completeness == "partial"
    assert "TS102" in codes(result)  # pyproject.toml stayed visible and was read


@pytest.mark.parametrize(
    "ignore_bytes",
    [b"# c\n[x\nb/\n", b"\xff\xfe\nb/\n", b"caf\xe9\r\nb/", b"\xef\xbb\xbf[[[[\n]]]]\nb/\n"],
    ids=["unclosed-class", "not-utf8", "latin1-crlf", "bom-and-brackets"],
)
def test_ignore_file_applies_its_valid_lines_silently_as_git_does(ignore_bytes):
    # git applies an ignore file byte for byte and drops a line that is no
    # valid pattern without a word; the disk walk does the same.
    files = entries(".gitignore", "a/package.json", "b/package.json")
    result = tessan.analyze(files, {".gitignore": ignore_bytes})
    assert [r.path for r in result.file_requests] == ["a/package.json"]
    result = tessan.analyze(files, {".gitignore": ignore_bytes, "a/package.json": b"{}"})
    assert (result.status, result.completeness) == ("complete", "complete")
    assert "TS801" not in codes(result)


def test_hint_patterns_are_checked_even_when_unused():
    result = tessan.analyze(entries("a.txt"), hints={"script_patterns": ["Main.py", "src/*.py", "src/*.py"]})
    assert result.status == "complete"
