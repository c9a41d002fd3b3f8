"""The object a server imports, on layouts the conventions do not name:
every module-level application object or factory of the project's own
modules is a candidate, one ranking picks among them, the ones that lose
stay in the evidence, and a factory a server would have to pass arguments
to is never offered. Each layout goes through `scan` and through the
request loop without hints."""

import pytest

import tessan
from support.request_loop import assert_matches_scan, drive_tree
from support.trees import write_tree

FLASK_REQ = {"requirements.txt": "flask\n"}
FASTAPI_REQ = {"requirements.txt": "fastapi\n"}
FACTORY_NEEDS_CONFIG = (
    "from flask import Flask\n\ndef create_app(config_name):\n    app = Flask(__name__)\n"
    "    app.config['NAME'] = config_name\n    return app\n"
)
FACTORY = "from flask import Flask\n\ndef create_app():\n    return Flask(__name__)\n"


def only_app(root):
    result = tessan.scan(str(root))
    (app,) = result.applications
    return app


def target(app):
    e = app.entrypoint
    return None if e is None else (e.as_string, e.import_root, e.kind, e.is_factory, e.source)


def runner_ups(app):
    return [e.detail for e in app.evidence if e.kind == "runner-up-candidate"] + [
        e.detail for t in app.technologies for e in t.evidence if e.kind == "runner-up-candidate"
    ]


def check(tmp_path, files, expected):
    """Scans the tree, compares the entrypoint, and drives the request loop
    to the same findings; returns the application for further checks."""
    write_tree(tmp_path, files)
    app = only_app(tmp_path)
    assert target(app) == expected
    assert "TS103" not in {d.code for d in app.diagnostics}
    assert_matches_scan(tmp_path, drive_tree(tmp_path))
    return app


# -- An instance outranks a factory; a factory that needs arguments is never offered.

@pytest.mark.parametrize("module", ["site", "run", "serve"])
@pytest.mark.parametrize("root", ["", "src/"])
def test_instance_beside_a_factory_that_needs_arguments(tmp_path, module, root):
    files = {
        **FLASK_REQ,
        f"{root}app/__init__.py": FACTORY_NEEDS_CONFIG,
        f"{root}{module}.py": "import os\nfrom app import create_app\napp = create_app(os.getenv('CFG') or 'default')\n",
    }
    app = check(tmp_path, files, (f"{module}:app", root.rstrip("/") or ".", "wsgi", False, "inferred"))
    assert "factory `app:create_app` needs arguments a server does not pass" in runner_ups(app)


def test_factory_that_needs_arguments_alone_is_not_offered(tmp_path):
    write_tree(tmp_path, {**FLASK_REQ, "app/__init__.py": FACTORY_NEEDS_CONFIG})
    app = only_app(tmp_path)
    assert app.entrypoint is None
    assert "TS506" in {d.code for d in app.diagnostics}
    assert "factory `app:create_app` needs arguments a server does not pass" in runner_ups(app)


@pytest.mark.parametrize(
    "files, expected, losers",
    [
        # The module a WSGI server is pointed at, beside the factory it calls.
        (
            {"pkg/__init__.py": "", "pkg/app.py": FACTORY,
             "pkg/wsgi.py": "from pkg.app import create_app\napp = create_app()\n"},
            "pkg.wsgi:app",
            ["`pkg.app:create_app` (factory callable without arguments) ranks below `pkg.wsgi:app` "
             "(instance in a conventional module)"],
        ),
        (
            {"web/__init__.py": "", "web/app.py": FACTORY.replace("create_app", "make_app"),
             "web/wsgi.py": "from web.app import make_app\napplication = make_app()\n"},
            "web.wsgi:application",
            ["`web.app:make_app` (factory callable without arguments) ranks below `web.wsgi:application` "
             "(instance in a conventional module)"],
        ),
        # A second instance elsewhere loses to the conventional module and is listed.
        (
            {"wsgi.py": "from flask import Flask\napp = Flask(__name__)\n",
             "devserver.py": "from flask import Flask\napp = Flask('dev')\n"},
            "wsgi:app",
            ["`devserver:app` (instance) ranks below `wsgi:app` (instance in a conventional module)"],
        ),
        # An instance anywhere beats a factory in a conventional module.
        (
            {"app.py": FACTORY, "server.py": "from app import create_app\napp = create_app()\n"},
            "server:app",
            ["`app:create_app` (factory callable without arguments) ranks below `server:app` (instance)"],
        ),
    ],
    ids=["wsgi-beside-factory", "other-names", "two-instances", "instance-beats-factory"],
)
def test_ranking_of_flask_candidates(tmp_path, files, expected, losers):
    app = check(tmp_path, {**FLASK_REQ, **files}, (expected, ".", "wsgi", False, "inferred"))
    assert runner_ups(app) == losers


def test_flask_command_line_agrees(tmp_path):
    """Flask's own discovery serves the module:attribute found statically,
    and refuses the factory that needs an argument."""
    files = {
        **FLASK_REQ,
        "app/__init__.py": FACTORY_NEEDS_CONFIG,
        "serve.py": "from app import create_app\napp = create_app('default')\n",
    }
    write_tree(tmp_path, files)
    found = only_app(tmp_path).entrypoint.as_string
    probe = (
        "import sys\nfrom flask.cli import ScriptInfo, NoAppException\n"
        "print(type(ScriptInfo(app_import_path=sys.argv[1]).load_app()).__name__)\n"
        "try:\n    ScriptInfo(app_import_path='app').load_app()\n    print('served')\n"
        "except NoAppException:\n    print('refused')\n"
    )
    import subprocess
    import sys

    out = subprocess.run([sys.executable, "-c", probe, found], cwd=tmp_path, capture_output=True, text=True, check=True)
    assert out.stdout.split() == ["Flask", "refused"]


# -- A name bound in every branch is bound at module level.

FASTAPI_BRANCHES = {
    "if-else": "if os.getenv('DEBUG'):\n    app = FastAPI(debug=True)\nelse:\n    app = FastAPI()\n",
    "if-elif-else": "if A:\n    app = FastAPI()\nelif B:\n    app = FastAPI(debug=True)\nelse:\n    app = FastAPI(title='x')\n",
    "try-except": "try:\n    app = FastAPI(**load())\nexcept ImportError:\n    app = FastAPI()\n",
    "try-finally": "try:\n    pass\nfinally:\n    app = FastAPI()\n",
    "match-wildcard": "match MODE:\n    case 'dev':\n        app = FastAPI(debug=True)\n    case _:\n        app = FastAPI()\n",
    "nested": "if A:\n    try:\n        app = FastAPI()\n    except Exception:\n        app = FastAPI()\nelse:\n    app = FastAPI()\n",
}


@pytest.mark.parametrize("name", sorted(FASTAPI_BRANCHES))
def test_bound_in_every_branch(tmp_path, name):
    source = "import os\nfrom fastapi import FastAPI\n" + FASTAPI_BRANCHES[name]
    app = check(tmp_path, {**FASTAPI_REQ, "main.py": source}, ("main:app", ".", "asgi", False, "inferred"))
    codes = {d.code for d in app.diagnostics}
    assert "TS114" not in codes
    assert next(t for t in app.technologies if t.name == "fastapi").confidence == "high"


@pytest.mark.parametrize(
    "body",
    [
        "if os.getenv('DEBUG'):\n    app = FastAPI()\n",
        "try:\n    app = FastAPI()\nexcept ImportError:\n    pass\n",
        "match MODE:\n    case 'dev':\n        app = FastAPI()\n    case 'prod':\n        app = FastAPI()\n",
        "if A:\n    app = FastAPI()\nelse:\n    api = FastAPI()\n",
    ],
    ids=["if-only", "except-without", "match-without-wildcard", "different-names"],
)
def test_bound_in_some_branches_is_a_weaker_candidate(tmp_path, body):
    source = "import os\nfrom fastapi import FastAPI\n" + body
    write_tree(tmp_path, {**FASTAPI_REQ, "main.py": source})
    app = only_app(tmp_path)
    assert target(app) == ("main:app", ".", "asgi", False, "inferred")
    codes = {d.code for d in app.diagnostics}
    assert "TS114" in codes and "TS103" not in codes
    assert next(t for t in app.technologies if t.name == "fastapi").confidence == "medium"
    assert_matches_scan(tmp_path, drive_tree(tmp_path))


def test_an_unconditional_instance_outranks_a_conditional_one(tmp_path):
    files = {
        **FASTAPI_REQ,
        "main.py": "from fastapi import FastAPI\nif DEBUG:\n    app = FastAPI()\n",
        "service.py": "from fastapi import FastAPI\napp = FastAPI()\n",
    }
    app = check(tmp_path, files, ("service:app", ".", "asgi", False, "inferred"))
    assert runner_ups(app) == ["`main:app` (bound only in some branches) ranks below `service:app` (instance)"]


# -- A flat service: every top-level module is searched.

@pytest.mark.parametrize("name", ["collector", "service", "worker_api"])
def test_flat_service_with_an_unconventional_name(tmp_path, name):
    files = {**FASTAPI_REQ, f"{name}.py": "from fastapi import FastAPI\napp = FastAPI()\n", "helpers.py": "X = 1\n"}
    check(tmp_path, files, (f"{name}:app", ".", "asgi", False, "inferred"))


def test_several_flat_modules_are_ranked_and_listed(tmp_path):
    files = {
        **FASTAPI_REQ,
        "collector.py": "from fastapi import FastAPI\napp = FastAPI()\n",
        "admin.py": "from fastapi import FastAPI\napp = FastAPI()\n",
        "main.py": "from fastapi import FastAPI\napi = FastAPI()\n",
        "test_collector.py": "from fastapi import FastAPI\napp = FastAPI()\n",
        "conftest.py": "from fastapi import FastAPI\napp = FastAPI()\n",
    }
    app = check(tmp_path, files, ("main:api", ".", "asgi", False, "inferred"))
    # Test modules and conftest.py are never candidates.
    assert runner_ups(app) == [
        "`admin:app` (instance) ranks below `main:api` (instance in a conventional module)",
        "`collector:app` (instance) ranks below `main:api` (instance in a conventional module)",
    ]


def test_many_top_level_modules_are_searched_within_a_budget(tmp_path):
    files = {**FASTAPI_REQ}
    for i in range(300):
        files[f"m{i:04}.py"] = "from fastapi import FastAPI\napp = FastAPI()\n"
    write_tree(tmp_path, files)
    app = only_app(tmp_path)
    assert app.entrypoint.as_string == "m0000:app"
    assert "TS603" in {d.code for d in app.diagnostics}


# -- Frameworks together.

def test_fastapi_mounting_django_is_the_entrypoint(tmp_path):
    files = {
        "requirements.txt": "fastapi\ndjango\n",
        "main.py": (
            "import os\nfrom django.core.wsgi import get_wsgi_application\nfrom fastapi import FastAPI\n"
            "from fastapi.middleware.wsgi import WSGIMiddleware\n"
            "os.environ.setdefault('DJANGO_SETTINGS_MODULE', 'proj.settings')\n"
            "app = FastAPI()\napp.mount('/', WSGIMiddleware(get_wsgi_application()))\n"
        ),
        "proj/__init__.py": "",
        "proj/settings.py": "SECRET_KEY = 'x'\n",
    }
    app = check(tmp_path, files, ("main:app", ".", "asgi", False, "inferred"))
    roles = {t.name: t.role for t in app.technologies}
    assert roles["fastapi"] == "primary" and roles["django"] == "supporting"
    codes = {d.code for d in app.diagnostics}
    assert not codes & {"TS101", "TS506"}


def test_fastapi_beside_django_without_mounting_stays_two_primaries(tmp_path):
    files = {
        "requirements.txt": "fastapi\ndjango\n",
        "main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
        "manage.py": "import os\nos.environ.setdefault('DJANGO_SETTINGS_MODULE', 'proj.settings')\n",
        "proj/__init__.py": "",
        "proj/settings.py": "WSGI_APPLICATION = 'proj.wsgi.application'\n",
        "proj/wsgi.py": "from django.core.wsgi import get_wsgi_application\napplication = get_wsgi_application()\n",
    }
    write_tree(tmp_path, files)
    app = only_app(tmp_path)
    assert "TS101" in {d.code for d in app.diagnostics}
    assert {t.name for t in app.technologies if t.role == "primary"} == {"django", "fastapi"}


# -- Django wherever manage.py and the settings are.

import os  # noqa: E402
import pathlib  # noqa: E402
import subprocess  # noqa: E402
import sys  # noqa: E402

DJANGO_PYPROJECT = '[project]\nname = "site"\nversion = "1"\ndependencies = ["django>=5"]\n'


def startproject(name, directory):
    """A project exactly as `django-admin startproject` writes it."""
    directory.mkdir(parents=True, exist_ok=True)
    subprocess.run([sys.executable, "-m", "django", "startproject", name, str(directory)], check=True)


def edit(path, old, new):
    text = path.read_text()
    assert old in text, (path, old)
    path.write_text(text.replace(old, new))


def django_serves(root, settings, entrypoint):
    """Django itself, run from the import root, reads the settings and
    imports the application object the entrypoint names."""
    module, attribute = entrypoint.split(":")
    probe = (
        "import importlib, sys\nfrom django.conf import settings\n"
        "settings.INSTALLED_APPS\n"
        "app = getattr(importlib.import_module(sys.argv[1]), sys.argv[2])\n"
        "print(type(app).__name__)\n"
    )
    env = {**os.environ, "DJANGO_SETTINGS_MODULE": settings, "PYTHONPATH": str(root)}
    out = subprocess.run([sys.executable, "-c", probe, module, attribute], cwd=root, env=env, capture_output=True,
                         text=True, check=True)
    return out.stdout.strip()


def test_django_one_directory_down(tmp_path):
    (tmp_path / "pyproject.toml").write_text(DJANGO_PYPROJECT)
    startproject("proj", tmp_path / "proj")
    app = only_app(tmp_path)
    assert target(app) == ("proj.wsgi:application", "proj", "wsgi", False, "inferred")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))
    assert django_serves(tmp_path / "proj", "proj.settings", "proj.wsgi:application") == "WSGIHandler"


def test_django_settings_resolving_from_a_src_root(tmp_path):
    (tmp_path / "pyproject.toml").write_text(DJANGO_PYPROJECT)
    base = tmp_path / "src" / "pkg"
    startproject("app", base)
    (base / "__init__.py").write_text("")
    (base / "app" / "wsgi.py").unlink()
    edit(base / "manage.py", "'app.settings'", "'pkg.app.settings'")
    edit(base / "app" / "asgi.py", "'app.settings'", "'pkg.app.settings'")
    edit(base / "app" / "settings.py", "ROOT_URLCONF = 'app.urls'", "ROOT_URLCONF = 'pkg.app.urls'")
    edit(base / "app" / "settings.py", "WSGI_APPLICATION = 'app.wsgi.application'",
         "ASGI_APPLICATION = 'pkg.app.asgi.application'")
    app = only_app(tmp_path)
    assert target(app) == ("pkg.app.asgi:application", "src", "asgi", False, "inferred")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))
    assert django_serves(tmp_path / "src", "pkg.app.settings", "pkg.app.asgi:application") == "ASGIHandler"


@pytest.mark.parametrize("setting", [None, "WSGI_APPLICATION = 'shop.wsgi.application'"])
def test_django_asgi_as_a_package(tmp_path, setting):
    (tmp_path / "requirements.txt").write_text("django\n")
    startproject("shop", tmp_path)
    pkg = tmp_path / "shop"
    (pkg / "wsgi.py").unlink()
    (pkg / "asgi").mkdir()
    (pkg / "asgi.py").rename(pkg / "asgi" / "__init__.py")
    edit(pkg / "settings.py", "WSGI_APPLICATION = 'shop.wsgi.application'", setting or "")
    app = only_app(tmp_path)
    assert target(app) == ("shop.asgi:application", ".", "asgi", False, "inferred")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))
    assert django_serves(tmp_path, "shop.settings", "shop.asgi:application") == "ASGIHandler"


def test_django_nothing_found_names_what_was_tried(tmp_path):
    (tmp_path / "requirements.txt").write_text("django\n")
    startproject("shop", tmp_path)
    (tmp_path / "shop" / "wsgi.py").unlink()
    (tmp_path / "shop" / "asgi.py").unlink()
    app = only_app(tmp_path)
    assert app.entrypoint is None
    (message,) = [d.message for d in app.diagnostics if d.code == "TS506"]
    assert message.endswith(
        "tried `shop.wsgi` named by WSGI_APPLICATION (no module or package under `.`); `shop.asgi` named by "
        "default ASGI_APPLICATION (no module or package under `.`)"
    )


@pytest.mark.parametrize(
    "settings_module",
    ["../outside.settings", "/etc/passwd", "proj..settings", "proj.settings.", ""],
)
def test_django_settings_outside_the_root_are_refused(tmp_path, settings_module):
    (tmp_path / "requirements.txt").write_text("django\n")
    startproject("proj", tmp_path)
    edit(tmp_path / "manage.py", "'proj.settings'", repr(settings_module))
    app = only_app(tmp_path)
    assert app.entrypoint is None or app.entrypoint.as_string == "proj.wsgi:application"
    assert_matches_scan(tmp_path, drive_tree(tmp_path))


def test_django_manage_py_too_deep_is_not_searched(tmp_path):
    (tmp_path / "requirements.txt").write_text("django\n")
    deep = pathlib.Path(*[f"d{i}" for i in range(40)])
    startproject("proj", tmp_path / deep)
    app = only_app(tmp_path)
    assert app.entrypoint is None
    assert "TS506" in {d.code for d in app.diagnostics}


def test_django_settings_importing_each_other_in_a_cycle(tmp_path):
    (tmp_path / "requirements.txt").write_text("django\n")
    startproject("proj", tmp_path)
    settings = tmp_path / "proj" / "settings.py"
    settings.write_text("from proj.base import *\n" + settings.read_text())
    (tmp_path / "proj" / "base.py").write_text("from proj.settings import *\n")
    assert target(only_app(tmp_path)) == ("proj.wsgi:application", ".", "wsgi", False, "inferred")


FASTAPI_FACTORY = "from fastapi import FastAPI\n\ndef create_app() -> FastAPI:\n    return FastAPI()\n"


@pytest.mark.parametrize(
    "files, expected",
    [
        # The instance a module builds with a factory of another module outranks the factory.
        ({"pkg/__init__.py": "", "pkg/app.py": FASTAPI_FACTORY,
          "pkg/asgi.py": "from pkg.app import create_app\napp = create_app()\n"}, "pkg.asgi:app"),
        ({"pkg/__init__.py": "", "pkg/factory.py": FASTAPI_FACTORY.replace("create_app", "build"),
          "pkg/main.py": "from .factory import build\napi = build()\n"}, "pkg.main:api"),
        ({"service/__init__.py": "", "service/factory.py": FASTAPI_FACTORY,
          "run.py": "from service.factory import create_app\napplication = create_app()\n"}, "run:application"),
        # A call of something that is no factory builds nothing.
        ({"pkg/__init__.py": "", "pkg/app.py": FASTAPI_FACTORY,
          "run.py": "from pkg.app import helper\napp = helper()\n"}, "pkg.app:create_app"),
    ],
    ids=["asgi-module", "relative-import", "top-level-runner", "not-a-factory"],
)
def test_fastapi_instance_built_by_an_imported_factory(tmp_path, files, expected):
    write_tree(tmp_path, {**FASTAPI_REQ, **files})
    app = only_app(tmp_path)
    assert app.entrypoint.as_string == expected
    assert app.entrypoint.is_factory == expected.endswith("create_app")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))


@pytest.mark.parametrize("defaults, offered", [(False, False), (True, True)])
def test_factory_with_ten_thousand_parameters(tmp_path, defaults, offered):
    params = ", ".join(f"p{i}" + ("=None" if defaults else "") for i in range(10000))
    source = f"from fastapi import FastAPI\n\ndef create_app({params}) -> FastAPI:\n    return FastAPI()\n"
    write_tree(tmp_path, {**FASTAPI_REQ, "main.py": source})
    app = only_app(tmp_path)
    assert (app.entrypoint is not None) == offered
    assert ("TS113" in {d.code for d in app.diagnostics}) == (not offered)


def test_flask_instance_built_by_a_factory_of_any_name(tmp_path):
    files = {
        **FLASK_REQ,
        "blog/__init__.py": "",
        "blog/factory.py": "from flask import Flask\n\ndef build(config=None):\n    return Flask(__name__)\n",
        "serve.py": "from blog.factory import build\napp = build()\n",
    }
    check(tmp_path, files, ("serve:app", ".", "wsgi", False, "inferred"))


@pytest.mark.parametrize(
    "body, expected",
    [
        ("if a:\n" + "".join(f"    app{i} = FastAPI()\n" for i in range(20000))
         + "else:\n" + "".join(f"    app{i} = FastAPI()\n" for i in range(20000)), "main:app0"),
        ("if a0:\n    app = FastAPI()\n" + "".join(f"elif a{i}:\n    app = FastAPI()\n" for i in range(1, 20000))
         + "else:\n    app = FastAPI()\n", "main:app"),
    ],
    ids=["many-names-in-two-branches", "long-elif-chain"],
)
def test_large_branches_are_read_in_bounded_time(tmp_path, body, expected):
    write_tree(tmp_path, {**FASTAPI_REQ, "main.py": "from fastapi import FastAPI\n" + body})
    app = only_app(tmp_path)
    assert app.entrypoint.as_string == expected
    assert "TS114" not in {d.code for d in app.diagnostics}


def test_django_without_manage_py_names_its_settings_in_a_deeper_wsgi_module(tmp_path):
    (tmp_path / "pyproject.toml").write_text(DJANGO_PYPROJECT)
    startproject("proj", tmp_path / "backend")
    (tmp_path / "backend" / "manage.py").unlink()
    app = only_app(tmp_path)
    assert target(app) == ("proj.wsgi:application", "backend", "wsgi", False, "inferred")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))
