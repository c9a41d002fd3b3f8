"""The variables found in settings classes and example files, checked
against the libraries that read them: pydantic-settings instantiates each
settings class under a controlled environment, python-dotenv parses each
example file. Skipped where those libraries are not installed."""

import io
import os
import types

import pytest

import tessan
from test_env_vars import SETTINGS_CASES, SETTINGS_HEAD, analyze_all, env_of

SAMPLES = {
    "string": "x",
    "integer": "7",
    "float": "1.5",
    "boolean": "true",
    "secret": "s3cret",
    "url": "postgresql://user@localhost/db",
    "list": '["a"]',
    "json": "{}",
    "unknown": "x",
}


def settings_records(source):
    files = {"requirements.txt": "fastapi\n", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
             "app/config.py": source}
    return list(env_of(analyze_all(files)).values())


def instantiate(source, environment):
    """Builds every class of `source` that is a settings class under
    `environment`; the names of the variables each missing one lacked."""
    pydantic_settings = pytest.importorskip("pydantic_settings")
    module = types.ModuleType("fixture_settings")
    module.compute = lambda: "computed"  # the computed defaults of the fixtures
    exec(compile(source, "config.py", "exec"), module.__dict__)
    saved = dict(os.environ)
    os.environ.clear()
    os.environ.update(environment)
    try:
        missing = []
        for value in list(module.__dict__.values()):
            if isinstance(value, type) and issubclass(value, pydantic_settings.BaseSettings) and value.__module__ == module.__name__:
                try:
                    value()
                except Exception as error:  # pydantic's ValidationError
                    missing.extend(str(e["loc"][0]) for e in error.errors() if e["type"] == "missing")
        return missing
    finally:
        os.environ.clear()
        os.environ.update(saved)


# The v1 row needs pydantic v1's BaseSettings, which pydantic 2 no longer has.
V2_CASES = [c for c in SETTINGS_CASES if "import BaseSettings as V1" not in c[0]]


@pytest.mark.parametrize("body,_expected", V2_CASES)
def test_settings_variables_satisfy_pydantic_settings(body, _expected):
    source = SETTINGS_HEAD + body
    records = settings_records(source)
    everything = {v.names[0]: SAMPLES[v.value_kind] for v in records}
    # Every variable set under the first of its names: nothing is missing.
    assert instantiate(source, everything) == []
    # Only the required ones: still nothing missing; with the names folded to
    # upper case where matching ignores case: the same.
    required = {v.names[0]: SAMPLES[v.value_kind] for v in records if v.required}
    assert instantiate(source, required) == []
    folded = {(n if v.case_sensitive else n.upper()): SAMPLES[v.value_kind]
              for v in records if v.required for n in v.names[:1]}
    assert instantiate(source, folded) == []
    # Leaving out any required variable makes some class fail.
    for v in records:
        if v.required:
            without = {n: s for n, s in required.items() if n != v.names[0]}
            assert instantiate(source, without) != [], v.names


EXAMPLES = [
    "A=1\nB=\nC=\"\"\n# comment\nexport D=x\n  E = spaced  # note\nF= # only a comment\n",
    "\ufeffBOM=1\r\nCRLF=2\r\n",
    "DUP=1\nDUP=2\nLOWER_case.dot-dash=v\n",
    "Q='quoted value'\nR=\"a # not a comment\"\nS=\nT=''\n",
]


@pytest.mark.parametrize("text", EXAMPLES)
def test_example_files_read_as_python_dotenv_reads_them(text):
    dotenv = pytest.importorskip("dotenv")
    # python-dotenv keeps a byte-order mark in the first name; we drop it.
    expected = dotenv.dotenv_values(stream=io.StringIO(text.removeprefix("\ufeff")))
    files = {"requirements.txt": "fastapi\n", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
             ".env.example": text}
    env = env_of(analyze_all(files))
    assert sorted(env) == sorted(expected)
    assert {n: v.has_default for n, v in env.items()} == {n: bool(value) for n, value in expected.items()}


# Modules run under a recording environment: the names they look up and the
# ones whose absence stops them are what their libraries (starlette,
# environs, dj-database-url, django-environ, python-decouple) really read.
READER_MODULES = {
    "libraries": (
        "from starlette.config import Config\nimport dj_database_url\nfrom environs import Env\nimport environ\n"
        "from decouple import config as dconfig\n"
        "config = Config()\nDEBUG = config('DEBUG', cast=bool, default=False)\nKEY = config('API_KEY')\n"
        "DB = dj_database_url.config()\nOTHER = dj_database_url.config(env='REPLICA_URL', default='sqlite://')\n"
        "env = Env()\nPORT = env.int('PORT', 8000)\nHOST = env.str('HOST')\n"
        "denv = environ.Env()\nCACHE = denv.cache(default='locmemcache://')\nSECRET = denv('SECRET')\n"
        "TOKEN = dconfig('TOKEN')\nRETRIES = dconfig('RETRIES', default=3, cast=int)\n"
    ),
    "helpers-and-guards": (
        "import os\n\ndef need(key):\n    return os.environ[key]\n\n"
        "def opt(key, fallback='x'):\n    return os.environ.get(key, fallback)\n\n"
        "A = need('NEEDED')\nB = opt('OPTIONAL')\n"
        "if 'SENTRY_DSN' in os.environ:\n    SENTRY = os.environ['SENTRY_DSN']\n"
        "REGION = os.environ.get('AWS_REGION') and os.environ['AWS_REGION']\n"
        "TZ = os.environ['TZ'] if 'TZ' in os.environ else 'UTC'\n"
        "DATA = os.getenv('DATA_DIR', default=os.path.dirname(__file__))\n"
    ),
}
SAMPLE_VALUES = {"DATABASE_URL": "postgres://u:p@localhost/db", "CACHE_URL": "locmemcache://"}


def run_recorded(tmp_path, source):
    """(names looked up, names that had to be set) of `source` run as a module."""
    import json
    import subprocess
    import sys

    for library in ("starlette", "environs", "dj_database_url", "environ", "decouple"):
        pytest.importorskip(library)
    (tmp_path / "probe_settings.py").write_text(source)
    probe = os.path.join(os.path.dirname(__file__), "support", "env_probe.py")
    environment = {"PATH": os.environ.get("PATH", "")}
    needed = set()
    for _ in range(30):
        run = subprocess.run([sys.executable, probe, str(tmp_path), "probe_settings"], env=environment, cwd=tmp_path,
                             capture_output=True, text=True, timeout=60, check=True)
        outcome = json.loads(run.stdout)
        if not outcome["error"]:
            return set(outcome["looked_up"]), needed
        unset = [name for name in outcome["looked_up"] if name not in environment]
        assert unset, outcome["error"]
        needed.add(unset[-1])
        environment[unset[-1]] = SAMPLE_VALUES.get(unset[-1], "1")
    raise AssertionError("the module never ran")


@pytest.mark.parametrize("source", READER_MODULES.values(), ids=READER_MODULES.keys())
def test_reads_are_the_ones_the_libraries_make(tmp_path, source):
    looked_up, needed = run_recorded(tmp_path, source)
    files = {"requirements.txt": "fastapi\n", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
             "app/settings.py": source}
    env = env_of(analyze_all(files))
    assert set(env) == looked_up
    assert {name for name, v in env.items() if v.required} == needed
