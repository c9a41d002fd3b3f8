"""Python projects read the way their own tools read them: which declared
dependencies a plain install brings (and so which frameworks a project
really is), which `setup.py` files are manifests, which installer a
pyproject with only tool settings leaves in charge, and requirement and pin
files as pip, pyenv and asdf read them. Each case runs through `scan` and
through `analyze` driven to completion, which must agree."""

import json

import pytest

import tessan
from support.request_loop import assert_matches_scan, drive_tree
from support.trees import write_tree

# Lets the request loop read the modules the FastAPI search reads on disk.
SCRIPT_HINTS = {"script_patterns": ["*.py"]}

FASTAPI_MAIN = "from fastapi import FastAPI\n\napp = FastAPI()\n"
FLASK_APP = "from flask import Flask\n\napp = Flask(__name__)\n"
BOM = b"\xef\xbb\xbf"


def both(root, tree, **options):
    """Writes `tree`, checks that the request loop ends where `scan` does,
    and returns the scan's JSON document."""
    write_tree(root, tree)
    outcome = drive_tree(root, hints=SCRIPT_HINTS, **options)
    assert_matches_scan(root, outcome, **options)
    return json.loads(tessan.scan(str(root), **options).to_json())


def only_app(doc):
    [app] = doc["applications"]
    return app


def technologies(app):
    return {t["name"]: t for t in app["technologies"]}


def codes(app):
    return [d["code"] for d in app["diagnostics"]]


def declared(app):
    return [(d["name"], d["specifier"], d["raw"]) for d in app["dependencies"][0]["declared"]]


# -- Which dependencies a plain install brings --------------------------------

POETRY = """\
[build-system]
requires = ["poetry-core"]
build-backend = "poetry.core.masonry.api"

[tool.poetry]
name = "svc"

[tool.poetry.{table}]
python = "^3.11"
fastapi = "*"
"""


@pytest.mark.parametrize(
    "table, confidence, install_path_codes",
    [
        # Both `poetry install` and `pip install .` install the main group.
        ("dependencies", "high", []),
        ("group.test.dependencies", "medium", ["TS301", "TS307"]),
    ],
)
def test_poetry_main_group_is_installed(tmp_path, table, confidence, install_path_codes):
    tree = {"pyproject.toml": POETRY.format(table=table), "main.py": FASTAPI_MAIN}
    app = only_app(both(tmp_path, tree))
    assert technologies(app)["fastapi"]["confidence"] == confidence
    assert app["entrypoint"]["as_string"] == "main:app"
    assert [c for c in codes(app) if c in ("TS301", "TS307")] == install_path_codes
    # A Poetry project declares itself in [tool.poetry]: no [project] table is needed.
    assert "TS202" not in codes(app)
    assert app["dependencies"][0]["package_manager"] == "poetry"
    assert_matches_scan(tmp_path, drive_tree(tmp_path))  # without hints too


MANAGE_PY = 'import os\nos.environ.setdefault("DJANGO_SETTINGS_MODULE", "site.settings")\n'
FASTAPI_PROJECT = '[project]\nname = "x"\ndependencies = ["fastapi"]\n\n'


@pytest.mark.parametrize(
    "tree, frameworks",
    [
        # A library whose tests need Flask is not a Flask application.
        ({"requirements.txt": "fastapi\n", "requirements-test.txt": "flask\n"}, ["fastapi"]),
        ({"pyproject.toml": FASTAPI_PROJECT + '[project.optional-dependencies]\ntest = ["flask"]\n'}, ["fastapi"]),
        ({"requirements.txt": "fastapi\n", "requirements/docs.txt": "django\n"}, ["fastapi"]),
        # What a plain install brings still counts.
        ({"requirements.txt": "fastapi\nflask\n"}, ["fastapi", "flask"]),
        ({"pyproject.toml": FASTAPI_PROJECT + '[dependency-groups]\ndev = ["flask"]\n'}, ["fastapi", "flask"]),
        # manage.py makes a Django project whatever its requirement files say.
        (
            {"requirements.txt": "fastapi\n", "requirements-dev.txt": "django\n", "manage.py": MANAGE_PY},
            ["django", "fastapi"],
        ),
    ],
    ids=["test-requirements", "test-extra", "docs-requirements", "requirements", "uv-dev-group", "manage-py"],
)
def test_frameworks_come_from_what_a_plain_install_brings(tmp_path, tree, frameworks):
    app = only_app(both(tmp_path, {**tree, "main.py": FASTAPI_MAIN}))
    assert [name for name, t in technologies(app).items() if t["kind"] == "framework"] == frameworks
    # A declaration that names no framework is no evidence of one either.
    for t in app["technologies"]:
        for evidence in t["evidence"]:
            if evidence["kind"] == "dependency-declared":
                assert evidence["detail"].split()[0].lower() in frameworks, evidence


def test_django_marker_keeps_the_development_declaration_as_evidence(tmp_path):
    tree = {"requirements-dev.txt": "Django>=4\n", "manage.py": MANAGE_PY}
    django = technologies(only_app(both(tmp_path, tree)))["django"]
    assert sorted((e["path"], e["kind"]) for e in django["evidence"]) == [
        ("manage.py", "marker-file"),
        ("requirements-dev.txt", "dependency-declared"),
    ]


# -- Two primary frameworks in a Python application ---------------------------


@pytest.mark.parametrize(
    "names, expected",
    [
        (["django"], "django, fastapi"),
        # The project's own count (django, flask) gives way to the
        # application's: one TS101, naming all three.
        (["django", "flask"], "django, fastapi, flask"),
    ],
)
def test_app_found_without_its_dependency_counts_as_a_second_primary(tmp_path, names, expected):
    # Only the disk scan searches modules for an undeclared FastAPI app ...
    scan_root, both_root = tmp_path / "scan", tmp_path / "both"
    write_tree(scan_root, {"requirements.txt": "".join(f"{n}\n" for n in names), "main.py": FASTAPI_MAIN})
    scanned = only_app(json.loads(tessan.scan(str(scan_root)).to_json()))
    # ... while `[tool.fastapi]` names it to both functions.
    pyproject = f'[project]\nname = "x"\ndependencies = {names!r}\n\n[tool.fastapi]\nentrypoint = "main:app"\n'
    named = only_app(both(both_root, {"pyproject.toml": pyproject, "main.py": FASTAPI_MAIN}))
    for app in (scanned, named):
        assert technologies(app)["fastapi"]["confidence"] == "low"
        assert [d["message"].rsplit(": ", 1)[1] for d in app["diagnostics"] if d["code"] == "TS101"] == [expected]


# -- setup.py inside a package ------------------------------------------------


def test_setup_module_inside_a_package_is_not_a_project(tmp_path):
    tree = {
        "requirements.txt": "fastapi\n",
        "app/__init__.py": "",
        "app/main.py": FASTAPI_MAIN,
        "app/setup.py": "from fastapi import APIRouter\n\nrouter = APIRouter()\n",
        # Without __init__.py beside it, setup.py is a project's script.
        "tools/setup.py": "setup(name='tools')\n",
        "tools/manage.py": MANAGE_PY,
    }
    doc = both(tmp_path, tree)
    assert [a["application_dir"] for a in doc["applications"]] == [".", "tools"]
    assert doc["applications"][0]["entrypoint"]["as_string"] == "app.main:app"


def test_setup_module_is_neither_manifest_nor_evidence(tmp_path):
    tree = {"requirements.txt": "django\n", "__init__.py": "", "setup.py": "LABEL = 'flask'\n"}
    app = only_app(both(tmp_path, tree))
    assert [m["kind"] for m in app["dependencies"][0]["manifests"]] == ["requirements"]
    assert all(e["path"] != "setup.py" for e in app["evidence"])


def test_setup_module_in_every_package_of_a_large_tree():
    files, contents = [], {}
    for i in range(10_000):
        for name in ("__init__.py", "setup.py"):
            path = f"pkg{i}/{name}"
            files.append({"path": path, "size": 20})
            contents[path] = b"setup(install_requires=['flask'])\n"
    result = tessan.analyze(files, contents)
    assert result.status == "complete"
    assert result.applications == []


# -- The installer of a pyproject that declares nothing -----------------------


@pytest.mark.parametrize(
    "pyproject, manager",
    [
        ("[tool.black]\nline-length = 100\n", "pip"),
        ('[build-system]\nrequires = ["setuptools"]\nbuild-backend = "setuptools.build_meta"\n', "pip"),
        ('[project]\nname = "x"\n', "uv"),
        ('[dependency-groups]\ndev = ["pytest"]\n', "uv"),
        ("[tool.uv]\ndev-dependencies = []\n", "uv"),
    ],
    ids=["tool-settings", "build-system", "project", "dependency-groups", "tool-uv"],
)
def test_settings_only_pyproject_leaves_the_requirements_installer(tmp_path, pyproject, manager):
    tree = {"pyproject.toml": pyproject, "requirements.txt": "flask\n", "app.py": FLASK_APP}
    app = only_app(both(tmp_path, tree))
    assert app["dependencies"][0]["package_manager"] == manager
    assert ("TS202" in codes(app)) == ("[project]" not in pyproject)


SETUPTOOLS_DYNAMIC = """[build-system]
requires = ["setuptools>=61"]
build-backend = "setuptools.build_meta"

[project]
name = "blog"
version = "1.0"
dynamic = ["dependencies"]

[tool.setuptools.dynamic]
dependencies = {file = ["requirements.txt"]}
"""
HATCH_DYNAMIC = """[build-system]
requires = ["hatchling", "hatch-requirements-txt"]
build-backend = "hatchling.build"

[project]
name = "blog"
version = "1.0"
dynamic = ["dependencies", "version"]

[tool.hatch.metadata.hooks.requirements_txt]
files = ["requirements.txt"]
"""


@pytest.mark.parametrize(
    "pyproject, lock, manager",
    [
        (SETUPTOOLS_DYNAMIC, False, "pip"),
        (HATCH_DYNAMIC, False, "pip"),
        # uv has locked the project: uv installs it.
        (SETUPTOOLS_DYNAMIC, True, "uv"),
        # Only the version is dynamic: the dependencies are the pyproject's own.
        (SETUPTOOLS_DYNAMIC.replace('dynamic = ["dependencies"]', 'dynamic = ["version"]\ndependencies = ["flask"]'),
         False, "uv"),
    ],
    ids=["setuptools", "hatchling", "uv-lock", "static-dependencies"],
)
def test_dependencies_read_from_requirement_files_leave_pip_in_charge(tmp_path, pyproject, lock, manager):
    tree = {"pyproject.toml": pyproject, "requirements.txt": "flask\n", "app.py": FLASK_APP}
    if lock:
        tree["uv.lock"] = "version = 1\n"
    app = only_app(both(tmp_path, tree))
    assert app["dependencies"][0]["package_manager"] == manager
    assert "flask" in technologies(app)
    assert_matches_scan(tmp_path, drive_tree(tmp_path))  # without hints too


# -- Byte-order marks ---------------------------------------------------------


@pytest.mark.parametrize(
    "requirements, names",
    [
        (BOM + b"flask\nrequests\n", ["flask", "requests"]),
        (BOM + b"-r base.txt\n", ["flask"]),
        (BOM, []),
    ],
)
def test_requirement_file_with_a_byte_order_mark(tmp_path, requirements, names):
    tree = {"requirements.txt": requirements, "base.txt": b"flask\n", "manage.py": MANAGE_PY}
    app = only_app(both(tmp_path, tree))
    assert [name for name, _spec, _raw in declared(app)] == names


@pytest.mark.parametrize(
    "pipfile", [BOM + b"[packages]\nflask = '*'\n", b"[packages\nflask = '*'\n"], ids=["bom", "broken"]
)
def test_pipfile_that_is_not_toml_is_reported(tmp_path, pipfile):
    write_tree(tmp_path, {"Pipfile": pipfile, "manage.py": MANAGE_PY})
    outcome = drive_tree(tmp_path)
    assert_matches_scan(tmp_path, outcome)
    # An analysis that lost a manifest's dependencies is partial.
    assert outcome.result.completeness == "partial"
    app = only_app(json.loads(tessan.scan(str(tmp_path)).to_json()))
    [ts302] = [d for d in app["diagnostics"] if d["code"] == "TS302"]
    assert ts302["path"] == "Pipfile" and ts302["message"].startswith("Pipfile is not valid TOML: ")
    assert declared(app) == []


def test_pyproject_with_a_byte_order_mark_is_still_refused(tmp_path):
    tree = {"pyproject.toml": BOM + b'[project]\nname = "x"\n', "requirements.txt": "flask\n"}
    assert "TS201" in codes(only_app(both(tmp_path, tree)))


PIN_REQUIRES = '[project]\nname = "x"\nrequires-python = ">=3.11"\ndependencies = ["flask"]\n'


@pytest.mark.parametrize(
    "pin_file, content, pins",
    [
        (".python-version", BOM + b"3.9\n", [".python-version 3.9"]),
        (".tool-versions", BOM + b"python 3.9\nnodejs 20\n", [".tool-versions 3.9"]),
        (".python-version", BOM, []),
    ],
)
def test_python_pin_with_a_byte_order_mark(tmp_path, pin_file, content, pins):
    app = only_app(both(tmp_path, {"pyproject.toml": PIN_REQUIRES, pin_file: content}))
    assert [f"{p['source']} {p['value']}" for p in app["python"]["version_pins"]] == pins
    assert codes(app).count("TS700") == len(pins)


@pytest.mark.parametrize("pin_file, content", [(".nvmrc", BOM + b"20\n"), (".node-version", BOM + b"v20.1.0\n")])
def test_node_pin_with_a_byte_order_mark(tmp_path, pin_file, content):
    tree = {"package.json": '{"name": "web", "dependencies": {"next": "14"}}', pin_file: content}
    app = only_app(both(tmp_path, tree))
    assert [p["value"] for p in app["node"]["version_pins"]] == [content[len(BOM) :].decode().strip()]


# -- Requirement lines as pip reads them --------------------------------------


@pytest.mark.parametrize(
    "line, expected",
    [
        (b"zz \\\r\n  >=2\r\n", ("zz", ">=2", "zz    >=2")),
        (b"flask>=2\t# web\n", ("flask", ">=2", "flask>=2")),
        (b"flask>=2  \t # web\n", ("flask", ">=2", "flask>=2")),
        (b"flask==2.0 --hash=sha256:aa --hash=sha256:bb\n", ("flask", "==2.0", "flask==2.0")),
        # pip-compile --generate-hashes output.
        (b"flask==2.0 \\\r\n    --hash=sha256:aa \\\r\n    --hash=sha256:bb\r\n", ("flask", "==2.0", "flask==2.0")),
        (
            b"flask @ https://h/flask.whl --config-settings k=v\n",
            ("flask", "@ https://h/flask.whl", "flask @ https://h/flask.whl"),
        ),
        (b'flask ; python_version >= "3" --global-option x\n', ("flask", "", 'flask ; python_version >= "3"')),
        # `#` right after text is no comment, after any white space it is.
        (b"flask>=2#web\n", ("flask", ">=2#web", "flask>=2#web")),
    ],
)
def test_requirement_line(tmp_path, line, expected):
    app = only_app(both(tmp_path, {"requirements.txt": line, "manage.py": MANAGE_PY}))
    assert declared(app) == [expected]


@pytest.mark.parametrize(
    "content",
    [
        b"flask" + b" \\\r\n" * 100_000 + b">=2\r\n",
        b"flask==2.0" + b" --hash=sha256:" + b" --hash=sha256:".join(b"%064x" % i for i in range(10_000)) + b"\n",
    ],
    ids=["continuations", "hashes"],
)
def test_requirement_line_bounds(tmp_path, content):
    (tmp_path / "requirements.txt").write_bytes(content)
    [app] = tessan.scan(str(tmp_path)).applications
    [dep] = app.dependencies[0].declared
    assert (dep.name, dep.specifier) in {("flask", ">=2"), ("flask", "==2.0")}


def test_python_and_node_pins_of_one_tree_each_take_their_own_tool_line(tmp_path):
    # Each nearer .tool-versions names only the other runtime, so each
    # ecosystem passes it by and takes its line from the root's file.
    tree = {
        ".tool-versions": "python 3.12\nnodejs 20.1.0\n",
        "api/.tool-versions": "nodejs 18\n",
        "api/pyproject.toml": '[project]\nname = "x"\ndependencies = ["flask"]\n',
        "api/app.py": FLASK_APP,
        "web/.tool-versions": "python 3.9\n",
        "web/package.json": '{"name": "web", "dependencies": {"next": "14"}}',
    }
    apps = {app["application_dir"]: app for app in both(tmp_path, tree)["applications"]}
    assert apps["api"]["python"]["version_pins"] == [{"source": ".tool-versions", "value": "3.12"}]
    assert apps["web"]["node"]["version_pins"] == [{"source": ".tool-versions", "value": "20.1.0"}]
