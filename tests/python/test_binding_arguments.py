"""Argument binding, conversion and checking of `scan` and `analyze`: the
exception type, message and note of every refusal, and the order in which
the checks run."""

import array
import pathlib

import pytest

import tessan
from tessan import _tessan

NOTE = "while processing '{}'"
DEPTH = "max_depth must be a non-negative integer or None"


def raised(call):
    with pytest.raises(BaseException) as info:
        call()
    error = info.value
    return type(error), str(error), getattr(error, "__notes__", [])


class PathLike:
    def __init__(self, value):
        self.value = value

    def __fspath__(self):
        return self.value


class Mapping:
    """A mapping that is not a dict: only __getitem__."""

    def __init__(self, **items):
        self.items_ = items

    def __getitem__(self, key):
        return self.items_[key]


class DefaultingDict(dict):
    """A dict subclass: its own lookups (__missing__, __getitem__) apply."""

    def __missing__(self, key):
        return "yes"


class RenamingDict(dict):
    def __getitem__(self, key):
        return super().__getitem__("file" if key == "path" else key)


class OddIndex:
    def __index__(self):
        return 5


def failing_iterable():
    yield "python"
    raise RuntimeError("from the iterator")


@pytest.mark.parametrize(
    "call, expected",
    [
        (lambda: _tessan.scan(), (TypeError, "scan() missing 1 required positional argument: 'root'")),
        (lambda: _tessan.scan("/x", "y"), (TypeError, "scan() takes 1 positional arguments but 2 were given")),
        (lambda: _tessan.scan("/x", bogus=1), (TypeError, "scan() got an unexpected keyword argument 'bogus'")),
        (lambda: _tessan.scan("/x", root="/y"), (TypeError, "scan() got multiple values for argument 'root'")),
        (lambda: _tessan.analyze(), (TypeError, "analyze() missing 1 required positional argument: 'files'")),
        (lambda: _tessan.analyze(contents={}), (TypeError, "analyze() missing 1 required positional argument: 'files'")),
        (lambda: _tessan.analyze([], {}, None),
         (TypeError, "analyze() takes from 1 to 2 positional arguments but 3 were given")),
        (lambda: _tessan.analyze([], files=[]), (TypeError, "analyze() got multiple values for argument 'files'")),
        (lambda: _tessan.analyze([], {}, contents={}),
         (TypeError, "analyze() got multiple values for argument 'contents'")),
        (lambda: _tessan.analyze([], root="x"), (TypeError, "analyze() got an unexpected keyword argument 'root'")),
    ],
)
def test_binding_errors_use_cpython_wording(call, expected):
    kind, message, notes = raised(call)
    assert (kind, message) == expected
    assert notes == []


# (keyword arguments of scan, exception type, message or None, parameter of the note or None)
SCAN_FAILURES = [
    ({"root": 3}, TypeError, None, "root"),
    ({"root": b"/tmp"}, TypeError, None, "root"),
    ({"root": PathLike(b"/tmp")}, TypeError, None, "root"),
    ({"root": "/tmp/a\0b"}, ValueError, "embedded null byte", "root"),
    ({"root": PathLike("/tmp/a\0b")}, ValueError, "embedded null byte", "root"),
    ({"root": "/tmp/\ud800"}, UnicodeEncodeError, None, "root"),
    ({"application_dir": 1}, TypeError, None, "application_dir"),
    ({"application_dir": "\ud800"}, UnicodeEncodeError, None, "application_dir"),
    ({"entrypoint": b"app:app"}, TypeError, None, "entrypoint"),
    ({"max_files": -1}, OverflowError, None, "max_files"),
    ({"max_files": 2**64}, OverflowError, None, "max_files"),
    ({"max_files": "3"}, TypeError, None, "max_files"),
    ({"max_files": 1.0}, TypeError, None, "max_files"),
    ({"follow_symlinks": 1}, TypeError, None, "follow_symlinks"),
    ({"follow_symlinks": None}, TypeError, None, "follow_symlinks"),
    ({"extra_ignore_files": ".ignore"}, TypeError, None, "extra_ignore_files"),
    ({"extra_ignore_files": {".ignore"}}, TypeError, None, "extra_ignore_files"),
    ({"extra_ignore_files": [".ignore", 3]}, TypeError, None, "extra_ignore_files"),
    ({"extra_ignore_files": ["\udcff"]}, UnicodeEncodeError, None, "extra_ignore_files"),
    ({"max_depth": True}, ValueError, DEPTH, None),
    ({"max_depth": False}, ValueError, DEPTH, None),
    ({"max_depth": -1}, ValueError, DEPTH, None),
    ({"max_depth": 2**64}, ValueError, DEPTH, None),
    ({"max_depth": "2"}, ValueError, DEPTH, None),
    ({"max_depth": 2.0}, ValueError, DEPTH, None),
    ({"ecosystems": "python"}, TypeError, "ecosystems must be an iterable of ecosystem names, not a string", None),
    ({"ecosystems": 3}, TypeError, "ecosystems must be an iterable of ecosystem names", None),
    ({"ecosystems": []}, ValueError, "ecosystems must contain at least one of: 'python', 'node'", None),
    ({"ecosystems": ["Python"]}, ValueError, "unknown ecosystem 'Python'; expected 'python' or 'node'", None),
    ({"ecosystems": ["python "]}, ValueError, "unknown ecosystem 'python '; expected 'python' or 'node'", None),
    ({"ecosystems": ["node", 3, "x"]}, TypeError, "ecosystems must contain only strings", None),
    ({"ecosystems": ["node", "x", 3]}, ValueError, "unknown ecosystem 'x'; expected 'python' or 'node'", None),
    ({"ecosystems": failing_iterable()}, RuntimeError, "from the iterator", None),
    ({"ecosystems": ["node"], "entrypoint": ""}, ValueError, "entrypoint requires the 'python' ecosystem", None),
    ({"ecosystems": ("node",), "entrypoint": "app:app"}, ValueError,
     "entrypoint requires the 'python' ecosystem", None),
]


@pytest.mark.parametrize("kwargs, kind, message, note", SCAN_FAILURES)
def test_scan_refuses(kwargs, kind, message, note, tmp_path):
    kwargs = {"root": str(tmp_path), **kwargs}
    got_kind, got_message, got_notes = raised(lambda: _tessan.scan(**kwargs))
    assert got_kind is kind
    if message is not None:
        assert got_message == message
    assert got_notes == ([NOTE.format(note)] if note else [])


@pytest.mark.parametrize(
    "name",
    ["", ".", "..", "a/b", "/abs", "dir/", "a\0b"],
)
def test_scan_refuses_ignore_file_names_that_are_not_plain(name, tmp_path):
    kind, message, notes = raised(lambda: _tessan.scan(tmp_path, extra_ignore_files=[".ignore", name]))
    assert (kind, message, notes) == (
        ValueError, f"extra_ignore_files entries must be plain file names: {name!r}", [])


@pytest.mark.parametrize(
    "kwargs, first",
    [
        # Each pair holds two faults; the earlier check in the order wins.
        ({"root": 1, "application_dir": 1}, "root"),
        ({"application_dir": 1, "entrypoint": 1}, "application_dir"),
        ({"entrypoint": 1, "max_files": "x"}, "entrypoint"),
        ({"max_files": "x", "follow_symlinks": 1}, "max_files"),
        ({"follow_symlinks": 1, "extra_ignore_files": "x"}, "follow_symlinks"),
        ({"extra_ignore_files": "x", "max_depth": -1}, "extra_ignore_files"),
        ({"extra_ignore_files": [".."], "max_depth": -1}, "plain file names"),
        ({"max_depth": "2", "ecosystems": []}, "max_depth"),
        ({"ecosystems": [], "entrypoint": "a:b"}, "at least one"),
    ],
)
def test_scan_check_order(kwargs, first, tmp_path):
    kwargs = {"root": str(tmp_path), **kwargs}
    _, message, notes = raised(lambda: _tessan.scan(**kwargs))
    assert first in message or notes == [NOTE.format(first)]


# (positional files, keyword arguments, exception, message or None, note or None)
ANALYZE_FAILURES = [
    ([], {"inventory_complete": 1}, TypeError, None, "inventory_complete"),
    ([], {"inventory_complete": None}, TypeError, None, "inventory_complete"),
    ([], {"hints": [("script_patterns", [])]}, TypeError, None, "hints"),
    ([], {"hints": {1: []}}, TypeError, None, "hints"),
    ([], {"hints": {"script_patterns": "*.py"}}, TypeError, None, "hints"),
    ([], {"hints": {"script_patterns": [1]}}, TypeError, None, "hints"),
    ([], {"max_files": -5}, OverflowError, None, "max_files"),
    ([], {"max_file_bytes": None}, TypeError, None, "max_file_bytes"),
    ([], {"max_file_bytes": -1}, OverflowError, None, "max_file_bytes"),
    ([], {"max_file_bytes": 0}, ValueError, "max_file_bytes must be a positive integer", None),
    ([], {"max_depth": True}, ValueError, DEPTH, None),
    (3, {}, TypeError, "'int' object is not iterable", None),
    ([{"size": 1}], {}, TypeError, "files[0].path must be a string", None),
    ([{"path": "a", "size": 1}, {"path": b"b", "size": 1}], {}, TypeError, "files[1].path must be a string", None),
    (["a.py"], {}, TypeError, "files[0].path must be a string", None),
    ([{"path": "a"}], {}, TypeError, "files[0].size must be a non-negative integer or None", None),
    ([{"path": "a", "size": True}], {}, TypeError, "files[0].size must be a non-negative integer or None", None),
    ([{"path": "a", "size": -1}], {}, TypeError, "files[0].size must be a non-negative integer or None", None),
    ([{"path": "a", "size": 1.5}], {}, TypeError, "files[0].size must be a non-negative integer or None", None),
    ([{"path": "a", "size": "1"}], {}, TypeError, "files[0].size must be a non-negative integer or None", None),
    ([{"path": "a", "size": 1, "is_symlink": 1}], {}, TypeError, "files[0].is_symlink must be a bool", None),
    ([{"path": "a", "size": 1, "is_symlink": None}], {}, TypeError, "files[0].is_symlink must be a bool", None),
    ([DefaultingDict(path="a", size=1)], {}, TypeError, "files[0].is_symlink must be a bool", None),
    ([RenamingDict(path="a", size=1)], {}, TypeError, "files[0].path must be a string", None),
    ([{"path": "a", "size": 1}], {"contents": {"a": "text"}}, TypeError, None, None),
    ([{"path": "a", "size": 1}], {"contents": {b"a": b""}}, TypeError, None, None),
    ([{"path": "a", "size": 1}], {"contents": {"a": [300]}}, ValueError, None, None),
    ([{"path": "a", "size": 1}], {"contents": {"a": 5}}, TypeError, None, None),
    ([{"path": "a", "size": 1}], {"contents": ["a"]}, AttributeError, None, None),
    ([], {"hints": {"script_patterns": [], "zeta": [], "alpha": []}}, ValueError,
     "unknown analysis hint: alpha", None),
    ([], {"hints": {"Script_patterns": []}}, ValueError, "unknown analysis hint: Script_patterns", None),
    # The file set's refusal text is raised unchanged, whatever the plain path
    # or pattern it quotes holds.
    ([{"path": "a", "size": 1}], {"contents": {"x\0y": b""}}, ValueError,
     "content path is not present in the inventory: x\0y", None),
    ([{"path": "a\0b", "size": 1}, {"path": "a\0b", "size": 2}], {}, ValueError,
     "duplicate file inventory path: a\0b", None),
    ([], {"hints": {"script_patterns": ["/\0x"]}}, ValueError, "invalid script pattern: /\0x", None),
    ([], {"ecosystems": "node"}, TypeError, "ecosystems must be an iterable of ecosystem names, not a string", None),
    ([], {"ecosystems": ()}, ValueError, "ecosystems must contain at least one of: 'python', 'node'", None),
]


@pytest.mark.parametrize("files, kwargs, kind, message, note", ANALYZE_FAILURES)
def test_analyze_refuses(files, kwargs, kind, message, note):
    got_kind, got_message, got_notes = raised(lambda: _tessan.analyze(files, **kwargs))
    assert got_kind is kind
    if message is not None:
        assert got_message == message
    assert got_notes == ([NOTE.format(note)] if note else [])


class ExplodingMapping:
    def __getitem__(self, key):
        if key == "is_symlink":
            raise RuntimeError("lookup failed")
        return {"path": "a", "size": 1}[key]


class ExplodingItems:
    def items(self):
        raise LookupError("no items")


def test_exceptions_from_inventory_objects_propagate_unchanged():
    assert raised(lambda: _tessan.analyze([ExplodingMapping()])) == (RuntimeError, "lookup failed", [])
    assert raised(lambda: _tessan.analyze([], ExplodingItems())) == (LookupError, "no items", [])

    def files():
        yield {"path": "a", "size": 1}
        raise KeyError("iteration")

    assert raised(lambda: _tessan.analyze(files()))[0] is KeyError


@pytest.mark.parametrize(
    "files, kwargs, first",
    [
        (3, {"max_file_bytes": 0}, "max_file_bytes must be a positive integer"),
        (3, {"inventory_complete": 1, "max_file_bytes": 0}, NOTE.format("inventory_complete")),
        (3, {"hints": {"a": 1}, "max_files": "x"}, NOTE.format("hints")),
        (3, {"max_depth": -1}, DEPTH),
        ([{"path": 1}], {"contents": {"a": "str"}}, "files[0].path must be a string"),
        ([], {"contents": {"a": "str"}, "hints": {"x": []}}, "contents values"),
        ([], {"hints": {"x": []}, "ecosystems": []}, "unknown analysis hint: x"),
    ],
)
def test_analyze_check_order(files, kwargs, first):
    _, message, notes = raised(lambda: _tessan.analyze(files, **kwargs))
    assert first in message or first in notes


@pytest.mark.parametrize(
    "kwargs",
    [
        {},
        {"ecosystems": ["python"]},
        {"ecosystems": ["node", "node"]},
        {"ecosystems": iter(["python", "node"])},
        {"ecosystems": ["node"]},
        {"max_files": True},
        {"max_files": 0},
        {"max_files": 2**64 - 1},
        {"max_files": OddIndex()},
        {"max_depth": 0},
        {"max_depth": 2**64 - 1},
        {"follow_symlinks": True},
        {"extra_ignore_files": (".ignore", ".dockerignore")},
        {"extra_ignore_files": []},
        {"application_dir": "", "entrypoint": ""},
        {"ecosystems": ["python"], "entrypoint": "app.main:app"},
    ],
)
def test_scan_accepts(kwargs, tmp_path):
    assert isinstance(_tessan.scan(tmp_path, **kwargs), _tessan.ScanResult)


def test_scan_root_forms(tmp_path):
    assert _tessan.scan(str(tmp_path)).root == str(tmp_path)
    assert _tessan.scan(pathlib.Path(tmp_path)).root == str(tmp_path)
    assert _tessan.scan(root=PathLike(str(tmp_path))).root == str(tmp_path)


@pytest.mark.parametrize(
    "files, kwargs",
    [
        ([], {}),
        ([{"path": "a.py", "size": None}], {}),
        ([Mapping(path="a.py", size=3, is_symlink=True)], {}),
        ([RenamingDict(file="a.py", size=3)], {}),
        (({"path": "a.py", "size": 3, "is_symlink": False},), {"contents": {"a.py": b"x = 1\n"}}),
        ([{"path": "a.py", "size": 3}, {"path": "b", "size": 1}, {"path": "c", "size": 2}],
         {"contents": {"a.py": bytearray(b"x"), "b": None, "c": [104, 105]}}),
        ([], {"contents": {}, "hints": {"script_patterns": ["scripts/*.py"]}, "max_file_bytes": 1}),
        ([], {"inventory_complete": False, "max_files": 10, "max_depth": 3, "max_file_bytes": 2**64 - 1}),
    ],
)
def test_analyze_accepts(files, kwargs):
    result = _tessan.analyze(files, **kwargs)
    assert (result.root, result.upload_root, result.scan_origin) == (".", ".", ".")


def test_numpy_bool_is_accepted_where_a_bool_is():
    numpy = pytest.importorskip("numpy")
    _tessan.analyze([], inventory_complete=numpy.bool_(False))


def test_missing_root_is_a_result_not_an_exception():
    result = tessan.scan("/nonexistent/tessan-binding-test")
    assert isinstance(result, tessan.ScanResult)
    assert result.root == "/nonexistent/tessan-binding-test"


def test_registration_order_and_all():
    expected = [
        "scan", "analyze", "Inventory", "FileRequest", "ScanResult", "Workspace", "Application", "Technology", "BuildScript",
        "Entrypoint", "EnvVar", "DependencySet", "DeclaredDep", "ManifestRef", "SourceRef", "PythonInfo",
        "NodeInfo", "VersionPin", "Runtime", "DeployPlan", "Command", "DeployFile", "DeployProcess", "Diagnostic",
        "Evidence", "Span",
    ]
    assert _tessan.__all__ == expected
    public = [name for name in vars(_tessan) if not name.startswith("_")]
    assert public[: len(expected)] == expected
    assert tessan.__all__ == expected
    assert _tessan.__doc__ == ""
    assert all(getattr(tessan, name) is getattr(_tessan, name) for name in expected)


def test_function_metadata():
    assert _tessan.scan.__text_signature__ == (
        "(root, *, ecosystems=None, application_dir=None, entrypoint=None, max_files=None, "
        "follow_symlinks=False, extra_ignore_files=None, max_depth=None)")
    assert _tessan.scan.__doc__ == (
        "Statically analyze a directory: find applications, technologies,\n"
        "entrypoints, build facts, and problems without executing user code.")
    assert _tessan.analyze.__text_signature__ == (
        "(files, contents=None, *, ecosystems=None, inventory_complete=True, hints=None, max_files=None, "
        "max_file_bytes=2097152, max_depth=None)")
    assert _tessan.analyze.__doc__ == (
        "Analyze a caller-provided repository inventory without filesystem or\n"
        "network access. Missing contents are returned as ordered file requests.\n"
        "`files` is a list of entries or an Inventory made from one.")
    assert _tessan.Inventory.__text_signature__ == "(files)"


@pytest.mark.parametrize(
    "kind, exception, message",
    [
        ("internal", _tessan.InternalError, "sample invariant failure"),
        ("foreign", _tessan.InternalError, "unknown C++ exception"),
        ("memory", MemoryError, ""),
    ],
)
def test_cpp_exceptions_become_python_exceptions(kind, exception, message):
    with pytest.raises(BaseException) as info:
        _tessan._fail_analysis(kind)
    assert type(info.value) is exception
    assert str(info.value) == message


def test_internal_error_is_not_an_exception():
    assert issubclass(tessan.InternalError, BaseException)
    assert not issubclass(tessan.InternalError, Exception)
    assert "InternalError" not in tessan.__all__


MANIFEST = b'{"name": "web", "dependencies": {"vite": "^5"}, "scripts": {"build": "vite build"}}'


@pytest.mark.parametrize(
    "data",
    [
        array.array("H", list(MANIFEST)),  # two-byte items: their values, not their storage
        array.array("i", list(MANIFEST)),
        array.array("B", MANIFEST),
        memoryview(MANIFEST),
        list(MANIFEST),
        tuple(MANIFEST),
    ],
    ids=["array-H", "array-i", "array-B", "memoryview", "list", "tuple"],
)
def test_contents_are_read_element_by_element(data):
    files = [{"path": "package.json", "size": len(MANIFEST)}]
    expected = _tessan.analyze(files, {"package.json": MANIFEST}).to_json()
    assert _tessan.analyze(files, {"package.json": data}).to_json() == expected


@pytest.mark.parametrize("data", [array.array("H", [123, 256]), array.array("b", [-1]), array.array("d", [1.0])],
                         ids=["over-255", "negative", "float"])
def test_contents_items_outside_a_byte_are_refused(data):
    with pytest.raises((ValueError, TypeError)) as error:
        _tessan.analyze([{"path": "a", "size": 2}], {"a": data})
    if error.type is ValueError:
        assert str(error.value) == "bytes must be in range(0, 256)"
