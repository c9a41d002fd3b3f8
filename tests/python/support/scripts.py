"""Loading a script of the repository (a tool, an example) as a module, for
tests of what it defines."""

import importlib.util
import pathlib


def load_script(path: pathlib.Path, name: str):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module
