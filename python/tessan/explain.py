"""`tessan explain`: what each diagnostic code means and what to do about it."""

import textwrap

from ._catalogue import CATALOGUE

# When each code fires, and what to do. A code without an entry is still
# explained by its severity and template.
DESCRIPTIONS = {
    "TS100": "Nothing in the scanned directory looks like a Python project or a Node package. "
             "Check that you scanned the repository root, and that ignore files or --max-depth "
             "do not hide the manifests.",
    "TS101": "One application declares two or more primary frameworks, so it is unclear which one "
             "serves it. Split the applications into their own directories, or drop the framework "
             "that is not used.",
    "TS102": "Projects or packages were found, but none is an application of a supported framework "
             "(libraries, tools, or an unsupported framework). Nothing to do if that is expected.",
    "TS103": "FastAPI is declared as a dependency, but no module binds a FastAPI application object. "
             "Create the app (app = FastAPI()) in a conventional place such as main.py or app/main.py, "
             "or name it with [tool.fastapi] entrypoint in pyproject.toml.",
    "TS104": "Only APIRouter objects were found: a router library with no FastAPI application. "
             "Include the routers in an app object if this directory is meant to be deployed.",
    "TS105": "A Node package has a build or start script but no framework this tool knows, so it is "
             "not reported as an application. Nothing to do if it is not deployed; otherwise its "
             "framework is not recognised yet.",
    "TS111": "The application object was found by static analysis, but not where runtime tools "
             "look. Add the suggested [tool.fastapi] entrypoint line to pyproject.toml.",
    "TS112": "The only entrypoint is a factory function; runners that import an instance will not "
             "call it. Bind an instance at module level, or start the server with a factory option.",
    "TS113": "The framework is declared and something shows how the application starts (a deploy "
             "file names a target, a factory needs arguments, or only routers were found), but no "
             "module binds an application object a server can import. Bind an instance at module "
             "level, or give the factory defaults for its parameters.",
    "TS114": "The application object is bound only under some branches of a module-level if, try or "
             "match, so it may be missing when the server imports the module. Bind it in every "
             "branch, or unconditionally.",
    "TS200": "A module read to find the entrypoint does not parse as Python. Fix the syntax error at "
             "the position shown.",
    "TS201": "pyproject.toml is not valid TOML, so its dependencies and settings are unknown. Fix the "
             "error the message describes.",
    "TS202": "pyproject.toml has no [project] table and declares no workspace, so it names no "
             "installable project. Add a [project] table, or ignore the remark for tool-only files.",
    "TS203": "A package.json or pnpm-workspace.yaml could not be parsed; the package or workspace is "
             "analysed without it. Fix the error the message describes.",
    "TS300": "Both pyproject.toml and requirements.txt declare dependencies in one directory; "
             "installers may use either. Keep one source of dependencies.",
    "TS301": "The framework is declared only in an optional group or extra, which a plain install "
             "does not include. Move it to the main dependencies.",
    "TS302": "The Pipfile is not valid TOML, so its dependencies are unknown and pipenv install would "
             "fail. Fix the error the message describes (a byte-order mark at the start counts).",
    "TS306": "The project uses poetry, pdm or pipenv rather than uv. A remark, no action needed.",
    "TS307": "The framework is declared only in files that standard installers do not read, so a "
             "deployment would not install it. Declare it in pyproject.toml or requirements.txt.",
    "TS308": "Lock files or declarations of several Node package managers were found. Keep one lock "
             "file, or set the packageManager field of package.json.",
    "TS309": "The application declares no production server for its entrypoint (uvicorn, gunicorn, "
             "hypercorn, granian, daphne, waitress, uwsgi or fastapi[standard]), so the plan's start "
             "command names a conventional one that a production install would not bring. Add the "
             "server named to the main dependencies.",
    "TS400": "A uv workspace member directory holds no pyproject.toml. Add one, or remove the "
             "directory from [tool.uv.workspace] members.",
    "TS401": "A workspace member declares its own [tool.uv.workspace]; uv does not nest workspaces. "
             "Remove the inner workspace table.",
    "TS402": "A workspace members pattern matches no directory. Fix or remove the pattern.",
    "TS500": "The --application-dir given does not exist in the scanned tree. Check the path; it is "
             "relative to the scanned directory.",
    "TS501": "The --application-dir given is absolute or climbs out of the scanned directory. Give a "
             "path inside the repository.",
    "TS502": "The --application-dir given exists but holds no detected application. Check the path, "
             "or see the other diagnostics for why the directory was not recognised.",
    "TS503": "The module of the given entrypoint was not found under any import root of the project. "
             "Check the module path (dotted, relative to the import root).",
    "TS504": "The module of the given entrypoint exists but does not bind the attribute at module "
             "level. Check the attribute name after the colon.",
    "TS505": "The entrypoint attribute exists but is bound to something that does not look like an "
             "application object. Check that it names the app.",
    "TS506": "A Flask or Django application was detected but what the server must import could not be "
             "resolved. The message says what was looked for; add the app object, factory, settings "
             "module or WSGI_APPLICATION it names, or pass --entrypoint.",
    "TS507": "The --entrypoint given does not name an application object of the framework the project "
             "has. Check the module and attribute, and that it names the app of that framework.",
    "TS508": "FLASK_APP in .flaskenv does not name a module or file that binds a Flask application. "
             "Fix the value, or remove it to let the conventional places be searched.",
    "TS600": "The search for environment variables stopped at its per-application budget of files or "
             "bytes; variables read only in the files left out are missing from the result.",
    "TS602": "A variable name was refused: empty, longer than 256 bytes, or holding `=` or a control "
             "character, so no environment can hold it. One diagnostic stands for every read of the "
             "name in the file.",
    "TS603": "The variable search stopped at a work budget (10,000 reads per file, 100,000 per "
             "application, 4,000,000 field merges for the settings classes of an application); "
             "variables beyond it are missing from the result.",
    "TS700": "A Python version pin (such as .python-version) does not satisfy the project's "
             "requires-python. Align the two.",
    "TS800": "The scanned directory is missing or cannot be read. Check the path and permissions.",
    "TS801": "A file or directory could not be read or was skipped (permissions, a link leaving the "
             "root, an unreadable manifest, a source file in a coding that cannot be decoded); the "
             "result may miss what it holds.",
    "TS802": "The walk stopped at --max-files; the result is partial. Raise the limit or narrow the "
             "scan.",
}

WIDTH = 80


def describe(code):
    """The explanation of one code (ASCII case ignored), or None when unknown."""
    wanted = code.strip().upper()
    for known, severity, template in CATALOGUE:
        if known == wanted:
            lines = [f"{known} ({severity})", "", *textwrap.wrap(template, WIDTH, initial_indent="  ",
                                                                 subsequent_indent="  ")]
            if known in DESCRIPTIONS:
                lines += ["", *textwrap.wrap(DESCRIPTIONS[known], WIDTH)]
            if "{" in template:
                lines += ["", "In the message, {} stands for a detail of the case at hand."]
            return "\n".join(lines) + "\n"
    return None


def listing():
    """Every code, one line each: code, severity, template."""
    lines = []
    for code, severity, template in CATALOGUE:
        text = f"{code}  {severity:<7}  {template}"
        lines.append(text if len(text) <= WIDTH else text[: WIDTH - 3] + "...")
    return "\n".join(lines) + "\n"
