"""The plans tessan infers, executed: a small FastAPI, Flask and Django
application installed into a fresh virtual environment from the registry,
built, released and started, and a Vite application installed, built and
its output directory served, each answering a request for `/`.

The commands run as the plan states them, with two changes that keep the
test on this machine: the start command's `PORT` is set to a free port, and
its `0.0.0.0` binds loopback instead. Every process is stopped, and every
wait is bounded."""

import os
import pathlib
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.error
import urllib.request

import pytest

import tessan
from support.trees import write_tree

pytestmark = pytest.mark.slow

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
STEP_TIMEOUT = 110  # seconds for one install or build
ANSWER_TIMEOUT = 45  # seconds for a server to answer


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def environment(venv=None):
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    env.update({"PIP_DISABLE_PIP_VERSION_CHECK": "1", "npm_config_audit": "false", "npm_config_fund": "false",
                "npm_config_update_notifier": "false"})
    if venv is not None:
        env["PATH"] = f"{venv / 'bin'}{os.pathsep}{env['PATH']}"
        env["VIRTUAL_ENV"] = str(venv)
    return env


def run_step(command, root, env):
    """Runs a plan command that needs no shell, from its directory."""
    assert command.argv is not None, command.command
    done = subprocess.run(command.argv, cwd=root / command.cwd, env=env, capture_output=True, text=True,
                          timeout=STEP_TIMEOUT)
    assert done.returncode == 0, f"{command.command} failed:\n{done.stdout[-3000:]}\n{done.stderr[-3000:]}"


def answer(port):
    """The status of `GET /` on loopback, waiting until something answers."""
    deadline = time.monotonic() + ANSWER_TIMEOUT
    while True:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5) as response:
                return response.status, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.read()
        except (urllib.error.URLError, ConnectionError, TimeoutError):
            if time.monotonic() > deadline:
                raise
            time.sleep(0.3)


def serve_and_ask(args, cwd, env):
    """Starts `args` (a list, or a shell text) in its own process group,
    asks it for `/`, and stops it whatever happens."""
    process = subprocess.Popen(args, cwd=cwd, env=env, shell=isinstance(args, str), start_new_session=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        return answer(env["PORT"])
    finally:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout=10)


def execute_python_plan(root, tmp_path):
    [app] = tessan.scan(str(root)).applications
    plan = app.deploy
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(venv)], check=True, timeout=STEP_TIMEOUT)
    env = environment(venv)
    for command in (plan.install, plan.build, plan.release):
        if command is not None:
            run_step(command, root, env)
    env["PORT"] = str(free_port())
    start = plan.start.command.replace("0.0.0.0", "127.0.0.1")
    return plan, serve_and_ask(start, root / plan.start.cwd, env)


def test_fastapi_plan_runs(tmp_path):
    root = tmp_path / "repo"
    write_tree(root, {
        "requirements.txt": "fastapi>=0.110\nuvicorn>=0.29\n",
        "app/__init__.py": "",
        "app/main.py": "from fastapi import FastAPI\n\napp = FastAPI()\n\n\n@app.get('/')\n"
                       "def index():\n    return {'ok': True}\n",
    })
    plan, (status, body) = execute_python_plan(root, tmp_path)
    assert plan.start.argv[:2] == ["uvicorn", "app.main:app"]
    assert (status, body) == (200, b'{"ok":true}')


def test_flask_factory_plan_runs(tmp_path):
    root = tmp_path / "repo"
    write_tree(root, {
        "requirements.txt": "flask>=3\ngunicorn>=22\n",
        "hello/__init__.py": "from flask import Flask\n\n\ndef create_app(test_config=None):\n"
                             "    app = Flask(__name__)\n    app.add_url_rule('/', 'index', lambda: 'hello')\n"
                             "    return app\n",
    })
    plan, (status, body) = execute_python_plan(root, tmp_path)
    assert plan.start.argv[:2] == ["gunicorn", "hello:create_app()"]
    assert (status, body) == (200, b"hello")


def test_django_plan_runs(tmp_path):
    root = tmp_path / "repo"
    write_tree(root, {
        "requirements.txt": "Django>=4.2\ngunicorn>=22\n",
        "manage.py": (FIXTURES / "python" / "django_startproject" / "manage.py").read_text(),
    })
    shutil.copytree(FIXTURES / "python" / "django_startproject" / "mysite", root / "mysite")
    settings = root / "mysite" / "settings.py"
    settings.write_text(settings.read_text() + "\nSTATIC_ROOT = BASE_DIR / 'staticfiles'\n")
    plan, (status, _) = execute_python_plan(root, tmp_path)
    assert [plan.build.command, plan.release.command] == [
        "python manage.py collectstatic --noinput", "python manage.py migrate --noinput"]
    assert (root / "db.sqlite3").exists() and (root / "staticfiles" / "admin").is_dir()
    # The project routes only /admin/: a debug 404 page is Django answering.
    assert status in (200, 404)


@pytest.mark.skipif(shutil.which("npm") is None, reason="needs npm")
def test_static_vite_plan_runs(tmp_path):
    root = tmp_path / "repo"
    shutil.copytree(FIXTURES / "node" / "repos" / "vite-vanilla", root)
    [app] = tessan.scan(str(root)).applications
    plan = app.deploy
    assert (plan.serves, plan.start, plan.output_dir) == ("static", None, "dist")
    env = environment()
    env["npm_config_cache"] = str(tmp_path / "npm-cache")
    for command in (plan.install, plan.build):
        run_step(command, root, env)
    env["PORT"] = str(free_port())
    status, body = serve_and_ask(
        [sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory", str(root / plan.output_dir),
         env["PORT"]], root, env)
    assert status == 200 and b"<div id=\"app\">" in body
