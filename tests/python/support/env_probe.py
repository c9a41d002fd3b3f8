"""Runs in a child interpreter: imports a Django project's settings and WSGI
module (or any modules) with every lookup in `os.environ` recorded, and
prints one JSON object: the names looked up, and the error if the import
failed.

    python env_probe.py ROOT MODULE[:FUNCTION] ...   (environment as given)

A `module:function` entry calls the function with None after the imports
(a view, say), for the variables read only when it runs.
"""

import json
import os
import sys
import traceback

looked_up = []
original = os._Environ.__getitem__
ROOT = os.path.abspath(sys.argv[1]) + os.sep


def called_from_project():
    """Whether the project's own code made the lookup, directly or through
    a library it called; not the interpreter or a library on import."""
    frame = sys._getframe(2)
    while frame is not None:
        name = frame.f_code.co_filename
        if name.startswith(ROOT):
            return True
        if name.startswith("<frozen importlib"):
            return False
        frame = frame.f_back
    return False


def recording(self, key):
    if isinstance(key, str) and key not in looked_up and called_from_project():
        looked_up.append(key)
    return original(self, key)


os._Environ.__getitem__ = recording
sys.path.insert(0, sys.argv[1])
error = None
missing = None
try:
    import importlib

    calls = []
    for entry in sys.argv[2:]:
        module, _, function = entry.partition(":")
        imported = importlib.import_module(module)
        if function:
            calls.append(getattr(imported, function))
    if "DJANGO_SETTINGS_MODULE" in os.environ:
        import django

        django.setup()
    for function in calls:
        function(None)
except KeyError as exc:
    missing, error = str(exc.args[0]), traceback.format_exc(limit=1)
except Exception as exc:  # the libraries' own "not set" errors name the variable
    error = f"{type(exc).__name__}: {exc}"
print(json.dumps({"looked_up": looked_up, "missing": missing, "error": error}))
