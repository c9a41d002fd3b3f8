"""Environment variables each application reads: the Python and Node
producers, example environment files, the merge into one record per
variable, the bounds, and `scan` against a completed `analyze`."""

import pathlib
import shutil

import pytest

import tessan
from support.golden import document, expected_document
from support.request_loop import assert_matches_scan, drive_tree
from support.trees import write_tree

FASTAPI_REQS = {"requirements.txt": "fastapi\n"}
VITE_PACKAGE = '{"name": "web", "dependencies": {"vite": "5", "react": "18"}}'


def analyze_all(files, **kwargs):
    """`analyze` with every content supplied up front."""
    encoded = {path: text if isinstance(text, bytes) else text.encode() for path, text in files.items()}
    inventory = [{"path": path, "size": len(data)} for path, data in encoded.items()]
    return tessan.analyze(inventory, encoded, **kwargs)


def env_of(result, app_dir="."):
    app = next(a for a in result.applications if a.application_dir == app_dir)
    return {v.names[0]: v for v in app.env_vars}


def facts(v):
    """The facts a deployment form shows, compactly."""
    return (v.required, v.has_default, v.default_is_computed, v.value_kind, v.source, v.origin_symbol)


def python_env(module, path="main.py", extra=None):
    files = {**FASTAPI_REQS, "main.py": "from fastapi import FastAPI\napp = FastAPI()\n"}
    files[path] = module
    files.update(extra or {})
    return env_of(analyze_all(files))


OS_READS = [
    ('import os\nos.environ["A"]', {"A": (True, False, False, "string", "os-environ", "os.environ")}),
    ('import os\nos.environ.get("A")', {"A": (False, False, False, "string", "os-environ", "os.environ.get")}),
    ('import os\nos.getenv("A", "x")', {"A": (False, True, False, "string", "os-environ", "os.getenv")}),
    ('import os\nos.getenv("A", -1)', {"A": (False, True, False, "string", "os-environ", "os.getenv")}),
    ('import os\nos.getenv("A", make())', {"A": (False, True, True, "string", "os-environ", "os.getenv")}),
    # None is what a missing variable gives anyway.
    ('import os\nos.getenv("A", None)', {"A": (False, False, False, "string", "os-environ", "os.getenv")}),
    (
        'import os\nos.environ.setdefault("A", "x")',
        {"A": (False, True, False, "string", "os-environ", "os.environ.setdefault")},
    ),
    # Reads inside any expression count: comparisons, boolean operators, calls.
    (
        'import os\nDEBUG = os.getenv("A") == "1" or int(os.environ["B"])',
        {
            "A": (False, False, False, "string", "os-environ", "os.getenv"),
            "B": (True, False, False, "string", "os-environ", "os.environ"),
        },
    ),
    # Aliases of the module and of its names.
    (
        'import os as o\nfrom os import environ as E, getenv as g\no.environ["A"]; E.get("B"); g("C")',
        {
            "A": (True, False, False, "string", "os-environ", "os.environ"),
            "B": (False, False, False, "string", "os-environ", "os.environ.get"),
            "C": (False, False, False, "string", "os-environ", "os.getenv"),
        },
    ),
    # Names from literals joined with module-level string constants.
    (
        'import os\nP = "APP_"\nos.getenv(P + "A"); os.getenv(f"{P}B"); os.getenv("C" "D")',
        {
            "APP_A": (False, False, False, "string", "os-environ", "os.getenv"),
            "APP_B": (False, False, False, "string", "os-environ", "os.getenv"),
            "CD": (False, False, False, "string", "os-environ", "os.getenv"),
        },
    ),
    # Computed names, writes, deletions and other modules' `environ` are no reads.
    (
        'import os\nos.getenv(name); os.getenv(f"{x}A"); os.environ["W"] = "1"; del os.environ["D"]\n'
        'os.environ["X"] += "y"; other.os.environ["O"]; environ["N"]',
        {},
    ),
    # Without `import os`, `os` is someone else's name.
    ('os.environ["A"]', {}),
]


@pytest.mark.parametrize("module,expected", OS_READS)
def test_os_environ_reads(module, expected):
    assert {name: facts(v) for name, v in python_env(module).items()} == expected


# Which bindings are module constants, as the read names they complete show.
CONSTANT_BINDINGS = [
    # Every form of a constant's binding: annotated, parenthesised, inside
    # `if`/`try`, split by a continuation, after a header's colon or a `;`;
    # a name bound twice at once, to a number or as a keyword is none.
    (
        'import os\n(P) = "P_"\nQ: str = "Q_"\nif os.name:\n    R = "R_"\ntry:\n    S \\\n = "S_"\nexcept E:\n    pass\n'
        'T = U = "no_"\nV = 1\nif os.sep: X = "X_"\nelse: pass; Y = "Y_"\n((Z)): str = "Z_"\nf(W="no_")\n'
        'os.getenv(P + "A"); os.getenv(Q + "B"); os.getenv(f"{R}C"); os.getenv(S + "D")\n'
        'os.getenv(T + "E"); os.getenv(U + "F"); os.getenv(V + "G"); os.getenv(W + "H")\n'
        'os.getenv(X + "I"); os.getenv(Y + "J"); os.getenv(Z + "K")',
        {"P_A", "Q_B", "R_C", "S_D", "X_I", "Y_J", "Z_K"},
    ),
    # Names bound in functions, classes and loops are no constants, also
    # when they are a constant's name elsewhere; those of `if`/`try` are.
    (
        'import os\ndef f():\n    A = "no_"\n    return os.getenv(A + "1")\nclass C:\n    B = "no_"\n'
        'for i in x:\n    D = "no_"\nelse:\n    E = "no_"\nwhile x: G = "no_"\nasync def g(): pass; H = "no_"\n'
        'with x:\n    if y:\n        I = "no_"\nif x:\n    def h():\n        J = "no_"\n    J = "J_"\n'
        'try:\n    pass\nexcept E:\n    K = "K_"\n'
        'os.getenv(B + "2"); os.getenv(D + "3"); os.getenv(E + "4"); os.getenv(G + "5"); os.getenv(H + "6")\n'
        'os.getenv(I + "7"); os.getenv(J + "8"); os.getenv(K + "9")',
        {"J_8", "K_9"},
    ),
]


@pytest.mark.parametrize("module,expected", CONSTANT_BINDINGS)
def test_module_constants_complete_read_names(module, expected):
    assert set(python_env(module)) == expected


def test_read_records_its_origin():
    env = python_env('import os\n\ndef f():\n    return os.environ.get("A", "x")\n', path="svc/conf.py")
    v = env["A"]
    assert (v.origin_path, v.case_sensitive, v.confidence) == ("svc/conf.py", True, "high")
    span = v.origin_span
    assert (span.start_line, span.start_col, span.end_line, span.end_col) == (4, 12, 4, 36)


@pytest.mark.parametrize(
    "module,expected",
    [
        # Lines end at "\n", "\r\n" or a lone "\r"; columns count characters.
        ('import os\r\nx = 1\r\n\r\ny = os.getenv("A")\r\n', (4, 5, 4, 19)),
        ('import os\rx = 1\r\ry = os.getenv("A")\r', (4, 5, 4, 19)),
        ('import os\n\r\nx = 1\r\ny = os.getenv("A")', (4, 5, 4, 19)),
        # Characters, not bytes, before and within the read; a leading
        # byte-order mark is no column.
        ('\ufeffimport os\ns = "\u00e9\u20ac" + os.getenv("A")\n', (2, 12, 2, 26)),
        ('\ufeffv = os.getenv("A")\nimport os\n', (1, 5, 1, 19)),
        # A read past a block of multi-byte characters, on a long line.
        ('import os\n# ' + "\u00e9" * 200 + '\nx = "' + "\u00e9" * 70 + '" + os.getenv("A")', (3, 80, 3, 94)),
    ],
)
def test_read_spans_count_lines_and_characters(module, expected):
    span = python_env(module)["A"].origin_span
    assert (span.start_line, span.start_col, span.end_line, span.end_col) == expected


SETTINGS_HEAD = (
    "from typing import Optional\n"
    "from pydantic import Field, SecretStr, PostgresDsn, AliasChoices\n"
    "from pydantic_settings import BaseSettings, SettingsConfigDict\n"
)

SETTINGS_CASES = [
    # Field kinds, defaults and requiredness; no prefix, case-insensitive, so
    # the names are spelt as environments conventionally spell them.
    (
        "class S(BaseSettings):\n"
        "    db: PostgresDsn\n"
        "    key: SecretStr\n"
        "    port: int = 8000\n"
        "    ratio: float = Field(0.5)\n"
        "    debug: bool = Field(default=False)\n"
        "    hosts: list[str] = Field(default_factory=list)\n"
        "    redis: Optional[str] = None\n"
        "    name: str | None = None\n"
        "    extra: dict = {}\n"
        "    token: str = Field(...)\n"
        "    when: str = compute()\n"
        "    _private: int = 1\n"
        "    model_config = SettingsConfigDict(env_file='.env')\n",
        {
            "DB": (True, False, False, "url"),
            "KEY": (True, False, False, "secret"),
            "PORT": (False, True, False, "integer"),
            "RATIO": (False, True, False, "float"),
            "DEBUG": (False, True, False, "boolean"),
            "HOSTS": (False, True, True, "list"),
            "REDIS": (False, True, False, "string"),
            "NAME": (False, True, False, "string"),
            "EXTRA": (False, True, True, "json"),
            "TOKEN": (True, False, False, "string"),
            "WHEN": (False, True, True, "string"),
        },
    ),
    # env_prefix and case_sensitive from model_config, aliases as they are.
    (
        "class S(BaseSettings):\n"
        "    model_config = SettingsConfigDict(env_prefix='APP_', case_sensitive=True)\n"
        "    url: str\n"
        "    port: int = Field(1, alias='PORT')\n"
        "    token: str = Field(validation_alias=AliasChoices('TOKEN', 'API_TOKEN'))\n",
        {"APP_url": (True, False, False, "string"), "PORT": (False, True, False, "integer"),
         "API_TOKEN": (True, False, False, "string")},
    ),
    # pydantic v1: inner Config and Field(env=...).
    (
        "from pydantic import BaseSettings as V1\n"
        "class S(V1):\n"
        "    a: int\n"
        "    b: str = Field('x', env=['B1', 'B2'])\n"
        "    class Config:\n"
        "        env_prefix = 'V1_'\n",
        {"V1_A": (True, False, False, "integer"), "B1": (False, True, False, "string")},
    ),
    # Inheritance: fields and configuration pass down; a redeclared field wins.
    (
        "class Base(BaseSettings):\n"
        "    model_config = SettingsConfigDict(env_prefix='X_')\n"
        "    a: int = 1\n"
        "class Child(Base):\n"
        "    a: str\n"
        "    b: bool = True\n",
        {"X_A": (True, True, False, "integer"), "X_B": (False, True, False, "boolean")},
    ),
    # Plain models, class variables and annotations without BaseSettings are no settings.
    (
        "from pydantic import BaseModel\nfrom typing import ClassVar\n"
        "class M(BaseModel):\n    a: int\n"
        "class S(BaseSettings):\n    c: ClassVar[int] = 1\n",
        {},
    ),
]


def settings_facts(env):
    return {name: (v.required, v.has_default, v.default_is_computed, v.value_kind) for name, v in env.items()}


@pytest.mark.parametrize("body,expected", SETTINGS_CASES)
def test_settings_class_fields(body, expected):
    env = python_env(SETTINGS_HEAD + body, path="app/config.py")
    assert settings_facts(env) == expected
    assert {v.source for v in env.values()} <= {"pydantic-settings"}


def test_settings_fields_details():
    env = python_env(
        SETTINGS_HEAD + "class S(BaseSettings):\n    token: str = Field(validation_alias=AliasChoices('T', 'API_T'))\n"
        "    a: int\n",
        path="app/config.py",
    )
    assert env["API_T"].names == ["API_T", "T"]
    assert (env["A"].case_sensitive, env["A"].origin_symbol, env["A"].origin_path) == (False, "S.a", "app/config.py")


def test_settings_base_in_another_module_and_cycles():
    base = SETTINGS_HEAD + "class Base(BaseSettings):\n    model_config = SettingsConfigDict(env_prefix='B_')\n"
    child = "from .base import Base\nclass S(Base):\n    a: int\n"
    # A cycle across modules makes no settings class and no variable.
    cycle_a = "from .b import B\nclass A(B):\n    x: int\n"
    cycle_b = "from .a import A\nclass B(A):\n    y: int\n"
    env = python_env(child, path="app/settings.py",
                     extra={"app/base.py": base, "app/a.py": cycle_a, "app/b.py": cycle_b})
    assert list(env) == ["B_A"]
    assert env["B_A"].origin_path == "app/settings.py"


DJANGO_ENVIRON = (
    "import environ\n"
    "env = environ.Env(DEBUG=(bool, False))\n"
    "SECRET_KEY = env('SECRET_KEY')\n"
    "DEBUG = env.bool('DEBUG', default=False)\n"
    "DATABASES = {'default': env.db('DATABASE_URL', default='sqlite:///db')}\n"
    "HOSTS = env.list('HOSTS', default=[])\n"
    "env.read_env('x')\n"
)
DECOUPLE = (
    "from decouple import config, Csv\n"
    "SECRET_KEY = config('SECRET_KEY')\n"
    "DEBUG = config('DEBUG', default=False, cast=bool)\n"
    "HOSTS = config('HOSTS', cast=Csv())\n"
    "PORT = config('PORT', 8000, cast=int)\n"
)


@pytest.mark.parametrize(
    "module,source,expected",
    [
        (
            DJANGO_ENVIRON,
            "django-environ",
            {
                "SECRET_KEY": (True, False, False, "string", "env"),
                "DEBUG": (False, True, False, "boolean", "env.bool"),
                "DATABASE_URL": (False, True, False, "url", "env.db"),
                "HOSTS": (False, True, False, "list", "env.list"),
            },
        ),
        (
            DECOUPLE,
            "python-decouple",
            {
                "SECRET_KEY": (True, False, False, "string", "config"),
                "DEBUG": (False, True, False, "boolean", "config"),
                "HOSTS": (True, False, False, "list", "config"),
                "PORT": (False, True, False, "integer", "config"),
            },
        ),
    ],
)
def test_settings_libraries(module, source, expected):
    env = python_env(module, path="mysite/settings.py")
    assert {n: (v.required, v.has_default, v.default_is_computed, v.value_kind, v.origin_symbol)
            for n, v in env.items()} == expected
    assert {v.source for v in env.values()} == {source}


def test_django_settings_module_default_of_manage_py():
    manage = (
        "import os, sys\n\ndef main():\n"
        '    os.environ.setdefault("DJANGO_SETTINGS_MODULE", "mysite.settings")\n'
        "if __name__ == '__main__':\n    main()\n"
    )
    files = {"requirements.txt": "django\n", "manage.py": manage, "mysite/__init__.py": "",
             "mysite/settings.py": "X = 1\n"}
    v = env_of(analyze_all(files))["DJANGO_SETTINGS_MODULE"]
    assert facts(v) == (False, True, False, "string", "os-environ", "os.environ.setdefault")
    assert v.origin_path == "manage.py"


def test_modules_outside_the_application_are_not_read():
    module = 'import os\nos.environ["{}"]\n'
    extra = {
        "tests/test_a.py": module.format("T1"),
        "app/tests/test_b.py": module.format("T2"),
        "app/test/c.py": module.format("T3"),
        "tools/sub/pyproject.toml": "[project]\nname='sub'\n",
        "tools/sub/x.py": module.format("NESTED"),
        ".venv/lib/site.py": module.format("VENV"),
        "app/own.py": module.format("OWN"),
    }
    assert list(python_env("x = 1\n", extra=extra)) == ["OWN"]


def test_directories_sorting_next_to_a_passed_over_one_are_read():
    # Names with '-', '.', '0' or '_' after "tools" sort around "tools/...",
    # so leaving out the nested project must not take its neighbours along.
    module = 'import os\nos.environ["{}"]\n'
    extra = {
        "tools/pyproject.toml": "[project]\nname='sub'\n",
        "tools/x.py": module.format("NESTED"),
        "tools/deep/y.py": module.format("NESTED_DEEP"),
        "tools-a/x.py": module.format("DASH"),
        "tools.b/x.py": module.format("DOT"),
        "tools0/x.py": module.format("ZERO"),
        "tools_c/x.py": module.format("UNDERSCORE"),
        "app/tests/t.py": module.format("TEST_DIR"),
        "app/tests.py": module.format("TESTS_MODULE"),
        "app/tests0.py": module.format("TESTS_ZERO"),
        "app/sub/s.py": module.format("SUB"),
        "app/sub/api/pyproject.toml": "[project]\nname='api'\n",
        "app/sub/api/a.py": module.format("API"),
        "app/sub/t.py": module.format("SUB_AFTER"),
        "app/z.py": module.format("BACK_UP"),
    }
    assert sorted(python_env("x = 1\n", extra=extra)) == [
        "BACK_UP", "DASH", "DOT", "SUB", "SUB_AFTER", "TESTS_ZERO", "UNDERSCORE", "ZERO",
    ]


# --- example environment files ---------------------------------------------

EXAMPLE = (
    "\ufeff# comment\n"
    "PLAIN=value\n"
    "EMPTY=\n"
    "QUOTED_EMPTY=\"\"\n"
    "export EXPORTED=1\n"
    "  SPACED = x  # note\n"
    "COMMENT_ONLY= # nothing\n"
    "not a line\n"
    "9BAD=1\n"
    "PLAIN=again\r\n"
)


def test_example_file_lines():
    env = python_env("x = 1\n", extra={".env.example": EXAMPLE})
    got = {n: (v.has_default, v.required, v.source, v.confidence, v.value_kind) for n, v in env.items()}
    assert got == {
        "PLAIN": (True, False, "env-example", "medium", "unknown"),
        "EMPTY": (False, False, "env-example", "medium", "unknown"),
        "QUOTED_EMPTY": (False, False, "env-example", "medium", "unknown"),
        "EXPORTED": (True, False, "env-example", "medium", "unknown"),
        "SPACED": (True, False, "env-example", "medium", "unknown"),
        "COMMENT_ONLY": (False, False, "env-example", "medium", "unknown"),
    }
    span = env["SPACED"].origin_span
    assert (env["SPACED"].origin_path, span.start_line, span.start_col, span.end_col) == (".env.example", 6, 3, 9)


def test_example_files_are_requested_as_configuration_and_dot_env_never():
    files = {**FASTAPI_REQS, "main.py": "", ".env.example": "A=1\n", ".env.sample": "B=\n", "env.example": "C=\n",
             ".env.template": "D=\n", ".env": "SECRET=1\n", "sub/.env.example": "E=\n"}
    inventory = [{"path": p, "size": len(t)} for p, t in files.items()]
    result = tessan.analyze(inventory, {"requirements.txt": b"fastapi\n"})
    requested = {(r.path, r.reason) for r in result.file_requests}
    assert requested == {(p, "application configuration")
                         for p in (".env.example", ".env.sample", ".env.template", "env.example")}
    # Even supplied, `.env` gives nothing.
    assert sorted(env_of(analyze_all(files))) == ["A", "B", "C", "D"]


# --- merging ----------------------------------------------------------------


def test_one_record_per_variable_with_evidence_combined():
    modules = {
        "b.py": 'import os\nos.getenv("DB_URL", "sqlite://")\n',
        "a.py": 'import os\nos.environ["DB_URL"]\nos.environ["DB_URL"]\n',
        "app/config.py": SETTINGS_HEAD + "class S(BaseSettings):\n    db_url: PostgresDsn\n    key: SecretStr\n",
        ".env.example": "DB_URL=postgres://\nKEY=\nONLY_EXAMPLE=1\n",
    }
    env = python_env("x = 1\n", extra=modules)
    assert list(env) == ["DB_URL", "KEY", "ONLY_EXAMPLE"]
    db = env["DB_URL"]
    # The exact reader keeps its spelling; the first read in path order is the origin.
    assert db.names == ["DB_URL"]
    assert (db.origin_path, db.origin_symbol, db.source) == ("a.py", "os.environ", "os-environ+env-example")
    # Required by one read, a code default from another, a kind from the settings field.
    assert (db.required, db.has_default, db.case_sensitive, db.value_kind) == (True, True, True, "url")
    key = env["KEY"]
    # A case-insensitive field takes the example file's spelling; the example
    # value is no code default.
    assert (key.names, key.case_sensitive, key.source, key.has_default) == (
        ["KEY"], False, "pydantic-settings+env-example", False)
    assert (env["ONLY_EXAMPLE"].confidence, env["ONLY_EXAMPLE"].has_default) == ("medium", True)


# --- Node -------------------------------------------------------------------

NODE_READS = [
    ("process.env.A", {"A": (False, False, False, "process-env", "process.env")}),
    ("process.env['A']; process.env[`B`]", {"A": (False, False, False, "process-env", "process.env"),
                                             "B": (False, False, False, "process-env", "process.env")}),
    ("const x = process.env.A || 'd'", {"A": (False, True, False, "process-env", "process.env")}),
    ("const x = process.env.A ?? other", {"A": (False, True, True, "process-env", "process.env")}),
    ("f(process?.env?.A ?? 3)", {"A": (False, True, False, "process-env", "process.env")}),
    (
        "const { A, B = 'd', C: c = make(), 'D-E': d, ...rest } = process.env",
        {
            "A": (False, False, False, "process-env", "process.env"),
            "B": (False, True, False, "process-env", "process.env"),
            "C": (False, True, True, "process-env", "process.env"),
            "D-E": (False, False, False, "process-env", "process.env"),
        },
    ),
    # Client-visible prefixes of the frameworks; Vite's built-ins are no variables.
    (
        "import.meta.env.VITE_API; import.meta.env.MODE; process.env.NEXT_PUBLIC_X; import.meta.env.PUBLIC_Y;"
        "process.env.NUXT_PUBLIC_Z; import.meta.env.SECRET",
        {
            "VITE_API": (False, False, False, "client-bundle", "import.meta.env"),
            "NEXT_PUBLIC_X": (False, False, False, "client-bundle", "process.env"),
            "PUBLIC_Y": (False, False, False, "client-bundle", "import.meta.env"),
            "NUXT_PUBLIC_Z": (False, False, False, "client-bundle", "process.env"),
            "SECRET": (False, False, False, "import-meta-env", "import.meta.env"),
        },
    ),
    # Strings, comments, regular expressions and template text are no reads;
    # substitutions are, at any depth.
    (
        "// process.env.C1\n/* process.env.C2 */ const s = 'process.env.S'; const r = /process.env.R/;\n"
        "const t = `process.env.T ${`${process.env.DEEP}`}`",
        {"DEEP": (False, False, False, "process-env", "process.env")},
    ),
    # SvelteKit: static imports are required at build time; the dynamic `env` reads like process.env.
    (
        "import { DB_URL, PUBLIC_SITE as site } from '$env/static/private';\n"
        "import { env as e } from '$env/dynamic/private';\nconst k = e.API_KEY ?? 'dev'; env.NOT_BOUND",
        {
            "DB_URL": (True, False, False, "sveltekit-env", "$env/static/private"),
            "PUBLIC_SITE": (True, False, False, "client-bundle", "$env/static/private"),
            "API_KEY": (False, True, False, "sveltekit-env", "$env/dynamic"),
        },
    ),
    # Writes, deletions, computed keys and other objects' `process` are no reads.
    ("process.env.W = '1'; process.env.W2 ||= 'x'; delete process.env.D; process.env[k]; a.process.env.N", {}),
]


@pytest.mark.parametrize("source,expected", NODE_READS)
def test_node_reads(source, expected):
    files = {"package.json": VITE_PACKAGE, "index.html": "<div id=root></div>", "src/main.ts": source}
    env = env_of(analyze_all(files))
    assert {n: (v.required, v.has_default, v.default_is_computed, v.source, v.origin_symbol)
            for n, v in env.items()} == expected


def test_node_files_outside_the_package_source_are_not_read():
    read = "process.env.{}\n"
    files = {
        "package.json": VITE_PACKAGE,
        "index.html": "",
        "src/App.vue": "<script setup>\nconst a = import.meta.env.VITE_OWN\n</script>\n<p>Don't</p>\n",
        "src/app.test.ts": read.format("TEST_FILE"),
        "src/types.d.ts": read.format("DECLARATION"),
        "__tests__/x.js": read.format("TEST_DIR"),
        "dist/assets/index.js": read.format("BUILT"),
        ".next/server.js": read.format("NEXT_OUT"),
        "src/readme.md": read.format("DOC"),
    }
    assert list(env_of(analyze_all(files))) == ["VITE_OWN"]


# A library of a workspace deploys nothing: its sources are neither read nor
# requested, even when the hints would let the caller upload them, while the
# application beside it is searched (components included) and agrees with
# scan.
def test_only_packages_that_reach_an_application_are_searched(tmp_path):
    write_tree(tmp_path, {
        "apps/web/package.json": VITE_PACKAGE,
        "apps/web/index.html": "",
        "apps/web/src/main.ts": "process.env.WEB_URL\n",
        "apps/web/src/App.vue": "<script setup>\nimport.meta.env.VITE_FROM_VUE\n</script>\n",
        "packages/lib/package.json": '{"name": "lib", "dependencies": {"react": "18"}}',
        "packages/lib/src/index.ts": "process.env.LIB_ONLY\n",
    })
    outcome = drive_tree(tmp_path, hints={"script_patterns": ["*.ts", "*.vue"]})
    requested = {path for batch in outcome.batches for path, _, _ in batch}
    assert {"apps/web/src/main.ts", "apps/web/src/App.vue"} <= requested
    assert not any(path.startswith("packages/lib/src/") for path in requested)
    [app] = outcome.result.applications
    assert [v.names for v in app.env_vars] == [["VITE_FROM_VUE"], ["WEB_URL"]]
    assert_matches_scan(tmp_path, outcome)


# --- bounds and hostile input -------------------------------------------------


def test_search_is_cut_short_after_the_file_budget():
    files = {**FASTAPI_REQS, "main.py": "from fastapi import FastAPI\napp = FastAPI()\n"}
    for i in range(2001):
        files[f"pkg/m{i:04}.py"] = f'import os\nos.getenv("V{i:04}")\n'
    result = analyze_all(files)
    env = env_of(result)
    # main.py is the first of the 2000 files read, in path order.
    assert len(env) == 1999 and "V1998" in env and "V1999" not in env
    app = result.applications[0]
    assert [(d.code, d.severity, d.path) for d in app.diagnostics if d.code == "TS600"] == [("TS600", "info", ".")]


def test_hostile_inputs_give_results_or_silence():
    many = "import os\n" + "os.getenv('A')\n" * 100_000
    files = {
        **FASTAPI_REQS,
        "main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
        "many.py": many,
        ".env.example": "A=" + "x" * (2 * 1024 * 1024 - 10),
    }
    env = env_of(analyze_all(files))
    assert list(env) == ["A"] and env["A"].source == "os-environ+env-example"

    # Deeply nested reads on one line; an inheritance ring; a chain longer
    # than the inheritance bound, of which only the classes near
    # BaseSettings count.
    files["many.py"] = "import os\n" + "os.getenv('N', " * 50_000 + "1" + ")" * 50_000
    files["ring.py"] = "".join(f"class R{i}(R{(i + 1) % 5000}):\n    r{i}: int\n" for i in range(5000))
    files["chain.py"] = (
        "from pydantic_settings import BaseSettings\n"
        + "".join(f"class C{i}(C{i + 1}):\n    f{i}: int\n" for i in range(20_000))
        + "class C20000(BaseSettings):\n    z: int\n"
    )
    env = env_of(analyze_all(files))
    assert env["N"].has_default and env["N"].default_is_computed
    assert not any(name.startswith("R") for name in env)
    assert "Z" in env and "F19999" in env and "F0" not in env

    js = {"package.json": VITE_PACKAGE, "index.html": "",
          "src/open.js": "`" + "x" * 100_000,
          "src/nested.js": "`${" * 10_000 + "process.env.INNER" + "}`" * 10_000,
          "src/braces.js": "{" * 100_000 + "} = process.env"}
    assert list(env_of(analyze_all(js))) == ["INNER"]


# --- scan and analyze agree ---------------------------------------------------

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
FULL_STACK = FIXTURES / "fullstack"


def test_full_stack_repository(tmp_path):
    # The frontend is the create-vite React template with the fixture's files on top.
    root = tmp_path / "repo"
    shutil.copytree(FIXTURES / "node" / "repos" / "vite-react-ts", root / "frontend")
    shutil.copytree(FULL_STACK, root, dirs_exist_ok=True)
    (root / "README.md").unlink()
    # The real `.env` holds secrets: only the example files may count.
    (root / "backend" / ".env").write_text("SECRET_KEY=do-not-read\nLEAKED=1\n")
    result = tessan.scan(str(root))
    form = {
        a.application_dir: [(v.names, v.required, v.value_kind, v.has_default, v.source) for v in a.env_vars]
        for a in result.applications
    }
    assert form == {
        "backend": [
            (["ACCESS_TOKEN_EXPIRE_MINUTES"], False, "integer", True, "pydantic-settings"),
            (["CORS_ORIGINS"], False, "list", True, "pydantic-settings"),
            (["DATABASE_URL"], True, "url", False, "pydantic-settings+env-example"),
            (["ENVIRONMENT"], False, "string", True, "pydantic-settings+env-example"),
            (["PROJECT_NAME"], False, "string", True, "pydantic-settings"),
            (["SECRET_KEY"], True, "secret", False, "pydantic-settings+env-example"),
            (["SENTRY_DSN"], False, "string", True, "pydantic-settings"),
            (["STRIPE_API_KEY"], True, "secret", False, "pydantic-settings+env-example"),
        ],
        "frontend": [(["VITE_API_URL"], False, "string", True, "client-bundle+env-example")],
    }
    got = document(result)
    assert got == expected_document(got, FULL_STACK.parent / "fullstack.json")
    outcome = drive_tree(root, hints={"script_patterns": ["*.py", "*.ts", "*.js", "*.tsx"]})
    assert_matches_scan(root, outcome)


def test_modules_that_cannot_be_read_give_nothing(tmp_path):
    module = 'import os\nos.getenv("UNREAD")\n'
    write_tree(tmp_path, {**FASTAPI_REQS, "main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
                          "big.py": module + "#" * (2 * 1024 * 1024)})
    assert env_of(tessan.scan(str(tmp_path))) == {}
    files = {**FASTAPI_REQS, "main.py": "from fastapi import FastAPI\napp = FastAPI()\n", "gone.py": module}
    encoded = {p: t.encode() for p, t in files.items()}
    inventory = [{"path": p, "size": len(d)} for p, d in encoded.items()]
    assert env_of(tessan.analyze(inventory, {**encoded, "gone.py": None})) == {}
