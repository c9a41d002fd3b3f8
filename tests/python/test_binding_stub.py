"""The committed type stub agrees with the built module. After a change to
the records or the functions, regenerate it with
`PYTHONPATH=build/<dir>/python tools/gen_stub.py`."""

import ast
import pathlib

import tessan
from tessan import _tessan

from support.records import attribute_names
from support.scripts import load_script

ROOT = pathlib.Path(__file__).resolve().parents[2]
STUB = ROOT / "python" / "tessan" / "_tessan.pyi"


def load_generator():
    return load_script(ROOT / "tools" / "gen_stub.py", "gen_stub")


def stub_classes(tree):
    classes = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            classes[node.name] = [item.name for item in node.body if isinstance(item, ast.FunctionDef)
                                  and any(getattr(d, "id", None) == "property" for d in item.decorator_list)]
    return classes


def test_stub_lists_the_module_classes_and_attributes_in_order():
    tree = ast.parse(STUB.read_text(encoding="utf-8"))
    classes = stub_classes(tree)
    module_classes = {name: attribute_names(getattr(_tessan, name))
                      for name in _tessan.__all__ if isinstance(getattr(_tessan, name), type)}
    assert list(classes) == list(module_classes) + ["InternalError"]
    assert {name: classes[name] for name in module_classes} == module_classes
    functions = [node.name for node in tree.body if isinstance(node, ast.FunctionDef)]
    assert functions == ["scan", "analyze"]


def test_stub_is_what_the_generator_writes():
    assert STUB.read_text(encoding="utf-8") == load_generator().render(_tessan)


def test_package_ships_the_typing_marker():
    assert (pathlib.Path(tessan.__file__).parent / "py.typed").exists()
