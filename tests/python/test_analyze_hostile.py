"""Hostile inventories: large, odd or malformed input gets the stated errors
or diagnostics, and the call returns."""

import pytest

import tessan

LFS = b"version https://git-lfs.github.com/spec/v1\noid sha256:" + b"0" * 64 + b"\nsize 10\n"


def test_hundred_thousand_entries():
    files = [{"path": f"pkg{i:05d}/mod{i % 7}.py", "size": 10} for i in range(100_000)]
    files += [{"path": f"svc{i:03d}/package.json", "size": 10} for i in range(100)]
    result = tessan.analyze(files)
    assert [r.path for r in result.file_requests] == [f"svc{i:03d}/package.json" for i in range(100)]


@pytest.mark.parametrize(
    ("count", "size", "expected"),
    [
        (5000, 10, 4096),  # the file cap
        (40, 1024 * 1024, 8),  # eight MiB of content
        (3, 3 * 1024 * 1024, 2),  # the bytes cap stops before the file that passes it
        (2, 50 * 1024 * 1024, 1),  # a file over the cap still comes alone
    ],
    ids=["file-cap", "byte-cap", "partial", "one-large-file"],
)
def test_a_batch_is_sized_by_bytes_and_files(count, size, expected):
    files = [{"path": f"svc{i:04d}/package.json", "size": size} for i in range(count)]
    result = tessan.analyze(files, max_file_bytes=64 * 1024 * 1024)
    assert [r.path for r in result.file_requests] == [f"svc{i:04d}/package.json" for i in range(expected)]


def test_ten_megabyte_paths():
    long_name = "a" * (10 * 1024 * 1024)
    result = tessan.analyze([{"path": long_name + "/package.json", "size": 2}])
    assert [r.path for r in result.file_requests] == [long_name + "/package.json"]
    with pytest.raises(ValueError) as info:
        tessan.analyze([{"path": long_name + "//x", "size": 1}])
    assert str(info.value).endswith('//x"') and len(str(info.value)) > len(long_name)


def test_nul_bytes_are_ordinary_path_characters():
    result = tessan.analyze([{"path": "we\x00ird/package.json", "size": 2}])
    assert [r.path for r in result.file_requests] == ["we\x00ird/package.json"]


def test_contents_for_paths_not_listed():
    with pytest.raises(ValueError, match="^content path is not present in the inventory: ghost$"):
        tessan.analyze([{"path": "a", "size": 1}], {"ghost": b"boo"})


@pytest.mark.parametrize(
    "data, message",
    [
        (LFS, "filesystem entry was omitted: Git LFS pointer does not contain the file content"),
    ],
)
def test_bad_ignore_files(data, message):
    result = tessan.analyze([{"path": ".gitignore", "size": len(data)}, {"path": "package.json", "size": 2}],
                            {".gitignore": data})
    assert [(d.code, d.path, d.message) for d in result.diagnostics if d.code == "TS801"] == [
        ("TS801", ".gitignore", message)
    ]
    assert [r.path for r in result.file_requests] == ["package.json"]
    assert result.completeness == "partial"


def test_lfs_pointer_manifest_is_withheld():
    result = tessan.analyze([{"path": "pyproject.toml", "size": len(LFS)}], {"pyproject.toml": LFS})
    assert result.file_requests == []
    assert result.completeness == "partial"


@pytest.mark.parametrize(
    "pattern, error",
    [
        ("[", "unclosed character class; missing ']'"),
        ("src/[!a", "unclosed character class; missing ']'"),
        ("{a,b", "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"),
        ("a}", "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"),
        pytest.param("[" * 100_000, "unclosed character class; missing ']'", id="100k-brackets"),
    ],
)
def test_unbalanced_script_patterns(pattern, error):
    with pytest.raises(ValueError) as info:
        tessan.analyze([{"path": "a", "size": 1}], hints={"script_patterns": [pattern]})
    assert str(info.value) == f'invalid script pattern "{pattern}": {error}'
