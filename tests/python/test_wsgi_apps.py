"""Flask and Django applications end to end: the entrypoint a WSGI or ASGI
server would import, from the caller's option, from FLASK_APP in
`.flaskenv`, from Django's settings, or found in the conventional modules;
through `scan` and through the request loop without hints."""

import pathlib

import pytest

import tessan
from support.request_loop import assert_matches_scan, drive_tree
from support.trees import write_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "python"

# fixture -> (framework, kind, as_string, import_root, source, is_factory)
EXPECTED = {
    "django_startproject": ("django", "wsgi", "mysite.wsgi:application", ".", "inferred", False),
    "django_src_split_settings": ("django", "wsgi", "mysite.wsgi:application", "src", "inferred", False),
    "flask_requirements": ("flask", "wsgi", "app:app", ".", "inferred", False),
    "flask_factory_package": ("flask", "wsgi", "flaskr:create_app", ".", "inferred", True),
    "flask_flaskenv": ("flask", "wsgi", "microblog:application", ".", "flask-app", False),
}


def entry_of(result):
    (app,) = result.applications
    e = app.entrypoint
    return None if e is None else (e.kind, e.as_string, e.import_root, e.source, e.is_factory)


def codes(result):
    return sorted({d.code for a in result.applications for d in a.diagnostics} | {d.code for d in result.diagnostics})


@pytest.mark.parametrize("name", sorted(EXPECTED))
def test_fixture_entrypoint_through_scan_and_the_loop(name):
    framework, *expected = EXPECTED[name]
    result = tessan.scan(str(FIXTURES / name))
    assert entry_of(result) == tuple(expected)
    (app,) = result.applications
    assert [t.name for t in app.technologies if t.role == "primary"] == [framework]
    assert not [c for c in codes(result) if c.startswith("TS5")]
    outcome = drive_tree(FIXTURES / name)
    assert entry_of(outcome.result) == tuple(expected)
    assert_matches_scan(FIXTURES / name, outcome)
    requested = {r for batch in outcome.batches for r in batch}
    if name == "flask_flaskenv":
        assert (".flaskenv", "application configuration", 30) in requested


FLASK_REQ = {"requirements.txt": "flask\n"}
FLASK_APP = "from flask import Flask\napp = Flask(__name__)\n"


@pytest.mark.parametrize(
    "files, expected",
    [
        ({"app.py": "from flask import Flask\napplication = Flask(__name__)\n"}, ("app:application", False)),
        (
            {"app.py": "import flask\nfrom flask import Flask as F\nweb = F('w')\nserver = flask.Flask(__name__)\n"},
            ("app:web", False),
        ),
        # `app` wins over earlier instances; an imported factory's call is an app.
        ({"app.py": "from flask import Flask\nother = Flask('o')\napp = Flask('a')\n"}, ("app:app", False)),
        ({"wsgi.py": "from svc import create_app\napp = create_app()\n"}, ("wsgi:app", False)),
        # The command line tries wsgi.py before app.py.
        ({"app.py": FLASK_APP, "wsgi.py": FLASK_APP}, ("wsgi:app", False)),
        ({"app.py": "def make_app():\n    return build()\n"}, ("app:make_app", True)),
        ({"app.py": "def create_app():\n    pass\ndef make_app():\n    pass\n"}, ("app:create_app", True)),
        # A package's __init__.py comes before its app.py; src/ is a second root.
        ({"svc/__init__.py": FLASK_APP, "svc/app.py": FLASK_APP}, ("svc:app", False)),
        ({"src/svc/__init__.py": "", "src/svc/wsgi.py": FLASK_APP}, ("svc.wsgi:app", False)),
        # A guarded import binds the class.
        (
            {"app.py": "try:\n    from flask import Flask\nexcept ImportError:\n    Flask = None\napp = Flask(__name__)\n"},
            ("app:app", False),
        ),
    ],
    ids=[
        "application",
        "first-instance",
        "app-over-others",
        "imported-factory-call",
        "wsgi-first",
        "make-app",
        "create-app-first",
        "package-init",
        "src-package",
        "guarded-import",
    ],
)
def test_flask_app_in_a_module(tmp_path, files, expected):
    write_tree(tmp_path, {**FLASK_REQ, **files})
    result = tessan.scan(str(tmp_path))
    (app,) = result.applications
    assert (app.entrypoint.as_string, app.entrypoint.is_factory) == expected
    assert (app.entrypoint.kind, app.entrypoint.source) == ("wsgi", "inferred")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))


def test_flask_runner_up_and_confidence(tmp_path):
    write_tree(tmp_path, {**FLASK_REQ, "app.py": "from flask import Flask\na = Flask('a')\nb = Flask('b')\n"})
    (app,) = tessan.scan(str(tmp_path)).applications
    (tech,) = [t for t in app.technologies if t.name == "flask"]
    assert tech.confidence == "high"
    assert [(e.kind, e.detail) for e in tech.evidence] == [
        ("dependency-declared", "flask in `project`"),
        ("app-instance", "`a` bound at module level"),
        ("runner-up-candidate", "`b` also bound to a Flask instance"),
    ]


def test_flask_without_an_app_says_what_was_looked_for(tmp_path):
    write_tree(tmp_path, {**FLASK_REQ, "app.py": "print('no app')\n", "tests/__init__.py": "", "tests/app.py": FLASK_APP})
    result = tessan.scan(str(tmp_path))
    (app,) = result.applications
    assert app.entrypoint is None
    (d,) = [d for d in app.diagnostics if d.code == "TS506"]
    assert (d.severity, d.path) == ("warning", ".")
    assert d.message.startswith("Flask application found but its entrypoint could not be resolved: no Flask instance")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))


@pytest.mark.parametrize(
    "flaskenv, files, expected, ts508",
    [
        ("FLASK_APP=hello\n", {"hello.py": FLASK_APP}, "hello:app", None),
        ("export FLASK_APP='pkg:make(\"dev\")'\n", {"pkg/__init__.py": "def make(env):\n    pass\n"}, None, "no Flask"),
        ("FLASK_APP=pkg:create_app()\n", {"pkg/__init__.py": "def create_app():\n    pass\n"}, "pkg:create_app", None),
        # A file path: the module is named from its package chain, the import
        # root is the directory above it.
        ("FLASK_APP=src/hello.py\n", {"src/hello.py": FLASK_APP}, "hello:app", None),
        ("FLASK_APP = \"src/pkg/\"  # the package\n", {"src/pkg/__init__.py": FLASK_APP}, "pkg:app", None),
        # Shell syntax or a missing module: reported, and discovery goes on.
        ("FLASK_APP=$(curl evil)\n", {"app.py": FLASK_APP}, None, "not a module name or file path"),
        ("FLASK_APP=../app.py\n", {"app.py": FLASK_APP}, None, "not a module name or file path"),
        ("FLASK_APP=missing\n", {"app.py": FLASK_APP}, None, "module `missing` not found"),
    ],
)
def test_flask_app_setting(tmp_path, flaskenv, files, expected, ts508):
    write_tree(tmp_path, {**FLASK_REQ, ".flaskenv": flaskenv, ".env": "FLASK_APP=never_read\n", **files})
    result = tessan.scan(str(tmp_path))
    (app,) = result.applications
    found = [d.message for d in app.diagnostics if d.code == "TS508"]
    if ts508 is None:
        assert found == []
        assert (app.entrypoint.as_string, app.entrypoint.source) == (expected, "flask-app")
    else:
        assert len(found) == 1 and ts508 in found[0]
        assert app.entrypoint is None or app.entrypoint.source == "inferred"
    assert_matches_scan(tmp_path, drive_tree(tmp_path))


def test_flask_app_setting_import_root(tmp_path):
    write_tree(tmp_path, {**FLASK_REQ, ".flaskenv": "FLASK_APP=src/hello.py\n", "src/hello.py": FLASK_APP})
    (app,) = tessan.scan(str(tmp_path)).applications
    assert app.entrypoint.import_root == "src"


SETTINGS = "WSGI_APPLICATION = 'site1.wsgi.application'\n"
WSGI = "from django.core.wsgi import get_wsgi_application\napplication = get_wsgi_application()\n"
ASGI = "from django.core.asgi import get_asgi_application\napplication = get_asgi_application()\n"
MANAGE = "import os\nos.environ.setdefault('DJANGO_SETTINGS_MODULE', 'site1.settings')\n"


def django_tree(**overrides):
    tree = {
        "requirements.txt": "django\n",
        "manage.py": MANAGE,
        "site1/__init__.py": "",
        "site1/settings.py": SETTINGS,
        "site1/wsgi.py": WSGI,
    }
    tree.update(overrides)
    return {k: v for k, v in tree.items() if v is not None}


@pytest.mark.parametrize(
    "overrides, expected, problem",
    [
        ({}, ("wsgi", "site1.wsgi:application"), None),
        # Without either setting: Django's default, when wsgi.py binds it.
        ({"site1/settings.py": "DEBUG = True\n"}, ("wsgi", "site1.wsgi:application"), None),
        (
            {"site1/settings.py": "ASGI_APPLICATION = 'site1.asgi.application'\n", "site1/asgi.py": ASGI},
            ("asgi", "site1.asgi:application"),
            None,
        ),
        # The settings named by wsgi.py when manage.py is absent.
        (
            {"manage.py": None, "site1/wsgi.py": "import os\nos.environ['DJANGO_SETTINGS_MODULE'] = 'site1.settings'\n" + WSGI},
            ("wsgi", "site1.wsgi:application"),
            None,
        ),
        # A settings module that imports itself is read once.
        ({"site1/settings.py": "from site1.settings import *\n" + SETTINGS}, ("wsgi", "site1.wsgi:application"), None),
        ({"site1/settings.py": "WSGI_APPLICATION = 42\n"}, None, "WSGI_APPLICATION in `site1/settings.py` is not a dotted path text"),
        ({"site1/settings.py": None}, None, "settings module `site1.settings` not found under `.`"),
        # A setting that names nothing falls back to the conventional modules;
        # when they are missing too, the message names every attempt.
        ({"site1/wsgi.py": None, "site1/settings.py": "WSGI_APPLICATION = 'site1.server.app'\n"}, None,
         "tried `site1.server` named by WSGI_APPLICATION (no module or package under `.`); `site1.wsgi` named by "
         "default WSGI_APPLICATION (no module or package under `.`); `site1.asgi` named by default ASGI_APPLICATION "
         "(no module or package under `.`)"),
        ({"site1/wsgi.py": "application = None\n", "site1/settings.py": "WSGI_APPLICATION = 'site1.server.app'\n"},
         ("wsgi", "site1.wsgi:application"), None),
        ({"site1/wsgi.py": "app = 1\n"}, None, "`site1.wsgi` named by WSGI_APPLICATION (`site1/wsgi.py` does not bind `application`)"),
        ({"manage.py": "print('no settings')\n"}, None, "no DJANGO_SETTINGS_MODULE default"),
        ({"manage.py": "os.environ.setdefault('DJANGO_SETTINGS_MODULE', '$(x)')\n"}, None, "is not a module name"),
    ],
    ids=["wsgi-setting", "default", "asgi-setting", "wsgi-names-settings", "self-import", "non-text", "no-settings",
         "no-module", "no-module-conventional-fallback", "not-bound", "no-default", "bad-name"],
)
def test_django_settings(tmp_path, overrides, expected, problem):
    write_tree(tmp_path, django_tree(**overrides))
    result = tessan.scan(str(tmp_path))
    (app,) = result.applications
    messages = [d.message for d in app.diagnostics if d.code == "TS506"]
    if expected is None:
        assert app.entrypoint is None
        assert len(messages) == 1 and problem in messages[0], messages
        assert messages[0].startswith("Django application found but its entrypoint could not be resolved: ")
    else:
        assert messages == []
        assert (app.entrypoint.kind, app.entrypoint.as_string, app.entrypoint.source) == (*expected, "inferred")
    assert_matches_scan(tmp_path, drive_tree(tmp_path))


def test_django_split_settings_prefers_the_named_module(tmp_path):
    write_tree(
        tmp_path,
        django_tree(
            **{
                "manage.py": MANAGE.replace("site1.settings", "site1.settings.prod"),
                "site1/settings.py": None,
                "site1/settings/__init__.py": "",
                "site1/settings/base.py": SETTINGS,
                "site1/settings/prod.py": "from .base import *\nASGI_APPLICATION = 'site1.asgi.application'\n",
                "site1/asgi.py": ASGI,
            }
        ),
    )
    (app,) = tessan.scan(str(tmp_path)).applications
    # WSGI_APPLICATION of base.py is looked for before ASGI_APPLICATION.
    assert (app.entrypoint.kind, app.entrypoint.as_string) == ("wsgi", "site1.wsgi:application")


FLASK_PROJECT = {**FLASK_REQ, "app.py": FLASK_APP + "def helper():\n    pass\n"}


@pytest.mark.parametrize(
    "tree, entrypoint, expected, diagnostic",
    [
        # The option is checked for the framework the project has; no FastAPI appears.
        (FLASK_PROJECT, "app:app", ("flask", "wsgi", "app:app", "hint"), None),
        # A module alone, as the Flask command line accepts it.
        (FLASK_PROJECT, "app", ("flask", "wsgi", "app:app", "hint"), None),
        (FLASK_PROJECT, "app:helper", ("flask", "wsgi", "app:app", "inferred"),
         ("TS507", "entrypoint `app:helper` does not name a Flask application object")),
        (FLASK_PROJECT, "app:nothing", ("flask", "wsgi", "app:app", "inferred"), ("TS504", None)),
        (FLASK_PROJECT, "nowhere:app", ("flask", "wsgi", "app:app", "inferred"), ("TS503", None)),
        (django_tree(**{"site1/asgi.py": ASGI}), "site1.asgi:application",
         ("django", "asgi", "site1.asgi:application", "hint"), None),
        (django_tree(), "site1.settings:WSGI_APPLICATION", ("django", "wsgi", "site1.wsgi:application", "inferred"),
         ("TS507", "entrypoint `site1.settings:WSGI_APPLICATION` does not name a Django application object")),
    ],
    ids=["flask-app", "flask-module", "flask-not-an-app", "flask-unbound", "flask-no-module", "django-asgi", "django-text"],
)
def test_entrypoint_option_is_validated_per_framework(tmp_path, tree, entrypoint, expected, diagnostic):
    write_tree(tmp_path, tree)
    (app,) = tessan.scan(str(tmp_path), entrypoint=entrypoint).applications
    assert [t.name for t in app.technologies if t.role == "primary"] == [expected[0]]
    e = app.entrypoint
    assert (e.kind, e.as_string, e.source) == expected[1:]
    got = [(d.code, d.message) for d in app.diagnostics if d.code.startswith("TS5")]
    if diagnostic is None:
        assert got == []
    else:
        assert [c for c, _m in got] == [diagnostic[0]]
        assert diagnostic[1] in (None, got[0][1])


@pytest.mark.parametrize(
    "tree",
    [
        django_tree(**{"manage.py": "#" * (2 * 1024 * 1024 - 100) + "\n" + MANAGE}),
        {**FLASK_REQ, "app.py": "def create_app():\n    pass\n" * 10000},
        {**FLASK_REQ, ".flaskenv": "FLASK_APP=" + "a." * 50000 + "\n", "app.py": FLASK_APP},
    ],
    ids=["two-mib-manage-py", "factory-10000-times", "long-flask-app"],
)
def test_hostile_inputs_end_in_an_answer(tmp_path, tree):
    write_tree(tmp_path, tree)
    (app,) = tessan.scan(str(tmp_path)).applications
    assert app.entrypoint is not None
