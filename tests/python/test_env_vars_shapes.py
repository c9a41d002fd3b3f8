"""Shapes of real applications whose variables a deploy form needs: each
case is a small repository, checked through `scan` and through the request
loop of `analyze` with script patterns covering its sources, which must
agree."""

import pytest

import tessan
from support.request_loop import PARTIAL_SEARCH, assert_matches_scan, drive_tree
from support.trees import write_tree

FASTAPI = {"requirements.txt": "fastapi\n", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n"}
DJANGO_MANAGE = (
    "import os, sys\n\ndef main():\n"
    '    os.environ.setdefault("DJANGO_SETTINGS_MODULE", "{}")\n'
    "if __name__ == '__main__':\n    main()\n"
)
WSGI = "from django.core.wsgi import get_wsgi_application\napplication = get_wsgi_application()\n"
SCRIPTS = {"script_patterns": ["*.py", "*.js", "*.ts", "*.mjs", "*.tsx", "*.jsx"]}


def django(settings_module="site.settings", **files):
    package = settings_module.split(".")[0]
    return {"requirements.txt": "django\n", "manage.py": DJANGO_MANAGE.format(settings_module),
            f"{package}/__init__.py": "", f"{package}/wsgi.py": WSGI, **files}


def variables(root, app_dir="."):
    """Name -> (required, has_default, default_is_computed) of the application
    in `app_dir`, after checking that the request loop finds the same."""
    result = tessan.scan(str(root))
    assert_matches_scan(root, drive_tree(root, hints=SCRIPTS))
    app = next(a for a in result.applications if a.application_dir == app_dir)
    return {v.names[0]: (v.required, v.has_default, v.default_is_computed) for v in app.env_vars}


REQUIRED, OPTIONAL, DEFAULTED, COMPUTED = (True, False, False), (False, False, False), (False, True, False), (
    False, True, True)

PYTHON_SHAPES = {
    # A module-level function whose parameter reaches the read, called with
    # literals here and from a module that imports it.
    "wrapper-helpers": (
        django(**{
            "site/envutil.py": "import os\n\ndef envbool(name, default):\n"
                               "    return os.getenv(name, default) == 'True'\n\n"
                               "def need(key):\n    return os.environ[key]\n\n"
                               "def opt(key, fallback=None):\n    return os.environ.get(key, fallback)\n\n"
                               "def flag(name, default=False):\n    value = os.environ.get(name)\n"
                               "    if value is None:\n        return default\n    return value == '1'\n",
            "site/settings.py": "from .envutil import envbool, flag, need, opt as o\n"
                                "FEATURE = flag('FEATURE_FLAG')\nBETA = flag('BETA', default=None)\n"
                                "DEBUG = envbool('DEBUG', 'False')\nSECRET_KEY = need('SECRET_KEY')\n"
                                "REDIS = o('REDIS_URL')\nCACHE = o('CACHE_DIR', fallback=compute())\n"
                                "unrelated('NOT_A_VARIABLE')\n",
        }),
        {"DEBUG": DEFAULTED, "DJANGO_SETTINGS_MODULE": DEFAULTED, "SECRET_KEY": REQUIRED, "REDIS_URL": OPTIONAL,
         "CACHE_DIR": COMPUTED, "FEATURE_FLAG": DEFAULTED, "BETA": OPTIONAL},
    ),
    # `from .base import *` brings `os`, `env` and the helpers of base.py, also
    # through a second level.
    "split-settings": (
        django("site.settings.prod", **{
            "site/settings/__init__.py": "",
            "site/settings/base.py": "import os\nimport environ\nenv = environ.Env()\n"
                                     "SECRET_KEY = env('SECRET_KEY')\n",
            "site/settings/prod.py": "from .base import *\nALLOWED_HOSTS = os.environ['ALLOWED_HOSTS'].split(',')\n"
                                     "DATABASES = {'default': env.db()}\n",
            "site/settings/staging.py": "from .prod import *\nSENTRY = os.getenv('SENTRY_DSN')\n",
        }),
        {"SECRET_KEY": REQUIRED, "ALLOWED_HOSTS": REQUIRED, "DATABASE_URL": REQUIRED, "SENTRY_DSN": OPTIONAL,
         "DJANGO_SETTINGS_MODULE": DEFAULTED},
    ),
    # Readers named by convention and the starlette and environs sources.
    "conventional-readers": (
        {**FASTAPI,
         "app/conf.py": "from starlette.config import Config\nimport dj_database_url\nfrom environs import Env\n"
                        "config = Config('.env')\nDEBUG = config('DEBUG', cast=bool, default=False)\n"
                        "KEY = config('API_KEY')\nDB = dj_database_url.config()\n"
                        "OTHER = dj_database_url.config(env='REPLICA_URL', default='sqlite://')\n"
                        "env = Env()\nenv.read_env()\nPORT = env.int('PORT', 8000)\nHOST = env.str('HOST')\n"},
        {"DEBUG": DEFAULTED, "API_KEY": REQUIRED, "DATABASE_URL": OPTIONAL, "REPLICA_URL": DEFAULTED,
         "PORT": DEFAULTED, "HOST": REQUIRED},
    ),
    # Tests, migrations, scripts, load tests and setup.py are tooling.
    "tooling": (
        {**FASTAPI, "app/service.py": "import os\nTOKEN = os.environ['SERVICE_TOKEN']\n",
         "conftest.py": "import os\nos.environ['PYTEST_ONLY']\n",
         "app/test_service.py": "import os\nos.environ['TEST_ONLY']\n",
         "app/migrations/0001_initial.py": "import os\nos.environ['MIGRATION_ONLY']\n",
         "scripts/seed.py": "import os\nos.environ['SEED_ONLY']\n",
         "locustfile.py": "import os\nos.getenv('LOAD_TEST_HOST')\n",
         "load_tests/run.py": "import os\nos.getenv('LOAD_ONLY')\n",
         "setup.py": "import os\nos.getenv('BUILD_ONLY')\n"},
        {"SERVICE_TOKEN": REQUIRED},
    ),
    # A read under a test that the variable is set does not fail without it.
    "guarded-reads": (
        {**FASTAPI,
         "app/settings.py": "import os\n"
                            "if 'SENTRY_DSN' in os.environ:\n    SENTRY = os.environ['SENTRY_DSN']\n"
                            "if os.environ.get('S3_BUCKET'):\n    BUCKET = os.environ['S3_BUCKET']\n"
                            "REGION = os.environ.get('AWS_REGION') and os.environ['AWS_REGION']\n"
                            "TZ = os.environ['TZ'] if 'TZ' in os.environ else 'UTC'\n"
                            "if 'OTHER' in os.environ:\n    pass\nLATER = os.environ['OTHER']\n"
                            "if 'MUST' not in os.environ:\n    raise SystemExit\nMUST = os.environ['MUST']\n"},
        {"SENTRY_DSN": OPTIONAL, "S3_BUCKET": OPTIONAL, "AWS_REGION": OPTIONAL, "TZ": OPTIONAL, "OTHER": REQUIRED,
         "MUST": REQUIRED},
    ),
    # A keyword default is a default; a computed one says so.
    "keyword-defaults": (
        {**FASTAPI, "app/paths.py": "import os\nBASE = os.path.dirname(__file__)\n"
                                    "DATA = os.getenv('DATA_DIR', default=BASE)\n"
                                    "MODE = os.environ.get('MODE', default='prod')\n"},
        {"DATA_DIR": COMPUTED, "MODE": DEFAULTED},
    ),
}


@pytest.mark.parametrize("files,expected", PYTHON_SHAPES.values(), ids=PYTHON_SHAPES.keys())
def test_python_shapes(tmp_path, files, expected):
    write_tree(tmp_path, files)
    assert variables(tmp_path) == expected


def test_settings_modules_are_read_before_the_budget_runs_out(tmp_path):
    # More modules than the per-application budget, sorting before the settings.
    files = django(**{"site/settings.py": "import os\nSECRET_KEY = os.environ['SECRET_KEY']\n"
                                          "from .hosts import HOSTS\n",
                      "site/hosts.py": "import os\nHOSTS = os.environ['ALLOWED_HOSTS']\n"})
    files.update({f"site/aaa/m{i:04}.py": "x = 1\n" for i in range(2100)})
    files["site/aaa/m0000.py"] = "import os\nEARLY = os.getenv('EARLY')\n"
    files["site/zzz.py"] = "import os\nLATE = os.getenv('LATE')\n"
    write_tree(tmp_path, files)
    result = tessan.scan(str(tmp_path))
    (app,) = result.applications
    names = {v.names[0] for v in app.env_vars}
    assert {"SECRET_KEY", "ALLOWED_HOSTS", "DJANGO_SETTINGS_MODULE", "EARLY"} <= names
    assert "LATE" not in names
    assert [d.code for d in app.diagnostics if d.code.startswith("TS60")] == ["TS600"]


def test_case_insensitive_settings_names_are_upper_case(tmp_path):
    settings = (
        "from pydantic import SecretStr\nfrom pydantic_settings import BaseSettings, SettingsConfigDict\n"
        "class Settings(BaseSettings):\n"
        "    model_config = SettingsConfigDict(env_prefix='acme_', case_sensitive=False)\n"
        "    secret: SecretStr\n    cors_origins: list[str] = []\n"
    )
    write_tree(tmp_path, {**FASTAPI, "app/config.py": settings, ".env.example": "ACME_CORS_ORIGINS=[]\n"})
    (app,) = tessan.scan(str(tmp_path)).applications
    got = {v.names[0]: (v.case_sensitive, v.secret, v.source) for v in app.env_vars}
    assert got == {"ACME_CORS_ORIGINS": (False, False, "pydantic-settings+env-example"),
                   "ACME_SECRET": (False, True, "pydantic-settings")}


@pytest.mark.parametrize(
    "name,secret",
    [("DJANGO_SECRET_KEY", True), ("GITHUB_TOKEN", True), ("DB_PASSWORD", True), ("SENTRY_DSN", True),
     ("CLIENT_SECRET", True), ("KEYCLOAK_URL", False), ("TOKEN_TTL", False), ("PORT", False)],
)
def test_secret_names(name, secret):
    files = {**FASTAPI, "app/s.py": f"import os\nos.getenv('{name}')\n"}
    encoded = {p: t.encode() for p, t in files.items()}
    result = tessan.analyze([{"path": p, "size": len(d)} for p, d in encoded.items()], encoded)
    (v,) = result.applications[0].env_vars
    assert (v.secret, v.exposure) == (secret, "server")


def test_analyze_says_when_it_searched_only_the_modules_supplied():
    files = {**FASTAPI, "app/a.py": "import os\nos.getenv('A')\n", "app/empty.py": ""}
    encoded = {p: t.encode() for p, t in files.items()}
    inventory = [{"path": p, "size": len(d)} for p, d in encoded.items()]
    supplied = {p: d for p, d in encoded.items() if p != "app/a.py"}
    partial = tessan.analyze(inventory, supplied)
    (app,) = partial.applications
    notes = [(d.code, d.path, d.message) for d in app.diagnostics if d.code == PARTIAL_SEARCH]
    assert notes == [(PARTIAL_SEARCH, ".", "environment variables of `.` were searched only in the modules supplied")]
    assert partial.status == "complete" and app.env_vars == []
    # Everything supplied (an empty module needs no bytes): nothing to say.
    complete = tessan.analyze(inventory, {**supplied, "app/a.py": encoded["app/a.py"]})
    assert PARTIAL_SEARCH not in {d.code for d in complete.diagnostics}


def test_library_without_application_is_not_searched(tmp_path):
    files = {"pyproject.toml": "[project]\nname = 'lib'\nversion = '1'\n"}
    files.update({f"lib/m{i}.py": "import os\nos.getenv('X')\n" for i in range(50)})
    encoded = {p: t.encode() for p, t in files.items()}
    inventory = [{"path": p, "size": len(d)} for p, d in encoded.items()]
    # Nothing is requested for variables, and nothing said about them.
    result = tessan.analyze(inventory, {"pyproject.toml": encoded["pyproject.toml"]},
                            hints={"script_patterns": ["*.py"]})
    assert result.file_requests == [] and result.applications == []
    assert {d.code for d in result.diagnostics} == {"TS102"}


def package(name, **dependencies):
    deps = ", ".join(f'"{k}": "{v}"' for k, v in dependencies.items())
    return f'{{"name": "{name}", "dependencies": {{{deps}}}}}'


NUXT_CONFIG = """export default defineNuxtConfig({
  runtimeConfig: {
    apiSecret: '',
    stripe: { secretKey: '', webhookSecret: process.env.WEBHOOK },
    maxItems: 10,
    public: { apiBase: '/api', 'site-name': '' },
  },
})
"""
NEXT_CONFIG = "module.exports = {\n  env: {\n    basePath: '/docs',\n    API: process.env.API_ORIGIN,\n  },\n}\n"

NODE_SHAPES = {
    # Keys of Nuxt's runtimeConfig are the NUXT_ variables Nuxt reads.
    "nuxt-runtime-config": (
        {"package.json": package("shop", nuxt="^3"), "nuxt.config.ts": NUXT_CONFIG},
        ".",
        {"NUXT_API_SECRET": (False, False, "server", True), "NUXT_STRIPE_SECRET_KEY": (False, False, "server", True),
         "NUXT_STRIPE_WEBHOOK_SECRET": (False, True, "server", True), "WEBHOOK": (False, False, "server", False),
         "NUXT_MAX_ITEMS": (False, True, "server", False), "NUXT_PUBLIC_API_BASE": (False, True, "client", False),
         "NUXT_PUBLIC_SITE_NAME": (False, False, "client", False)},
    ),
    # The keys of next.config's `env` are defined by the build.
    "next-build-env": (
        {"package.json": package("docs", next="^14", react="^18"), "next.config.js": NEXT_CONFIG,
         "pages/index.js": "export default () => process.env.basePath + process.env.API + process.env.REAL_ONE\n"},
        ".",
        {"API_ORIGIN": (False, False, "server", False), "REAL_ONE": (False, False, "server", False)},
    ),
    # A member that loads the workspace root's environment file gets the
    # root example's names (through Vite only those Vite hands the code);
    # the root itself is no application.
    "workspace-root-example": (
        {"package.json": '{"name": "mono", "private": true, "workspaces": ["apps/*"]}',
         ".env.example": "DATABASE_URL=\nVITE_API_URL=http://localhost\n",
         "apps/web/package.json": package("web", vite="^5", react="^18"),
         "apps/web/vite.config.ts": "export default { envDir: '../..' }\n",
         "apps/web/index.html": "",
         "apps/web/src/main.ts": "console.log(import.meta.env.VITE_API_URL)\n",
         "apps/api/package.json": '{"name": "api", "dependencies": {"express": "^4", "dotenv-cli": "^7"}, '
                                  '"scripts": {"start": "dotenv -e ../../.env -- node server.js"}}',
         "apps/api/server.js": "const express = require('express')\nexpress().listen(process.env.PORT)\n",
         "apps/alone/package.json": package("alone", vite="^5", react="^18"),
         "apps/alone/index.html": ""},
        "apps/web",
        {"VITE_API_URL": (False, False, "client", False)},
    ),
    # `@next/env` loading the repository root's files.
    "next-load-env-config": (
        {".env.example": "STRIPE_SECRET_KEY=\nNEXT_PUBLIC_SITE=\n",
         "apps/site/package.json": package("site", next="^14", react="^18"),
         "apps/site/next.config.js": "const path = require('path')\nconst { loadEnvConfig } = require('@next/env')\n"
                                     "loadEnvConfig(path.resolve(__dirname, '../..'))\nmodule.exports = {}\n"},
        "apps/site",
        {"STRIPE_SECRET_KEY": (False, False, "server", True), "NEXT_PUBLIC_SITE": (False, False, "client", False)},
    ),
    # An example file beside the environment file a compose file names.
    "compose-env-file": (
        {"requirements.txt": "fastapi\n", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
         "docker-compose.yml": "services:\n  api:\n    build: .\n    env_file:\n      - ./docker/.env\n",
         "docker/.env.example": "SECRET_KEY=\n"},
        ".",
        {"SECRET_KEY": (False, False, "server", True)},
    ),
    # Values a client bundle holds: prefixed names and import.meta.env in
    # browser code, not in server-only files.
    "exposure": (
        {"package.json": package("app", vite="^5", react="^18"), "index.html": "",
         "src/main.tsx": "import.meta.env.APP_TITLE; process.env.REACT_APP_X; process.env.EXPO_PUBLIC_Y\n",
         "src/server/db.ts": "import.meta.env.DB_PASSWORD\n"},
        ".",
        {"APP_TITLE": (False, False, "client", False), "DB_PASSWORD": (False, False, "server", True),
         "EXPO_PUBLIC_Y": (False, False, "client", False), "REACT_APP_X": (False, False, "client", False)},
    ),
}


@pytest.mark.parametrize("files,app_dir,expected", NODE_SHAPES.values(), ids=NODE_SHAPES.keys())
def test_node_and_deploy_file_shapes(tmp_path, files, app_dir, expected):
    write_tree(tmp_path, files)
    result = tessan.scan(str(tmp_path))
    assert_matches_scan(tmp_path, drive_tree(tmp_path, hints=SCRIPTS))
    app = next(a for a in result.applications if a.application_dir == app_dir)
    got = {v.names[0]: (v.required, v.has_default, v.exposure, v.secret) for v in app.env_vars}
    assert got == expected
    # The root's example file lands only where it is loaded.
    for other in result.applications:
        if other.application_dir in (".", "apps/alone"):
            assert not any(v.origin_path == ".env.example" for v in other.env_vars)


def test_script_loading_the_root_file_gets_its_example(tmp_path):
    write_tree(tmp_path, NODE_SHAPES["workspace-root-example"][0])
    apps = {a.application_dir: a for a in tessan.scan(str(tmp_path)).applications}
    # A server process takes the shared file's server names.
    assert {v.names[0]: v.source for v in apps["apps/api"].env_vars} == {
        "DATABASE_URL": "env-example", "PORT": "process-env"}


def test_hostile_modules_stay_linear():
    guards = "import os\n" + "x = 'A' in os.environ and os.environ['A']\n" * 40_000
    aliases = "".join(f"import os as o{i}\n" for i in range(5_000)) + "def w(n):\n    return os.getenv(n)\nimport os\n"
    files = {**FASTAPI, "app/guards.py": guards, "app/aliases.py": aliases}
    files.update({f"app/star{i}.py": "from .aliases import *\nw('W')\n" for i in range(300)})
    encoded = {p: t.encode() for p, t in files.items()}
    result = tessan.analyze([{"path": p, "size": len(d)} for p, d in encoded.items()], encoded)
    env = {v.names[0]: v for v in result.applications[0].env_vars}
    assert set(env) == {"A", "W"} and not env["A"].required
