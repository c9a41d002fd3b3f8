"""Which Node packages a person would deploy: libraries that only create a
server, workspace roots whose scripts run their members', native shells,
e-mail templates, scaffolding templates, frameworks whose dependency is
declared at the workspace root, and workspaces rooted below the scan root.

Every case is a small tree written to disk, scanned, and driven through the
`analyze` request loop, which must find the same."""

import json

import pytest

import tessan
from support import request_loop
from support.trees import write_tree

SHELL = "`{}` is a {} shell, not a web deployment; it is not reported as an application"
TEMPLATE = "`{}` is a scaffolding template; it is not reported as an application"


def manifest(**fields):
    return json.dumps({"private": True, **fields})


def scanned(tmp_path, files):
    """The scan of `files`, after checking that the request loop agrees."""
    root = tmp_path / "repo"
    write_tree(root, {p: manifest(**c) if isinstance(c, dict) else c for p, c in files.items()})
    # Hinting the scripts lets the module read the sources scan reads.
    outcome = request_loop.drive_tree(root, hints={"script_patterns": ["*.js", "*.ts"]})
    request_loop.assert_matches_scan(root, outcome)
    return tessan.scan(str(root))


def leads(result):
    """application_dir -> (name, confidence) of each primary technology."""
    return {a.application_dir: [(t.name, t.confidence) for t in a.technologies if t.role == "primary"]
            for a in result.applications}


def notices(result, *codes):
    return [(d.code, d.path, d.message) for d in result.diagnostics if d.code in codes]


VITE_APP = {
    "apps/web/package.json": {"name": "web", "scripts": {"dev": "vite", "build": "vite build"},
                              "dependencies": {"react": "^19"}, "devDependencies": {"vite": "^6"}},
    "apps/web/index.html": "<div id=root></div>",
}
WEB = {"apps/web": [("vite", "high")]}

HONO_LIBRARY = "import { Hono } from 'hono'\n\nexport const auth = new Hono()\n"

# A server framework makes an application when something runs it; a module
# that only builds a server object leads at low confidence, and not at all
# when another package imports it.
SERVERS = [
    ("plain-dependency", {"packages/auth/package.json": {"main": "index.ts", "dependencies": {"hono": "^4"}},
                          "packages/auth/index.ts": HONO_LIBRARY},
     {"packages/auth": [("hono", "low")]}),
    ("consumed-by-a-member", {**VITE_APP,
                              "apps/web/package.json": {**VITE_APP["apps/web/package.json"],
                                                        "dependencies": {"@acme/auth": "workspace:*"}},
                              "packages/auth/package.json": {"name": "@acme/auth", "main": "index.ts",
                                                             "dependencies": {"hono": "^4"}},
                              "packages/auth/index.ts": HONO_LIBRARY}, WEB),
    ("consumed-with-scripts", {"apps/api/package.json": {"name": "api", "scripts": {"start": "node index.js"},
                                                         "dependencies": {"@acme/routes": "1", "koa": "^2"}},
                               "packages/routes/package.json": {"name": "@acme/routes", "main": "index.js",
                                                                "scripts": {"lint": "eslint ."},
                                                                "dependencies": {"koa": "^2", "@koa/router": "^13"}}},
     {"apps/api": [("koa", "high")]}),
    ("dev-script", {"svc/package.json": {"scripts": {"dev": "tsx watch index.ts"}, "dependencies": {"hono": "^4"}}},
     {"svc": [("hono", "high")]}),
    ("start-variant", {"svc/package.json": {"scripts": {"build": "tsc", "start:prod": "node dist/main.js"},
                                            "dependencies": {"express": "^5"}}},
     {"svc": [("express", "high")]}),
    ("start-handed-to-members", {"svc/package.json": {"scripts": {"start": "turbo run start"},
                                                      "dependencies": {"express": "^5"}}},
     {"svc": [("express", "low")]}),
    ("entry-listens", {"svc/package.json": {"main": "./server", "dependencies": {"express": "^4"}},
                       "svc/server.js": "const app = require('express')()\napp.listen(process.env.PORT)\n"},
     {"svc": [("express", "high")]}),
    ("entry-serves", {"svc/package.json": {"main": "src/index.ts", "dependencies": {"hono": "^4"}},
                      "svc/src/index.ts": "import { serve } from '@hono/node-server'\nserve({ fetch: app.fetch })\n"},
     {"svc": [("hono", "high")]}),
    ("npm-default-start", {"svc/package.json": {"dependencies": {"express": "^4"}}, "svc/server.js": ""},
     {"svc": [("express", "high")]}),
    ("build-only", {"svc/package.json": {"scripts": {"build": "tsc"}, "dependencies": {"fastify": "^5"}}},
     {"svc": [("fastify", "low")]}),
    ("framework-config", {"svc/package.json": {"scripts": {"build": "nest build"},
                                               "dependencies": {"@nestjs/core": "^11"}},
                          "svc/nest-cli.json": "{}"},
     {"svc": [("nestjs", "high")]}),
    # Nitro's usual place is among the development dependencies.
    ("nitro-dev-dependency", {"srv/package.json": {"scripts": {"build": "nitropack build"},
                                                   "devDependencies": {"nitropack": "^2"}},
                              "srv/nitro.config.ts": "export default defineNitroConfig({})\n"},
     {"srv": [("nitro", "high")]}),
    ("nitro-dev-dependency-command-only", {"srv/package.json": {"scripts": {"build": "nitro build"},
                                                                "devDependencies": {"nitro": "^3"}}},
     {"srv": [("nitro", "high")]}),
    # Exports and no scripts: a shared test helper, whatever it depends on.
    ("test-helper", {"packages/testing/package.json": {"exports": {"./server": "./server.ts"},
                                                       "dependencies": {"fastify": "^5", "next": "15"}}}, {}),
]


@pytest.mark.parametrize("case, files, expected", SERVERS, ids=[c[0] for c in SERVERS])
def test_a_server_framework_makes_an_application_only_when_something_runs_it(tmp_path, case, files, expected):
    assert leads(scanned(tmp_path, files)) == expected


ROOT_REACT = {"dependencies": {"react": "^19"}, "devDependencies": {"turbo": "^2"}}
WORKSPACE = {"pnpm-workspace.yaml": "packages:\n  - 'apps/*'\n", **VITE_APP}


@pytest.mark.parametrize("scripts", [
    {"build": "turbo run build"},
    {"build": "turbo build --filter=web"},
    {"build": "pnpm turbo run build"},
    {"build": "npx nx run-many -t build"},
    {"build": "pnpm -r run build"},
    {"build": "pnpm --filter ./apps/** build"},
    {"build": "npm run build --workspaces"},
    {"build": "npm run build -ws --if-present"},
    {"build": "yarn workspaces foreach -A run build"},
    {"build": "lerna run build"},
    {"build": "NODE_ENV=production turbo run build && pnpm -r run postbuild"},
    {"build": "npm run build:all", "build:all": "turbo run build"},
], ids=lambda s: s["build"])
def test_a_root_that_hands_its_build_to_members_is_not_an_application(tmp_path, scripts):
    result = scanned(tmp_path, {**WORKSPACE, "package.json": {"scripts": scripts, **ROOT_REACT}, "index.html": ""})
    assert leads(result) == WEB
    assert notices(result, "TS105") == []


def test_a_server_framework_hoisted_to_a_root_that_delegates_makes_no_application(tmp_path):
    files = {**WORKSPACE, "package.json": {"scripts": {"build": "turbo run build", "dev": "turbo run dev"},
                                           "dependencies": {"express": "^4"}}}
    assert leads(scanned(tmp_path, files)) == WEB


def test_a_root_build_that_also_builds_itself_still_counts(tmp_path):
    # Control: only a build handed entirely to the members is not one.
    files = {**WORKSPACE, "package.json": {"scripts": {"build": "turbo run build && webpack"}, **ROOT_REACT}}
    assert leads(scanned(tmp_path, files)) == {".": [("react", "low")], **WEB}


def test_a_script_chain_that_loops_is_not_taken_for_delegation(tmp_path):
    files = {"package.json": {"scripts": {"build": "npm run a", "a": "npm run build"}, **ROOT_REACT}}
    assert leads(scanned(tmp_path, files)) == {".": [("react", "low")]}


SPA = {"scripts": {"dev": "vite", "build": "vite build"}, "dependencies": {"react": "^19"}}

# Shells of native applications: the web code inside them is bundled into
# the application, not deployed.
SHELLS = [
    ("tauri-config", {"app/package.json": {"name": "desk", **SPA, "devDependencies": {"vite": "^6"}},
                      "app/index.html": "", "app/src-tauri/tauri.conf.json": "not json {",
                      "app/src-tauri/Cargo.toml": "[package]\nname = \"desk\"\n"}, "desk", "desktop"),
    ("tauri-cli", {"app/package.json": {"name": "desk", **SPA, "devDependencies": {"vite": "^6",
                                                                                   "@tauri-apps/cli": "^2"}},
                   "app/index.html": ""}, "desk", "desktop"),
    ("electron", {"app/package.json": {"name": "el", "main": "main.js", **SPA,
                                       "devDependencies": {"vite": "^6", "electron": "^33"}},
                  "app/index.html": ""}, "el", "desktop"),
    ("capacitor", {"app/package.json": {"name": "cap", **SPA, "devDependencies": {"vite": "^6"}},
                   "app/index.html": "", "app/capacitor.config.ts": ""}, "cap", "mobile"),
    ("react-native", {"app/package.json": {"name": "rn", "dependencies": {"expo": "~52", "react-native": "0.76"},
                                           "scripts": {"start": "expo start"}},
                      "app/app.json": "{}"}, "rn", "mobile"),
]


@pytest.mark.parametrize("case, files, name, shell", SHELLS, ids=[c[0] for c in SHELLS])
def test_native_shells_are_named_in_a_notice_instead(tmp_path, case, files, name, shell):
    result = scanned(tmp_path, files)
    assert result.applications == []
    assert notices(result, "TS105", "TS106") == [("TS106", "app", SHELL.format(name, shell))]


@pytest.mark.parametrize("files, expected", [
    # Electron without `main` is only a dependency; React Native with web
    # output is deployed to the web.
    ({"app/package.json": {**SPA, "devDependencies": {"vite": "^6", "electron": "^33"}}, "app/index.html": ""},
     [("vite", "high")]),
    ({"app/package.json": {"dependencies": {"expo": "~52", "react-native": "0.76", "react-native-web": "~0.19"},
                           "scripts": {"start": "expo start"}}, "app/app.json": "{}"}, [("expo", "high")]),
], ids=["electron-without-main", "react-native-web"])
def test_look_alikes_of_shells_stay_applications(tmp_path, files, expected):
    result = scanned(tmp_path, files)
    assert leads(result) == {"app": expected}
    assert notices(result, "TS106") == []


@pytest.mark.parametrize("build", ["email build", "email export --outDir out", "mjml -r emails/*.mjml -o dist"])
def test_e_mail_template_packages_are_not_applications(tmp_path, build):
    files = {"emails/package.json": {"scripts": {"build": build, "dev": "email dev"},
                                     "dependencies": {"react-email": "4", "react": "^19"}},
             "emails/index.html": ""}
    result = scanned(tmp_path, files)
    assert result.applications == []
    assert notices(result, "TS105", "TS106", "TS107") == []


VITE_TEMPLATE = {"scripts": {"build": "vite build"}, "dependencies": {"react": "^19"},
                 "devDependencies": {"vite": "^6"}}

TEMPLATES = [
    ("create-templates-dir", {"package.json": {"name": "create-acme", "bin": "index.js"},
                              "templates/react/package.json": {"name": "acme-react", **VITE_TEMPLATE},
                              "templates/react/index.html": ""}, "templates/react", "acme-react"),
    ("create-template-dash", {"packages/create-x/package.json": {"name": "@x/create-x", "bin": "index.js"},
                              "packages/create-x/template-vue/package.json": {"name": "t", **VITE_TEMPLATE},
                              "packages/create-x/template-vue/index.html": ""},
     "packages/create-x/template-vue", "t"),
    ("placeholder", {"{{cookiecutter.slug}}/package.json": {"dependencies": {"next": "15"}}},
     "{{cookiecutter.slug}}", "{{cookiecutter.slug}}/package.json"),
]


@pytest.mark.parametrize("case, files, path, label", TEMPLATES, ids=[c[0] for c in TEMPLATES])
def test_scaffolding_templates_are_named_in_a_notice_instead(tmp_path, case, files, path, label):
    result = scanned(tmp_path, files)
    assert result.applications == []
    assert notices(result, "TS107") == [("TS107", path, TEMPLATE.format(label))]


def test_templates_outside_a_create_package_stay_applications(tmp_path):
    files = {"package.json": {"name": "site-kit"}, "templates/react/package.json": VITE_TEMPLATE,
             "templates/react/index.html": ""}
    assert leads(scanned(tmp_path, files)) == {"templates/react": [("vite", "high")]}


HOISTED = {"package.json": {"devDependencies": {"vite": "^6"}, "scripts": {"build": "pnpm -r build"}},
           "pnpm-workspace.yaml": "packages:\n  - 'apps/*'\n",
           "apps/web/package.json": {"scripts": {"build": "tsc -b && vite build"}, "dependencies": {"react": "^19"}},
           "apps/web/vite.config.mts": "", "apps/web/index.html": ""}


def test_a_framework_declared_at_the_root_is_seen_from_its_configuration_and_command(tmp_path):
    result = scanned(tmp_path, HOISTED)
    assert leads(result) == WEB
    [vite] = [t for t in result.applications[0].technologies if t.name == "vite"]
    assert [(e.kind, e.path, e.detail) for e in vite.evidence] == [
        ("marker-file", "apps/web/vite.config.mts", "config:apps/web/vite.config.mts"),
        ("marker-file", "apps/web/index.html", "marker:apps/web/index.html"),
        ("marker-file", "apps/web/package.json", "qualification:standalone"),
        ("build-script", "apps/web/package.json", "script:build"),
    ]


def test_astro_declared_at_the_root_is_seen_from_its_configuration_and_command(tmp_path):
    files = {**HOISTED, "apps/web/package.json": {"scripts": {"build": "astro build"}},
             "apps/web/astro.config.mjs": ""}
    del files["apps/web/vite.config.mts"]
    assert leads(scanned(tmp_path, files)) == {"apps/web": [("astro", "high")]}


@pytest.mark.parametrize("missing", ["apps/web/vite.config.mts", "apps/web/index.html"])
def test_a_command_alone_or_a_configuration_alone_shows_no_vite_app(tmp_path, missing):
    files = dict(HOISTED)
    del files[missing]
    # The React fallback leads then, as for any built package.
    assert leads(scanned(tmp_path, files)) == {"apps/web": [("react", "low")]}


def test_an_end_to_end_suite_below_a_python_application_stays_out_of_it(tmp_path):
    files = {"pyproject.toml": '[project]\nname = "svc"\ndependencies = ["flask"]\n',
             "app.py": "from flask import Flask\napp = Flask(__name__)\n",
             "tests/static/e2e/package.json": {"scripts": {"test": "playwright test", "build": "vite build"},
                                               "devDependencies": {"@playwright/test": "1", "vite": "^6"}},
             "tests/static/e2e/index.html": ""}
    result = scanned(tmp_path, files)
    [app] = result.applications
    assert (app.application_dir, [s.ecosystem for s in app.dependencies]) == (".", ["python"])


def workspaces(result):
    return [(w.kind, w.path, w.virtual_root, w.members) for w in result.workspaces]


def test_a_workspace_rooted_below_the_scan_root_is_listed(tmp_path):
    files = {"README.md": "", "server/pyproject.toml": '[project]\nname = "s"\n',
             "clients/pnpm-workspace.yaml": "packages:\n  - 'apps/*'\n  - '!apps/old'\n",
             "clients/package.json": {"scripts": {"build": "pnpm -r build"}, **ROOT_REACT},
             "clients/pnpm-lock.yaml": "",
             **{f"clients/{p}": c for p, c in VITE_APP.items()},
             "clients/apps/old/package.json": {}, "apps/stray/package.json": {}}
    result = scanned(tmp_path, files)
    assert result.workspace is None
    assert workspaces(result) == [("pnpm", "clients", True, ["clients", "clients/apps/web"])]
    assert leads(result) == {"clients/apps/web": [("vite", "high")]}


def test_the_root_workspace_comes_first_and_keeps_its_meaning(tmp_path):
    files = {"package.json": {"workspaces": ["apps/*"]}, **VITE_APP,
             "tools/pnpm-workspace.yaml": "packages: ['*']\n", "tools/lint/package.json": {}}
    result = scanned(tmp_path, files)
    assert (result.workspace.path, result.workspace.members) == (".", [".", "apps/web"])
    assert workspaces(result) == [("node", ".", True, [".", "apps/web"]),
                                  ("pnpm", "tools", True, ["tools", "tools/lint"])]


def test_hostile_manifests_stay_bounded(tmp_path):
    servers = {"express": "4", "fastify": "5", "koa": "2", "hono": "4", "@nestjs/core": "11", "nitropack": "2",
               "@adonisjs/core": "6"}
    files = {"package.json": json.dumps({"workspaces": ["m/*"], "bin": 7,
                                         "scripts": {"build": "x " * 700_000}})}
    for i in range(10_000):
        files[f"m/p{i}/package.json"] = json.dumps({"name": f"p{i}", "dependencies": servers})
    listing = [{"path": p, "size": len(c)} for p, c in files.items()]
    result = tessan.analyze(listing, {p: c.encode() for p, c in files.items()})
    assert result.status == "complete"
    # Nothing runs them: each is a tentative application of several servers.
    assert len(result.applications) == 10_000
    assert {t.confidence for a in result.applications for t in a.technologies if t.role == "primary"} == {"low"}
    assert len(result.workspaces) == 1 and len(result.workspaces[0].members) == 10_001


def test_scripts_that_run_each_other_many_times_over_are_each_read_once():
    # Three levels of 40,000 runs each would be 40,000^3 commands if every
    # run were followed anew.
    scripts = {name: f"npm run {after}; " * 40_000 for name, after in zip("abc", "bcd")}
    files = {"package.json": json.dumps({"dependencies": {"react": "^19"},
                                         "scripts": {"build": "npm run a", **scripts, "d": "turbo run build"}})}
    listing = [{"path": p, "size": len(c)} for p, c in files.items()]
    result = tessan.analyze(listing, {p: c.encode() for p, c in files.items()})
    assert result.applications == []
