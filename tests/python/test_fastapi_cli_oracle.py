"""The fixtures' entrypoints compared with what `fastapi-cli`'s default
discovery imports, where that launcher is available.

fastapi-cli imports the project's code, so it runs only on the fixtures, in
a subprocess, and only when TESSAN_FASTAPI_CLI_PYTHON names an interpreter
that has it installed (for example a scratch virtual environment with
`pip install fastapi-cli fastapi pydantic-settings`). Checked with
fastapi-cli 0.0.34 and fastapi 0.168.0.
"""

import json
import os
import pathlib
import subprocess

import pytest

import tessan

HERE = pathlib.Path(__file__).parent
FIXTURES = HERE / "fixtures" / "fastapi"
PROBE = HERE / "support" / "fastapi_cli_probe.py"
PYTHON = os.environ.get("TESSAN_FASTAPI_CLI_PYTHON")

pytestmark = pytest.mark.skipif(not PYTHON, reason="TESSAN_FASTAPI_CLI_PYTHON is not set")

# Where the launcher finds nothing (or fails) and the static resolution
# finds an app, with the reason.
DISAGREEMENTS = {
    "docs_settings_package": "no conventional file; the static search looks into top-level packages (TS111)",
    "empty_main_app_py": "the launcher stops at main.py; the static search goes on to app.py (TS111)",
    "factory": "the launcher serves instances only; a factory is reported with TS112",
    "requirements_app_package": "no conventional file; the static search looks into top-level packages (TS111)",
    "src_reexport": "no conventional file; the static search follows the src/ package's re-export (TS111)",
    "syntax_error_main": "importing fails on the syntax error; the static analysis recovers and reports TS200",
    "tool_fastapi": "default discovery does not read [tool.fastapi]; the static resolution validates it",
}


def launcher(directory):
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1")
    out = subprocess.run(
        [PYTHON, str(PROBE)], cwd=directory, env=env, capture_output=True, text=True, timeout=120, check=True
    )
    return json.loads(out.stdout.strip().splitlines()[-1])


@pytest.mark.parametrize("name", sorted(p.name for p in FIXTURES.iterdir() if p.is_dir()))
def test_agrees_with_fastapi_cli(name):
    result = tessan.scan(str(FIXTURES / name))
    app = next(a for a in result.applications if any(t.name == "fastapi" for t in a.technologies))
    found = launcher(FIXTURES / name / app.application_dir)
    ours = app.entrypoint
    if name in DISAGREEMENTS:
        assert "error" in found and ours is not None, found
        return
    if "error" in found:
        assert ours is None, found
        return
    # The launcher's import root is relative to the application directory.
    root = os.path.normpath(os.path.join(app.application_dir, found["import_root"]))
    assert (ours.as_string, ours.import_root) == (found["as_string"], root)
