"""Repeated calls leave no memory behind: every path of the binding (scan,
analyze, Inventory, attribute reads, to_json, representations and the
argument errors) runs in a loop while tracemalloc (Python objects) and the C
heap (the native record copies) are watched."""

import ctypes
import gc
import tracemalloc

import pytest

from tessan import _tessan

ROUNDS = 300


def read_everything(value):
    if isinstance(value, list):
        for item in value:
            read_everything(item)
    elif type(value).__module__.endswith("_tessan"):
        repr(value)
        for name, attribute in vars(type(value)).items():
            if type(attribute).__name__ == "getset_descriptor":
                read_everything(getattr(value, name))


def exercise(root):
    result = _tessan.scan(root, ecosystems=["python", "node"], extra_ignore_files=[".ignore"], max_depth=3)
    read_everything(result)
    result.to_json()
    result = _tessan.analyze([{"path": "a/pyproject.toml", "size": 20}, {"path": "b.py", "size": None},
                              {"path": "c", "size": 1}],
                             {"a/pyproject.toml": b"[project]\nname='a'\n", "c": None},
                             hints={"script_patterns": ["*.py"]}, inventory_complete=False)
    read_everything(result)
    inventory = _tessan.Inventory([{"path": "a/pyproject.toml", "size": 20}, {"path": "l", "size": 0, "is_symlink": True}])
    repr(inventory)
    read_everything(_tessan.analyze(inventory, {"a/pyproject.toml": b"[project]\nname='a'\n"}))
    sample = _tessan._sample_result("message \u200b\n\"quoted\"")
    read_everything(sample)
    sample.to_json()
    for call in (
        lambda: _tessan.scan(root, ecosystems="python"),
        lambda: _tessan.scan(root, ecosystems=["python", "ruby"]),
        lambda: _tessan.scan(root, follow_symlinks=1),
        lambda: _tessan.scan(root, extra_ignore_files=["a/b"]),
        lambda: _tessan.scan("/tmp/\0"),
        lambda: _tessan.scan(root, bogus=1),
        lambda: _tessan.analyze([{"path": "a", "size": -1}]),
        lambda: _tessan.analyze([], {"a": "text"}),
        lambda: _tessan.Inventory([{"path": "a", "size": 1}, {"path": "a", "size": 1}]),
        lambda: _tessan.analyze(inventory, {"missing": b""}),
        lambda: _tessan.analyze([], hints={"script_patterns": [], "other": []}),
        lambda: _tessan.analyze([], hints={"script_patterns": [3]}),
        lambda: _tessan._fail_analysis("internal"),
        lambda: _tessan._fail_analysis("memory"),
    ):
        try:
            call()
        except BaseException:
            pass


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]


def native_heap_bytes():
    """Bytes in use on the C heap (glibc's mallinfo2), or the resident size
    where that is not available."""
    try:
        mallinfo2 = ctypes.CDLL(None).mallinfo2
    except (OSError, AttributeError):
        with open("/proc/self/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
        return 0
    mallinfo2.restype = MallInfo2
    info = mallinfo2()
    return info.uordblks + info.hblkhd


def test_repeated_calls_do_not_grow_memory(tmp_path):
    (tmp_path / "pyproject.toml").write_text("[project]\nname = 'x'\n")
    root = str(tmp_path)
    for _ in range(50):  # warm caches and interned objects
        exercise(root)
    gc.collect()
    tracemalloc.start()
    try:
        # The interpreter keeps a bounded residue (caches, free lists) that
        # settles at its own pace, sometimes only after several hundred
        # rounds; a leak grows every window by the same amount. So the growth
        # counted is the least that one window of rounds added to the last.
        sizes = []
        for _ in range(4):
            for _ in range(ROUNDS):
                exercise(root)
            gc.collect()
            sizes.append((tracemalloc.get_traced_memory()[0], native_heap_bytes()))
        grown = min(later[0] - earlier[0] for earlier, later in zip(sizes, sizes[1:]))
        native_grown = min(later[1] - earlier[1] for earlier, later in zip(sizes, sizes[1:]))
    finally:
        tracemalloc.stop()
    # One leaked object per round would be several kilobytes over the rounds.
    assert grown < 16 * 1024, f"Python heap grew by {grown} bytes over {ROUNDS} rounds"
    # A leaked record copy never reaches tracemalloc; it shows on the C heap.
    assert native_grown < 64 * 1024, f"C heap grew by {native_grown} bytes over {ROUNDS} rounds"


@pytest.mark.skipif(not hasattr(__import__("sys"), "gettotalrefcount"), reason="needs a debug interpreter")
def test_repeated_calls_keep_the_reference_total():
    import sys

    exercise("/nonexistent")
    gc.collect()
    before = sys.gettotalrefcount()
    for _ in range(100):
        exercise("/nonexistent")
    gc.collect()
    assert sys.gettotalrefcount() - before < 100
