"""Deploy files (Dockerfiles, Procfiles, compose files, platform
configurations): the record each gives, the application it is tied to, and
what it changes in variables and runtime pins, through `scan` and through a
completed `analyze`."""
import json
import pathlib
import shutil

import pytest

import tessan
from support import request_loop
from support.golden import check_common_orders, document, expected_document

FASTAPI_PROJECT = {
    "pyproject.toml": '[project]\nname = "api"\nrequires-python = ">=3.11"\ndependencies = ["fastapi", "uvicorn"]\n',
    "main.py": "import os\nfrom fastapi import FastAPI\napp = FastAPI()\nDB = os.environ['DATABASE_URL']\n",
}


def write(root, files):
    for path, text in files.items():
        target = pathlib.Path(root) / path
        target.parent.mkdir(parents=True, exist_ok=True)
        if isinstance(text, bytes):
            target.write_bytes(text)
        else:
            target.write_text(text)


def scan_doc(root):
    return json.loads(tessan.scan(str(root)).to_json())


def deploy_file(doc, path):
    (found,) = [f for f in doc["deploy_files"] if f["path"] == path]
    return found


def process(name, command, argv=None, cwd=".", application_dir="."):
    return {"name": name, "command": command, "argv": argv, "cwd": cwd, "application_dir": application_dir}


def assert_loop_matches_scan(root):
    outcome = request_loop.drive_tree(root)
    request_loop.assert_matches_scan(root, outcome)
    return outcome


# One row per format: the files beside the FastAPI project, the deploy file's
# path, and its record.
FORMATS = [
    (
        "dockerfile",
        {
            "Dockerfile": "# syntax=docker/dockerfile:1\nARG PYTHON=3.12\nFROM python:${PYTHON}-slim AS runtime\n"
            "WORKDIR /app\nCOPY . .\nARG SENTRY_DSN\nENV APP_ENV=production \\\n    PORT=8000\n"
            "EXPOSE ${PORT} 9000/udp 99999 abc\n"
            'CMD ["uvicorn", "main:app", "--host", "0.0.0.0"]\n'
        },
        "Dockerfile",
        {
            "kind": "dockerfile",
            "role": "deploy",
            "application_dir": ".",
            "processes": [
                process("runtime", "uvicorn main:app --host 0.0.0.0", ["uvicorn", "main:app", "--host", "0.0.0.0"])
            ],
            "ports": [8000, 9000],
            "env_names": ["APP_ENV", "PORT", "PYTHON", "SENTRY_DSN"],
        },
    ),
    (
        "procfile",
        {"Procfile": "# processes\nrelease: alembic upgrade head\nweb: uvicorn main:app --port $PORT\nnot a line\n"},
        "Procfile",
        {
            "kind": "procfile",
            "role": "deploy",
            "application_dir": ".",
            "processes": [
                process("release", "alembic upgrade head", ["alembic", "upgrade", "head"]),
                process("web", "uvicorn main:app --port $PORT"),
            ],
            "ports": [],
            "env_names": ["PORT"],
        },
    ),
    (
        "fly",
        {
            "fly.toml": 'app = "api"\n[http_service]\ninternal_port = 8080\n[env]\nLOG_LEVEL = "info"\n'
            '[processes]\napp = "uvicorn main:app --port 8080"\n[deploy]\nrelease_command = "alembic upgrade head"\n'
        },
        "fly.toml",
        {
            "kind": "fly",
            "role": "deploy",
            "application_dir": ".",
            "processes": [
                process("app", "uvicorn main:app --port 8080", ["uvicorn", "main:app", "--port", "8080"]),
                process("release", "alembic upgrade head", ["alembic", "upgrade", "head"]),
            ],
            "ports": [8080],
            "env_names": ["LOG_LEVEL"],
        },
    ),
    (
        "render",
        {
            "render.yaml": "services:\n  - type: web\n    name: api\n    runtime: python\n    rootDir: .\n"
            "    buildCommand: pip install .\n    startCommand: uvicorn main:app --port $PORT\n"
            "    envVars:\n      - key: DATABASE_URL\n        fromDatabase: {name: db, property: connectionString}\n"
            "      - key: PYTHON_VERSION\n        value: 3.12.4\n"
        },
        "render.yaml",
        {
            "kind": "render",
            "role": "deploy",
            "application_dir": ".",
            "processes": [
                process("api", "uvicorn main:app --port $PORT"),
                process("api:build", "pip install .", ["pip", "install", "."]),
            ],
            "ports": [],
            "env_names": ["DATABASE_URL", "PYTHON_VERSION"],
        },
    ),
    (
        "railway",
        {
            "railway.json": '{"build": {"builder": "NIXPACKS", "buildCommand": "pip install ."},'
            ' "deploy": {"startCommand": "uvicorn main:app", "preDeployCommand": ["alembic upgrade head"]}}'
        },
        "railway.json",
        {
            "kind": "railway",
            "role": "deploy",
            "application_dir": ".",
            "processes": [
                process("build", "pip install .", ["pip", "install", "."]),
                process("web", "uvicorn main:app", ["uvicorn", "main:app"]),
                process("release", "alembic upgrade head", ["alembic", "upgrade", "head"]),
            ],
            "ports": [],
            "env_names": [],
        },
    ),
    (
        "app-engine",
        {
            "app.yaml": "runtime: python312\nentrypoint: gunicorn -b :$PORT -k uvicorn.workers.UvicornWorker main:app\n"
            "env_variables:\n  BUCKET: assets\n"
        },
        "app.yaml",
        {
            "kind": "app-engine",
            "role": "deploy",
            "application_dir": ".",
            "processes": [process("web", "gunicorn -b :$PORT -k uvicorn.workers.UvicornWorker main:app")],
            "ports": [],
            "env_names": ["BUCKET", "PORT"],
        },
    ),
    (
        "heroku",
        {
            "app.json": '{"name": "api", "scripts": {"postdeploy": "python seed.py"},'
            ' "env": {"SECRET_KEY": {"generator": "secret"}, "WEB_CONCURRENCY": {"value": "2"}},'
            ' "formation": {"web": {"quantity": 1}}}'
        },
        "app.json",
        {
            "kind": "heroku",
            "role": "deploy",
            "application_dir": ".",
            "processes": [process("postdeploy", "python seed.py", ["python", "seed.py"])],
            "ports": [],
            "env_names": ["SECRET_KEY", "WEB_CONCURRENCY"],
        },
    ),
    (
        "vercel",
        {"vercel.json": '{"buildCommand": "pip install .", "installCommand": "pip install uv", "env": {"MODE": "x"}}'},
        "vercel.json",
        {
            "kind": "vercel",
            "role": "deploy",
            "application_dir": ".",
            "processes": [
                process("install", "pip install uv", ["pip", "install", "uv"]),
                process("build", "pip install .", ["pip", "install", "."]),
            ],
            "ports": [],
            "env_names": ["MODE"],
        },
    ),
    (
        "netlify",
        {"netlify.toml": '[build]\n  base = "."\n  command = "make docs"\n  publish = "site"\n[build.environment]\n  NODE_VERSION = "20"\n'},
        "netlify.toml",
        {
            "kind": "netlify",
            "role": "deploy",
            "application_dir": ".",
            "processes": [process("build", "make docs", ["make", "docs"]), process("publish", "site", ["site"])],
            "ports": [],
            "env_names": ["NODE_VERSION"],
        },
    ),
    (
        "uwsgi",
        {"uwsgi.ini": "[uwsgi]\nmodule = main:app\nhttp-socket = 0.0.0.0:8001\nenv = MODE=prod\n[other]\nhttp = :1\n"},
        "uwsgi.ini",
        {"kind": "uwsgi", "role": "deploy", "application_dir": ".", "processes": [], "ports": [8001], "env_names": ["MODE"]},
    ),
    (
        "gunicorn",
        {"gunicorn.conf.py": "import os\nbind = '0.0.0.0:8002'\nworkers = int(os.getenv('W', '2'))\nwsgi_app = 'main:app'\n"},
        "gunicorn.conf.py",
        {"kind": "gunicorn", "role": "deploy", "application_dir": ".", "processes": [], "ports": [8002], "env_names": []},
    ),
]


@pytest.mark.parametrize("kind, files, path, record", FORMATS, ids=[row[0] for row in FORMATS])
def test_each_format_gives_its_record_through_scan_and_analyze(tmp_path, kind, files, path, record):
    write(tmp_path, {**FASTAPI_PROJECT, **files})
    doc = scan_doc(tmp_path)
    assert deploy_file(doc, path) == {"path": path, **record}
    outcome = assert_loop_matches_scan(tmp_path)
    requested = {path: reason for batch in outcome.batches for path, reason, _ in batch}
    assert requested[path] == "application configuration"


def test_compose_ties_each_built_service_to_its_application(tmp_path):
    write(
        tmp_path,
        {
            "backend/pyproject.toml": FASTAPI_PROJECT["pyproject.toml"],
            "backend/app/__init__.py": "",
            "backend/app/main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
            "backend/Dockerfile": "FROM python:3.12-slim\nWORKDIR /srv\nCOPY . .\n"
            'CMD ["uvicorn", "app.main:app", "--host", "0.0.0.0", "--port", "8000"]\n',
            "frontend/package.json": '{"name": "web", "dependencies": {"vite": "5", "react": "18"},'
            ' "scripts": {"build": "vite build"}}',
            "frontend/index.html": "<div id=root></div>",
            "frontend/docker/web.Dockerfile": "FROM node:20-alpine AS build\nWORKDIR /w\nCOPY . .\nRUN npm ci\n"
            "FROM nginx:alpine\nCOPY --from=build /w/dist /usr/share/nginx/html\nEXPOSE 80\n",
            "frontend/.env.example": "VITE_API_URL=http://localhost:8000\n",
            "docker-compose.yml": "x-env: &env\n  LOG_LEVEL: info\nservices:\n"
            "  backend:\n    build: ./backend\n    ports: ['8000:8000']\n    environment:\n      <<: *env\n"
            "      DATABASE_URL: ${DATABASE_URL:?set it}\n      SECRET_KEY:\n    depends_on: [db]\n"
            "  frontend:\n    build:\n      context: frontend\n      dockerfile: docker/web.Dockerfile\n"
            "    ports: ['127.0.0.1:3000:80/tcp', {target: 8080, published: 8081}]\n    env_file: [.env, frontend/.env.example]\n"
            "  db:\n    image: postgres:16\n    environment: [POSTGRES_PASSWORD=secret, POSTGRES_USER]\n",
        },
    )
    doc = scan_doc(tmp_path)
    compose = deploy_file(doc, "docker-compose.yml")
    assert compose["application_dir"] is None  # it serves two applications
    assert compose["processes"] == [
        process("backend", "uvicorn app.main:app --host 0.0.0.0 --port 8000",
                ["uvicorn", "app.main:app", "--host", "0.0.0.0", "--port", "8000"], "backend", "backend"),
        process("frontend", "", None, None, "frontend"),
        process("db", "", None, None, None),
    ]
    assert compose["ports"] == [80, 8000, 8080]
    assert compose["env_names"] == ["DATABASE_URL", "LOG_LEVEL", "POSTGRES_PASSWORD", "POSTGRES_USER", "SECRET_KEY"]
    # The frontend's Dockerfile is built from the context compose names.
    assert deploy_file(doc, "frontend/docker/web.Dockerfile")["application_dir"] == "frontend"
    assert deploy_file(doc, "backend/Dockerfile")["processes"][0]["cwd"] == "backend"

    apps = {a["application_dir"]: a for a in doc["applications"]}
    deploy_vars = {
        name: (v["required"], v["has_default"], v["origin_path"])
        for dir_, app in apps.items()
        for v in app["env_vars"]
        if v["source"] == "deploy-file"
        for name in v["names"]
    }
    # Expected from outside: interpolations, keys without a value, names of
    # an example variable file; never a name the file sets itself.
    assert deploy_vars["DATABASE_URL"] == (True, False, "docker-compose.yml")
    assert deploy_vars["SECRET_KEY"] == (False, False, "docker-compose.yml")
    assert "LOG_LEVEL" not in deploy_vars and "POSTGRES_PASSWORD" not in deploy_vars
    # Each application is given what its own services expect: not the
    # backend's secrets, nor the database image's user.
    frontend_vars = [v["names"] for v in apps["frontend"]["env_vars"] if v["source"] == "deploy-file"]
    assert frontend_vars == [] and "POSTGRES_USER" not in deploy_vars
    assert [v["source"] for v in apps["frontend"]["env_vars"] if v["names"] == ["VITE_API_URL"]] == ["env-example"]
    assert_loop_matches_scan(tmp_path)


@pytest.mark.parametrize(
    "path, role",
    [
        ("Dockerfile", "deploy"),
        ("Dockerfile.prod", "deploy"),
        ("api.Dockerfile", "deploy"),
        ("Containerfile", "deploy"),
        ("Dockerfile.dev", "development"),
        ("dev.Dockerfile", "development"),
        ("Dockerfile.playwright", "development"),
        ("docker-compose.test.yml", "development"),
        ("compose.override.yml", "development"),
        ("docker-compose.prod.yaml", "deploy"),
        ("Procfile.dev", "development"),
        ("e2e/Dockerfile", "development"),
        ("tests/fixtures/compose.yaml", "development"),
        ("deploy/fly.staging.toml", "deploy"),
    ],
)
def test_role_follows_the_name_and_the_place(tmp_path, path, role):
    text = "services:\n  a:\n    image: x\n" if "compose" in path else "FROM python:3.10\nCMD [\"x\"]\n"
    if path.endswith(".toml"):
        text = 'app = "x"\n'
    if "Procfile" in path:
        text = "web: x\n"
    write(tmp_path, {**FASTAPI_PROJECT, path: text})
    assert deploy_file(scan_doc(tmp_path), path)["role"] == role


def test_development_files_decide_nothing(tmp_path):
    write(
        tmp_path,
        {
            **FASTAPI_PROJECT,
            "Dockerfile.dev": "FROM python:3.9\nARG DEV_TOKEN\nCMD uvicorn main:app --reload\n",
            "docker-compose.override.yml": "services:\n  api:\n    build: .\n    environment: [DEBUG_SECRET]\n",
        },
    )
    doc = scan_doc(tmp_path)
    (app,) = doc["applications"]
    assert [v for v in app["env_vars"] if v["source"] == "deploy-file"] == []
    assert app["python"]["version_pins"] == []
    assert {f["role"] for f in doc["deploy_files"]} == {"development"}


@pytest.mark.parametrize(
    "extra, pins, contradiction",
    [
        ({}, [{"source": "Dockerfile", "value": "3.12"}], None),
        ({".python-version": "3.12.4\n"}, [{"source": ".python-version", "value": "3.12.4"},
                                           {"source": "Dockerfile", "value": "3.12"}], None),
        ({".python-version": "3.11\n"}, [{"source": ".python-version", "value": "3.11"},
                                         {"source": "Dockerfile", "value": "3.12"}], "Dockerfile pins 3.12 but .python-version pins 3.11"),
    ],
)
def test_final_stage_base_image_pins_the_runtime(tmp_path, extra, pins, contradiction):
    write(
        tmp_path,
        {
            **FASTAPI_PROJECT,
            **extra,
            "Dockerfile": "ARG V=3.12\nFROM node:20-alpine AS assets\nRUN echo\n"
            "FROM python:${V}-slim-bookworm\nCOPY --from=assets /a /a\n",
        },
    )
    doc = scan_doc(tmp_path)
    (app,) = doc["applications"]
    assert app["python"]["version_pins"] == pins
    messages = [d["message"] for d in doc["diagnostics"] if d["code"] == "TS700"]
    assert messages == ([f"contradictory Python version pins: {contradiction}"] if contradiction else [])


def test_a_pin_outside_requires_python_raises_ts700(tmp_path):
    write(tmp_path, {**FASTAPI_PROJECT, "Dockerfile": "FROM docker.io/library/python:3.10.14-alpine\n"})
    doc = scan_doc(tmp_path)
    assert [d["message"] for d in doc["diagnostics"] if d["code"] == "TS700"] == [
        "contradictory Python version pins: Dockerfile pins 3.10.14 but requires-python is >=3.11"
    ]


def test_node_image_pins_the_node_runtime(tmp_path):
    write(
        tmp_path,
        {
            "web/package.json": '{"name": "web", "dependencies": {"next": "14"}, "scripts": {"start": "next start"}}',
            "web/Dockerfile": "FROM node:20.11-alpine\nWORKDIR /app\nCOPY . .\nCMD [\"npm\", \"start\"]\n",
        },
    )
    doc = scan_doc(tmp_path)
    (app,) = doc["applications"]
    assert app["node"]["version_pins"] == [{"source": "web/Dockerfile", "value": "20.11"}]


ALIAS_BOMB = "a: &a [x, x, x, x, x, x, x, x, x]\n" + "".join(
    f"{c}: &{c} [" + ", ".join([f"*{p}"] * 9) + "]\n" for p, c in zip("abcdefghij", "bcdefghijk")
)


@pytest.mark.parametrize(
    "files, unreadable, recorded",
    [
        ({"compose.yaml": ALIAS_BOMB}, "compose.yaml", True),
        ({"compose.yaml": "services: [unclosed\n"}, "compose.yaml", True),
        ({"fly.toml": "[http_service\n"}, "fly.toml", True),
        ({"railway.json": "{'not': json}"}, "railway.json", True),
        ({"Dockerfile": "# only a comment\n"}, "Dockerfile", True),
        ({"render.yaml": "services:\n  - name: a\n    startCommand: [\n"}, "render.yaml", True),
        # bytes that are not text give no record at all
        ({"Dockerfile": b"\xff\xfe FROM x\n"}, "Dockerfile", False),
    ],
)
def test_unreadable_deploy_files_raise_ts204(tmp_path, files, unreadable, recorded):
    write(tmp_path, {**FASTAPI_PROJECT, **files})
    doc = scan_doc(tmp_path)
    assert [d["path"] for d in doc["diagnostics"] if d["code"] == "TS204"] == [unreadable]
    assert [f["path"] for f in doc["deploy_files"]] == ([unreadable] if recorded else [])


def test_hostile_deploy_files_are_bounded(tmp_path):
    services = "services:\n" + "".join(f"  s{i}:\n    image: x\n    extends: {{service: s{i}}}\n" for i in range(10_000))
    write(
        tmp_path,
        {
            **FASTAPI_PROJECT,
            "compose.yaml": services,
            "Dockerfile": "FROM python:3.12\nRUN " + "x \\\n" * 500_000 + "end\nCMD <<EOF\n",
            "Procfile": b"web: gunicorn\x00 main:app\nworker: celery -A x worker\x00\nweb2: gunicorn main:app --bind :99999\n",
            "fly.toml": '[http_service]\ninternal_port = 99999\n[[services]]\ninternal_port = "abc"\n',
        },
    )
    doc = scan_doc(tmp_path)
    assert len(deploy_file(doc, "compose.yaml")["processes"]) == 4096
    assert [p["name"] for p in deploy_file(doc, "Procfile")["processes"]] == ["web2"]
    assert deploy_file(doc, "fly.toml")["ports"] == []



FLASK_FACTORY_WITH_SITE = {
    "requirements.txt": "flask\ngunicorn\n",
    "app/__init__.py": "from flask import Flask\n\ndef create_app(config_name):\n    return Flask(__name__)\n",
    "site.py": "import os\nfrom app import create_app\napp = create_app(os.getenv('CFG') or 'default')\n",
    "Procfile": "web: gunicorn site:app\n",
}
DJANGO_ASGI_PACKAGE = {
    "requirements.txt": "django\nuvicorn\n",
    "manage.py": "import os\nos.environ.setdefault('DJANGO_SETTINGS_MODULE', 'shop.settings')\n",
    "shop/__init__.py": "",
    "shop/settings.py": "SECRET_KEY = 'x'\nINSTALLED_APPS = []\n",
    "shop/asgi/__init__.py": "from django.core.asgi import get_asgi_application\napplication = get_asgi_application()\n",
    "Dockerfile": "FROM python:3.12-slim\nWORKDIR /app\nCOPY . .\n"
    'CMD ["uvicorn", "shop.asgi:application", "--host", "0.0.0.0", "--port", "8000"]\n',
}
FLAT_COLLECTOR = {
    "requirements.txt": "fastapi\nuvicorn\n",
    "collector.py": "from fastapi import FastAPI\napp = FastAPI()\n",
    "Dockerfile": "FROM python:3.12-slim\nWORKDIR /app\nCOPY requirements.txt .\nRUN pip install -r requirements.txt\n"
    "COPY collector.py main.py\nCMD uvicorn main:app --host 0.0.0.0 --port 80\n",
}
# Thousands of stages, each built on the latest of the same name: the
# final one still holds the first one's files and working directory.
STAGE_CHAIN = {
    "requirements.txt": "fastapi\nuvicorn\n",
    "collector.py": "from fastapi import FastAPI\napp = FastAPI()\n",
    "Dockerfile": "FROM python:3.12-slim AS app\nWORKDIR /app\nCOPY collector.py main.py\n"
    + "FROM app AS app\nCOPY requirements.txt .\n" * 3000
    + "CMD uvicorn main:app --host 0.0.0.0 --port 80\n",
}
# Stages that each copy the one before several times over: every copy
# branches into the stage it names, so the search is bounded, not
# exponential, and what the final stage copies itself still resolves.
TANGLED_STAGES = {
    "requirements.txt": "fastapi\nuvicorn\n",
    "collector.py": "from fastapi import FastAPI\napp = FastAPI()\n",
    "Dockerfile": "FROM python:3.12-slim AS s0\n"
    + "".join(f"FROM python:3.12-slim AS s{i}\n" + f"COPY --from=s{i - 1} / /\n" * 4 for i in range(1, 24))
    + "WORKDIR /app\nCOPY collector.py main.py\nCMD uvicorn main:app --host 0.0.0.0 --port 80\n",
}
COMPOSE_BACKEND = {
    "backend/requirements.txt": "fastapi\nuvicorn\n",
    "backend/app/__init__.py": "",
    "backend/app/main.py": "from fastapi import FastAPI\napp = FastAPI()\n",
    "backend/api.py": "from fastapi import FastAPI\nother = FastAPI()\n",
    "backend/Dockerfile": "FROM python:3.12\nWORKDIR /code\nCOPY . .\n",
    "frontend/package.json": '{"name": "web", "dependencies": {"vite": "5"}}',
    "compose.yml": "services:\n  backend:\n    build: backend\n    command: uvicorn app.main:app --host 0.0.0.0\n"
    "  frontend:\n    build: frontend\n",
}


def entrypoint(kind, module, attribute, import_root=".", is_factory=False):
    return {
        "kind": kind,
        "module": module,
        "attribute": attribute,
        "is_factory": is_factory,
        "import_root": import_root,
        "source": "deploy-file",
        "as_string": f"{module}:{attribute}",
    }


@pytest.mark.parametrize(
    "files, application_dir, expected",
    [
        pytest.param(FLASK_FACTORY_WITH_SITE, ".", entrypoint("wsgi", "site", "app"), id="procfile-instance"),
        pytest.param(DJANGO_ASGI_PACKAGE, ".", entrypoint("asgi", "shop.asgi", "application"),
                     id="dockerfile-asgi-package"),
        pytest.param(FLAT_COLLECTOR, ".", entrypoint("asgi", "collector", "app"), id="copied-module"),
        pytest.param(STAGE_CHAIN, ".", entrypoint("asgi", "collector", "app"), id="stage-chain"),
        pytest.param(TANGLED_STAGES, ".", entrypoint("asgi", "collector", "app"), id="tangled-stages"),
        pytest.param(COMPOSE_BACKEND, "backend", entrypoint("asgi", "app.main", "app", "backend"),
                     id="compose-service"),
    ],
)
def test_deploy_files_decide_the_entrypoint(tmp_path, files, application_dir, expected):
    write(tmp_path, files)
    doc = scan_doc(tmp_path)
    app = next(a for a in doc["applications"] if a["application_dir"] == application_dir)
    assert app["entrypoint"] == expected
    assert [d for d in doc["diagnostics"] if d["severity"] == "error"] == []
    assert_loop_matches_scan(tmp_path)


def test_the_four_shapes_are_tied_and_read_alike_by_scan_and_analyze(tmp_path):
    for name, files in [("a", FLASK_FACTORY_WITH_SITE), ("b", DJANGO_ASGI_PACKAGE), ("c", FLAT_COLLECTOR),
                        ("d", COMPOSE_BACKEND)]:
        write(tmp_path / name, files)
        doc = scan_doc(tmp_path / name)
        tied = {f["path"]: f["application_dir"] for f in doc["deploy_files"]}
        assert tied == {"a": {"Procfile": "."}, "b": {"Dockerfile": "."}, "c": {"Dockerfile": "."},
                        "d": {"backend/Dockerfile": "backend", "compose.yml": None}}[name]
        assert_loop_matches_scan(tmp_path / name)


FIXTURES = pathlib.Path(__file__).parent / "fixtures"
DEPLOY_FIXTURES = FIXTURES / "deploy"
# Each deploy fixture holds the deploy files laid over a generated project.
GENERATED = {"django_docker": FIXTURES / "python" / "django_startproject"}


@pytest.mark.parametrize("name", sorted(GENERATED))
def test_generated_projects_with_their_deploy_files_scan_to_their_golden_documents(tmp_path, name):
    root = tmp_path / name
    shutil.copytree(GENERATED[name], root)
    shutil.copytree(DEPLOY_FIXTURES / name, root, dirs_exist_ok=True)
    got = document(tessan.scan(str(root)))
    check_common_orders(got)
    paths = [f["path"] for f in got["deploy_files"]]
    assert paths == sorted(paths)
    for f in got["deploy_files"]:
        assert f["ports"] == sorted(set(f["ports"])) and f["env_names"] == sorted(set(f["env_names"]))
    expected = expected_document(got, DEPLOY_FIXTURES / f"{name}.json")
    assert json.dumps(got, indent=1) == json.dumps(expected, indent=1)
    assert_loop_matches_scan(root)


VITE_WEB = {
    "web/package.json": json.dumps({"name": "w", "private": True, "scripts": {"build": "vite build"},
                                    "devDependencies": {"vite": "^5"}}),
    "web/vite.config.js": "export default {}\n",
    "web/index.html": "",
}


@pytest.mark.parametrize(
    ("config", "expected"),
    [
        ({"netlify.toml": '[build]\nbase = "web"\ncommand = "npm run build"\npublish = "out"\n'}, "web/out"),
        ({"web/vercel.json": json.dumps({"buildCommand": "npm run build", "outputDirectory": "public"})},
         "web/public"),
    ],
    ids=["netlify-publish", "vercel-output-directory"],
)
def test_a_platform_output_directory_decides_the_plan(tmp_path, config, expected):
    write(tmp_path, {**VITE_WEB, **config})
    [app] = scan_doc(tmp_path)["applications"]
    assert app["deploy"]["output_dir"] == expected
    assert app["deploy"]["build"]["source"] == "platform-config"
