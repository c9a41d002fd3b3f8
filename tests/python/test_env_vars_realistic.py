"""Realistic repositories whose variables a deploy form is filled from:
what tessan lists against what the application really reads, found by
running it (the Django project's settings and a view, under a recording
`os.environ`). Recall must reach nine in ten, and no listed name may be one
the application never reads."""

import json
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import tessan
from support.request_loop import assert_matches_scan, drive_tree

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "env"
PROBE = pathlib.Path(__file__).parent / "support" / "env_probe.py"
SCRIPTS = {"script_patterns": ["*.py", "*.js", "*.ts"]}

# Values that let the project start, by the shape each name asks for.
SAMPLES = {
    "DATABASE_URL": "postgres://shop:shop@localhost:5432/shop",
    "REDIS_URL": "locmemcache://",
    "EMAIL_URL": "consolemail://",
    "DJANGO_CSRF_TRUSTED_ORIGINS": "https://shop.example.com",
}
FILLER_MODULES = 2000


def read_by_running(root, settings, *entries):
    """The names the project looks up in `os.environ` when started with
    `settings`, setting each one whose absence stops it."""
    environment = {"PATH": os.environ.get("PATH", ""), "DJANGO_SETTINGS_MODULE": settings}
    for _ in range(20):
        run = subprocess.run([sys.executable, str(PROBE), str(root), *entries], env=environment, capture_output=True,
                             text=True, timeout=60, check=True)
        outcome = json.loads(run.stdout)
        if not outcome["error"]:
            return set(outcome["looked_up"]) - {"DJANGO_SETTINGS_MODULE"} | {"DJANGO_SETTINGS_MODULE"}
        # The last name looked up and unset is the one that stopped it.
        unset = [name for name in outcome["looked_up"] if name not in environment]
        assert unset, outcome["error"]
        environment[unset[-1]] = SAMPLES.get(unset[-1], "x")
    raise AssertionError("the project never started")


def recall_precision(found, truth):
    hits = len(found & truth)
    return hits / len(truth), hits / len(found)


@pytest.fixture(scope="module")
def django_shop(tmp_path_factory):
    root = tmp_path_factory.mktemp("env") / "django_shop"
    shutil.copytree(FIXTURES / "django_shop", root)
    # A catalogue of generated modules that sorts before the settings, more
    # than the search reads of one application.
    catalog = root / "catalog"
    catalog.mkdir()
    (catalog / "__init__.py").write_text("")
    for i in range(FILLER_MODULES):
        (catalog / f"product_{i:04}.py").write_text(
            f'"""Product line {i}."""\nfrom decimal import Decimal\n\nPRICE = Decimal("{i}.99")\n\n\n'
            f"def price_with_tax(rate):\n    return PRICE * (1 + rate)\n")
    return root


def test_django_project_variables_are_the_ones_it_reads(django_shop):
    truth = read_by_running(django_shop, "config.settings.production", "config.wsgi", "orders.views:health")
    truth |= read_by_running(django_shop, "config.settings.local", "config.wsgi")
    (app,) = tessan.scan(str(django_shop)).applications
    found = {v.names[0] for v in app.env_vars}
    # The budget runs out in the generated catalogue, after the settings,
    # what they import and the apps they install were read.
    recall, precision = recall_precision(found, truth)
    assert recall == 1.0, sorted(truth - found)
    assert precision == 1.0, sorted(found - truth)
    # Tests, migrations and load tests are not the deployment's.
    assert not found & {"ORDERS_TEST_SANDBOX", "SKIP_SEED_MIGRATION", "LOAD_TEST_HOST"}
    facts = {v.names[0]: (v.required, v.secret) for v in app.env_vars}
    assert facts["DJANGO_SECRET_KEY"] == (True, True)
    assert facts["DJANGO_CSRF_TRUSTED_ORIGINS"] == (True, False)
    assert facts["SENTRY_DSN"] == (False, True)
    assert "TS600" in {d.code for d in app.diagnostics}


@pytest.mark.slow
def test_django_project_through_the_request_loop(django_shop):
    assert_matches_scan(django_shop, drive_tree(django_shop, hints=SCRIPTS))


# The lists a deployer pastes for each member of the workspace: the names
# each one's code reads, and the names of the root example file it loads
# that reach it (Vite hands its bundle only VITE_ names; the API's process
# takes the rest).
WORKSPACE_FORMS = {
    "apps/web": {"VITE_API_URL", "VITE_SENTRY_DSN"},
    "apps/api": {"PORT", "DATABASE_URL", "SESSION_SECRET"},
}


@pytest.fixture(scope="module")
def workspace(tmp_path_factory):
    root = tmp_path_factory.mktemp("env") / "workspace"
    source = FIXTURES / "workspace"
    shutil.copytree(source, root, ignore=shutil.ignore_patterns("overlay"))
    node_repos = pathlib.Path(__file__).parent / "fixtures" / "node" / "repos"
    shutil.copytree(node_repos / "vite-react-ts", root / "apps" / "web")
    shutil.copytree(node_repos / "express-api", root / "apps" / "api")
    shutil.copytree(source / "overlay", root, dirs_exist_ok=True)
    for readme in root.glob("apps/*/README.md"):
        readme.unlink()
    manifest = root / "apps" / "api" / "package.json"
    package = json.loads(manifest.read_text())
    package["scripts"]["start"] = "dotenv -e ../../.env -- node ./bin/www"
    package["devDependencies"] = {"dotenv-cli": "^7.4.2"}
    manifest.write_text(json.dumps(package, indent=2) + "\n")
    return root


def test_workspace_members_get_the_root_example(workspace):
    result = tessan.scan(str(workspace))
    forms = {a.application_dir: {v.names[0] for v in a.env_vars} for a in result.applications}
    assert set(forms) == set(WORKSPACE_FORMS)  # the root is no application
    for app_dir, truth in WORKSPACE_FORMS.items():
        recall, precision = recall_precision(forms[app_dir], truth)
        assert (recall, precision) == (1.0, 1.0), (app_dir, forms[app_dir])
    exposure = {v.names[0]: v.exposure for a in result.applications for v in a.env_vars}
    assert exposure == {"VITE_API_URL": "client", "VITE_SENTRY_DSN": "client", "PORT": "server",
                        "DATABASE_URL": "server", "SESSION_SECRET": "server"}
    assert_matches_scan(workspace, drive_tree(workspace, hints=SCRIPTS))
