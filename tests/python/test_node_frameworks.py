"""Which Node packages are applications, and led by what: the framework,
server and site-generator rows, the packages that only extend a framework
(plugins, adapters, published libraries, command-line tools), the fallback
for packages that build without a known framework, and the notice for those
left out."""

import json
import pathlib
import shutil

import pytest

import tessan
from support import request_loop

REPOS = pathlib.Path(__file__).parent / "fixtures" / "node" / "repos"


def analyze(files, **options):
    """`files`: path → content; a dict content is written as JSON."""
    texts = {p: json.dumps(c) if isinstance(c, dict) else c for p, c in files.items()}
    listing = [{"path": p, "size": len(c.encode())} for p, c in texts.items()]
    return tessan.analyze(listing, {p: c.encode() for p, c in texts.items()}, **options)


def leading(app):
    """(name, kind, confidence) of every primary technology."""
    return [(t.name, t.kind, t.confidence) for t in app.technologies if t.role == "primary"]


def scripts(app):
    return [(s.name, s.command) for s in app.build_scripts]


def codes(result, code):
    return [(d.path, d.message) for d in result.diagnostics if d.code == code]


# One minimal package per row: the dependencies it declares, the files beside
# it, and the primary technology it shows.
ROWS = {
    "angular": ({"dependencies": {"@angular/core": "^20.3.0"}}, ["angular.json"], "angular", "framework"),
    "create-react-app": ({"dependencies": {"react": "^19", "react-scripts": "5.0.1"}}, [], "create-react-app",
                         "framework"),
    "docusaurus": ({"dependencies": {"@docusaurus/core": "3.10.2", "react": "^19"}}, ["docusaurus.config.js"],
                   "docusaurus", "framework"),
    "eleventy": ({"devDependencies": {"@11ty/eleventy": "^3.0.0"}}, ["eleventy.config.js"], "eleventy", "framework"),
    "ember": ({"devDependencies": {"ember-cli": "~6.1.0", "ember-source": "~6.1.0"}}, ["ember-cli-build.js"],
              "ember", "framework"),
    "expo": ({"dependencies": {"expo": "~52.0.0", "react": "18.3.1"}}, ["app.json"], "expo", "framework"),
    "gatsby": ({"dependencies": {"gatsby": "^5.14.0", "react": "^18"}}, ["gatsby-config.ts"], "gatsby", "framework"),
    "hexo": ({"dependencies": {"hexo": "^7.3.0"}}, ["_config.yml"], "hexo", "framework"),
    "qwik-city": ({"devDependencies": {"@builder.io/qwik-city": "^1.12.0", "vite": "^5"}}, ["vite.config.ts"],
                  "qwik-city", "framework"),
    "react-router": ({"dependencies": {"react": "^19"}, "devDependencies": {"@react-router/dev": "^7.1.0"}},
                     ["react-router.config.ts"], "react-router", "framework"),
    "vitepress": ({"devDependencies": {"vitepress": "^1.5.0"}}, [], "vitepress", "framework"),
    "vuepress": ({"devDependencies": {"vuepress": "^2.0.0-rc.19"}}, [], "vuepress", "framework"),
    "adonisjs": ({"dependencies": {"@adonisjs/core": "^6.17.0"}}, ["adonisrc.ts"], "adonisjs", "server-framework"),
    "express": ({"dependencies": {"express": "^4.21.2"}}, [], "express", "server-framework"),
    "fastify": ({"dependencies": {"fastify": "^5.2.0"}}, [], "fastify", "server-framework"),
    "hono": ({"dependencies": {"hono": "^4.6.0", "@hono/node-server": "^1.13.0"}}, [], "hono", "server-framework"),
    "koa": ({"dependencies": {"koa": "^2.15.0"}}, [], "koa", "server-framework"),
    "nestjs": ({"dependencies": {"@nestjs/core": "^11.0.1", "@nestjs/platform-express": "^11.0.1",
                                 "express": "^5"}}, ["nest-cli.json"], "nestjs", "server-framework"),
    "nitro": ({"dependencies": {"nitropack": "^2.10.0"}}, ["nitro.config.ts"], "nitro", "server-framework"),
}


@pytest.mark.parametrize("row", sorted(ROWS))
def test_each_row_leads_its_package_with_the_declared_version_in_evidence(row):
    manifest, beside, name, kind = ROWS[row]
    manifest = {"name": row, "private": True, "scripts": {"build": "x build", "start": "x start"}, **manifest}
    result = analyze({"web/package.json": manifest, **{f"web/{f}": "" for f in beside}})
    [app] = result.applications
    assert leading(app) == [(name, kind, "high")]
    [tech] = [t for t in app.technologies if t.name == name]
    details = {e.detail for e in tech.evidence}
    # The version a reader wants next to the name is in the evidence text.
    groups = {g: deps for g, deps in manifest.items() if g.endswith("ependencies")}
    assert any(f"{g}:{d}@{v}" in details for g, deps in groups.items() for d, v in deps.items())
    assert {f"config:web/{f}" for f in beside} <= details
    # A server is built and started; everything else is only built.
    expected = [("build", "x build")] + ([("start", "x start")] if kind == "server-framework" else [])
    assert scripts(app) == expected
    assert result.diagnostics == []


def test_angular_core_without_angular_json_is_not_an_application():
    result = analyze({"package.json": {"private": True, "dependencies": {"@angular/core": "^20"},
                                       "scripts": {"build": "tsc"}}})
    assert result.applications == []


@pytest.mark.parametrize("case, manifest, files, leads, supports", [
    # A meta-framework serves its pages itself: the server beside it supports.
    ("angular-ssr", {"dependencies": {"@angular/core": "^20", "@angular/ssr": "^20", "express": "^5"}},
     ["angular.json"], ["angular"], ["express"]),
    ("nuxt-on-nitro", {"dependencies": {"nuxt": "^3", "nitropack": "^2"}}, [], ["nuxt"], ["nitro"]),
    ("next-custom-server", {"dependencies": {"next": "15", "express": "^4"}}, [], ["nextjs"], ["express"]),
    ("nest-on-fastify", {"dependencies": {"@nestjs/core": "^11", "fastify": "^5"}}, [], ["nestjs"], ["fastify"]),
    # A dev-only server (a test or proxy helper) leaves the Vite app in front.
    ("vite-with-dev-express", {"dependencies": {"react": "^19"}, "devDependencies": {"vite": "^6", "express": "^4"}},
     ["index.html"], ["vite"], ["express"]),
    ("two-servers", {"dependencies": {"express": "^4", "koa": "^2"}}, [], ["express", "koa"], []),
])
def test_one_technology_leads_where_one_builds_on_the_other(case, manifest, files, leads, supports):
    manifest = {"private": True, "scripts": {"build": "b", "start": "s"}, **manifest}
    result = analyze({"package.json": manifest, **{f: "" for f in files}})
    [app] = result.applications
    assert [name for name, _, _ in leading(app)] == leads
    servers = [t.name for t in app.technologies if t.kind == "server-framework" and t.role == "supporting"]
    assert servers == supports
    assert [d.code for d in app.diagnostics] == (["TS101"] if len(leads) > 1 else [])
    # Only an application a server leads is started through its start script.
    server_leads = case in ("nest-on-fastify", "two-servers")
    assert [name for name, _ in scripts(app)] == (["build", "start"] if server_leads else ["build"])


def test_storybook_only_ever_supports():
    files = {"package.json": {"private": True, "dependencies": {"react": "^19"},
                              "devDependencies": {"storybook": "^8.4.0", "vite": "^6"},
                              "scripts": {"build": "vite build", "build-storybook": "storybook build"}},
             "index.html": ""}
    [app] = analyze(files).applications
    assert leading(app) == [("vite", "build-tool", "high")]
    assert [(t.kind, t.role) for t in app.technologies if t.name == "storybook"] == [("dev-tool", "supporting")]
    del files["index.html"]
    [app] = analyze(files).applications
    assert leading(app) == [("react", "ui-framework", "low")]


# Packages that extend a framework rather than deploy it, and their
# look-alikes that stay applications.
LIBRARY_CASES = [
    ("adapter-peer", {"name": "adapter", "peerDependencies": {"@sveltejs/kit": "^2"},
                      "devDependencies": {"@sveltejs/kit": "^2.9.0"}, "scripts": {"build": "tsc"}}, [], None),
    ("integration-published", {"name": "@x/next-plugin", "exports": {".": "./index.js"},
                               "devDependencies": {"next": "15"}, "scripts": {"build": "tsup"}}, [], None),
    ("cli-bin", {"name": "create-thing", "bin": {"create-thing": "cli.js"},
                 "devDependencies": {"astro": "^5"}, "scripts": {"build": "tsc"}}, [], None),
    ("cli-bin-with-config-and-build", {"name": "site", "bin": "cli.js", "devDependencies": {"astro": "^5"},
                                       "scripts": {"build": "astro build"}}, ["astro.config.mjs"], "astro"),
    # A command-line tool runs the framework for its user, from whichever group.
    ("cli-bin-config-without-build", {"name": "site", "bin": "cli.js", "dependencies": {"astro": "^5"}},
     ["astro.config.mjs"], None),
    ("cli-bin-runtime-server", {"name": "dev-server", "bin": {"dev-server": "cli.js"},
                                "dependencies": {"express": "^4"}, "scripts": {"start": "node cli.js"}}, [], None),
    # npm installs no command from a `bin` that is a number.
    ("bin-number", {"name": "api", "private": True, "bin": 3, "dependencies": {"express": "^4"},
                    "scripts": {"start": "node index.js"}}, [], "express"),
    # Exports and no scripts: a shared test helper of a framework monorepo.
    ("test-helper", {"name": "@repo/test-utils", "private": True, "exports": {".": "./index.ts"},
                     "dependencies": {"next": "15", "hono": "^4"}}, [], None),
    ("published-app-runtime-dependency", {"name": "app", "main": "server.js", "dependencies": {"next": "15"}},
     [], "nextjs"),
    ("private-app-dev-dependency", {"name": "docs", "private": True, "main": "x.js",
                                    "devDependencies": {"@sveltejs/kit": "^2"}}, [], "sveltekit"),
    ("peer-on-one-framework-lead-by-another", {"name": "demo", "private": True, "peerDependencies": {"react": "^19"},
                                               "dependencies": {"@remix-run/dev": "^2", "express": "^4"}},
     [], "remix"),
    ("peer-on-server", {"name": "fastify-plugin-x", "peerDependencies": {"fastify": "^5"},
                        "devDependencies": {"fastify": "^5.2.0"}, "scripts": {"build": "tsc"}}, [], None),
]


@pytest.mark.parametrize("case, manifest, files, primary", LIBRARY_CASES, ids=[c[0] for c in LIBRARY_CASES])
def test_plugins_adapters_libraries_and_command_line_tools_are_not_applications(case, manifest, files, primary):
    result = analyze({"packages/p/package.json": manifest, **{f"packages/p/{f}": "" for f in files}})
    assert [leading(a)[0][0] for a in result.applications] == ([primary] if primary else [])
    assert codes(result, "TS105") == []


def test_create_react_app_and_vite_react_keep_their_own_leads():
    cra = analyze({"package.json": {"private": True, "dependencies": {"react": "^19", "react-scripts": "5.0.1"},
                                    "scripts": {"build": "react-scripts build"}},
                   "public/index.html": "<div id=root></div>"})
    assert [leading(a) for a in cra.applications] == [[("create-react-app", "framework", "high")]]
    vite = analyze({"package.json": {"private": True, "dependencies": {"react": "^19"},
                                     "devDependencies": {"vite": "^6"}, "scripts": {"build": "vite build"}},
                    "index.html": "<div id=root></div>"})
    assert [leading(a) for a in vite.applications] == [[("vite", "build-tool", "high")]]


@pytest.mark.parametrize("case, manifest, files, expected", [
    ("react-webpack", {"dependencies": {"react": "^19", "react-dom": "^19"}, "scripts": {"build": "webpack"}},
     [], [("react", "ui-framework", "low")]),
    ("lit", {"dependencies": {"lit": "^3"}, "scripts": {"build": "rollup -c"}}, [],
     [("lit", "ui-framework", "low")]),
    ("preact-and-index", {"dependencies": {"preact": "^10"}, "scripts": {"build": "esbuild"}}, ["index.html"],
     [("preact", "ui-framework", "low")]),
    ("bare-index", {"scripts": {"build": "node build.js"}}, ["index.html"], [("static-site", "static-site", "low")]),
    # Without a build script nothing says it is built.
    ("react-no-build", {"dependencies": {"react": "^19"}, "scripts": {"start": "serve ."}}, ["index.html"], None),
    # A component library (peer dependency) or a published package building
    # against a dev-only UI library is not an application.
    ("component-library", {"peerDependencies": {"react": "^19"}, "devDependencies": {"react": "^19"},
                           "scripts": {"build": "tsup"}}, [], None),
    ("published-dev-ui", {"private": False, "module": "dist/x.js", "devDependencies": {"vue": "^3"},
                          "scripts": {"build": "vite build", "start": "vite"}}, ["index.html"], None),
])
def test_a_built_package_without_a_framework_is_led_by_its_ui_library_or_its_page(case, manifest, files, expected):
    result = analyze({"app/package.json": {"name": case, "private": True, **manifest},
                      **{f"app/{f}": "" for f in files}})
    if expected is None:
        assert result.applications == []
        return
    [app] = result.applications
    assert leading(app) == expected
    assert scripts(app)[0][0] == "build"
    assert codes(result, "TS105") == []


def test_static_site_evidence_names_the_page_and_the_build_script():
    result = analyze({"package.json": {"private": True, "scripts": {"build": "eleventy-less build"}},
                      "index.html": ""})
    [tech] = [t for t in result.applications[0].technologies if t.name == "static-site"]
    assert [(e.kind, e.path, e.detail) for e in tech.evidence] == [
        ("marker-file", "index.html", "marker:index.html"), ("build-script", "package.json", "script:build")]


def test_ui_fallback_never_leads_beside_a_python_application():
    result = analyze({
        "pyproject.toml": '[project]\nname = "svc"\ndependencies = ["django>=5"]\n',
        "manage.py": "",
        "package.json": {"private": True, "dependencies": {"react": "^19"}, "scripts": {"build": "webpack"}},
    })
    [app] = result.applications
    assert leading(app) == [("django", "framework", "high")]
    assert [(t.name, t.role) for t in app.technologies if t.name == "react"] == [("react", "supporting")]


NOTICE = "Node package `{}` has a `{}` script but no known framework; it is not reported as an application"


def test_a_package_that_builds_or_starts_without_a_framework_is_named_in_a_notice():
    result = analyze({
        "pnpm-workspace.yaml": "packages:\n  - 'services/*'\n  - 'libs/*'\n",
        "package.json": {"private": True, "scripts": {"build": "pnpm -r build"}},
        "services/worker/package.json": {"name": "worker", "private": True, "scripts": {"start": "node index.js"}},
        "services/bare/package.json": {"private": True, "scripts": {"build": "tsc", "start": "node dist"}},
        "services/quiet/package.json": {"private": True, "dependencies": {"pg": "8"}},
        "libs/kit-adapter/package.json": {"peerDependencies": {"@sveltejs/kit": "^2"}, "scripts": {"build": "tsc"}},
        "libs/util/package.json": {"main": "index.js", "scripts": {"build": "tsc"}},
        "libs/cli/package.json": {"bin": "cli.js", "scripts": {"build": "tsc"}},
    })
    assert result.applications == []
    assert codes(result, "TS105") == [
        ("services/bare", NOTICE.format("services/bare/package.json", "build")),
        ("services/worker", NOTICE.format("worker", "start")),
    ]
    assert [d.severity for d in result.diagnostics if d.code == "TS105"] == ["info", "info"]


def test_four_applications_side_by_side(tmp_path):
    """A FastAPI backend, an Angular frontend, a Docusaurus site and an
    Express API, each in its own directory."""
    (tmp_path / "backend" / "app").mkdir(parents=True)
    (tmp_path / "backend" / "pyproject.toml").write_text(
        '[project]\nname = "backend"\nversion = "0.1.0"\ndependencies = ["fastapi[standard]>=0.115"]\n')
    (tmp_path / "backend" / "app" / "__init__.py").write_text("")
    (tmp_path / "backend" / "app" / "main.py").write_text("from fastapi import FastAPI\n\napp = FastAPI()\n")
    for source, target in (("angular-app", "frontend"), ("docusaurus-site", "docs"), ("express-api", "api")):
        shutil.copytree(REPOS / source, tmp_path / target)

    result = tessan.scan(str(tmp_path))
    got = {a.application_dir: ([n for n, _, _ in leading(a)], scripts(a)) for a in result.applications}
    assert got == {
        "api": (["express"], [("start", "node ./bin/www")]),
        "backend": (["fastapi"], []),
        "docs": (["docusaurus"], [("build", "docusaurus build")]),
        "frontend": (["angular"], [("build", "ng build")]),
    }
    assert [d.code for d in result.diagnostics] == []
    outcome = request_loop.drive_tree(tmp_path, hints={"script_patterns": ["*.py"]})
    request_loop.assert_matches_scan(tmp_path, outcome)
