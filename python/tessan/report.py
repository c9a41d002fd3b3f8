"""The human report of one result, rendered from its JSON document.

It shows nothing the document does not hold, and every error diagnostic.
Texts from the repository pass through `clean`, so a file name or message
cannot move the cursor or recolour the terminal.
"""

import shutil
import textwrap

SEVERITIES = ("error", "warning", "info")
SEVERITY_TITLES = {"error": "errors", "warning": "warnings", "info": "info"}

# SGR codes (ECMA-48).
STYLES = {"bold": "1", "dim": "2", "red": "31", "yellow": "33", "cyan": "36", "green": "32"}
SEVERITY_STYLES = {"error": "red", "warning": "yellow", "info": "dim"}

LABEL_WIDTH = 18


def width_of(stream):
    """The terminal's width for a terminal, else 80; never below 60."""
    if stream.isatty():
        return max(60, shutil.get_terminal_size((80, 24)).columns)
    return 80


def clean(text):
    """`text` with control, format and line-separator characters written as
    escapes (\\x1b, \\u202e), so that repository texts print as inert text."""
    out = []
    for char in text:
        # isprintable() is false for the categories Cc, Cf, Cs, Co, Cn, Zl,
        # Zp and every separator but the space.
        if char.isprintable():
            out.append(char)
        else:
            code = ord(char)
            out.append(f"\\x{code:02x}" if code < 0x100 else f"\\u{code:04x}" if code < 0x10000 else f"\\U{code:08x}")
    return "".join(out)


class Writer:
    def __init__(self, color, width):
        self.color = color
        self.width = width
        self.lines = []

    def style(self, text, *names):
        if not self.color or not names:
            return text
        codes = ";".join(STYLES[name] for name in names)
        return f"\x1b[{codes}m{text}\x1b[0m"

    def line(self, text=""):
        self.lines.append(text)

    def field(self, label, value, indent=2):
        """`label` in a column, `value` wrapped beside it."""
        lead = " " * indent + label.ljust(LABEL_WIDTH - indent)
        if len(lead) > LABEL_WIDTH:
            lead += " "
        wrapped = textwrap.wrap(value, width=max(20, self.width - LABEL_WIDTH), break_on_hyphens=False,
                                break_long_words=False) or [""]
        self.lines.append(self.style(lead, "dim") + wrapped[0])
        for rest in wrapped[1:]:
            self.lines.append(" " * LABEL_WIDTH + rest)

    def wrapped(self, text, indent, hanging=None, styles=()):
        """`text` wrapped to the width, then styled line by line (escape
        sequences take no columns)."""
        hanging = indent if hanging is None else hanging
        for line in textwrap.wrap(text, width=self.width, initial_indent=" " * indent,
                                  subsequent_indent=" " * hanging, break_on_hyphens=False,
                                  break_long_words=False) or [""]:
            lead = len(line) - len(line.lstrip(" "))
            self.lines.append(line[:lead] + self.style(line[lead:], *styles))

    def text(self):
        return "\n".join(self.lines) + "\n"


def span_text(span):
    return f":{span['start_line']}:{span['start_col']}" if span else ""


def technologies(app):
    out = []
    for role in ("primary", "supporting"):
        items = [f"{clean(t['name'])} ({clean(t['kind'])}, {clean(t['confidence'])})"
                 for t in app.get("technologies", []) if t["role"] == role]
        if items:
            out.append((role, ", ".join(items)))
    return out


def entrypoint(ep):
    factory = ", factory" if ep.get("is_factory") else ""
    return clean(f"{ep['as_string']} ({ep['source']}{factory}; import root {ep['import_root']})")


def package_managers(app):
    seen = []
    for deps in app.get("dependencies", []):
        if deps.get("package_manager"):
            version = deps.get("package_manager_version")
            seen.append(f"{deps['package_manager']}{' ' + version if version else ''} ({deps['ecosystem']})")
    for script in app.get("build_scripts", []):
        if script.get("package_manager"):
            version = script.get("package_manager_version")
            text = f"{script['package_manager']}{' ' + version if version else ''}"
            if not any(s.startswith(text + " (") for s in seen):
                seen.append(text)
    return clean(", ".join(dict.fromkeys(seen)))


def dependencies(app):
    parts = []
    for deps in app.get("dependencies", []):
        manifests = ", ".join(m["path"] for m in deps.get("manifests", []))
        count = len(deps.get("declared", []))
        parts.append(f"{deps['ecosystem']}: {count} declared" + (f" in {manifests}" if manifests else ""))
    return clean("; ".join(parts))


def runtime(app):
    parts = []
    python, node = app.get("python"), app.get("node")
    if python:
        if python.get("requires_python"):
            parts.append(f"requires-python {python['requires_python']}")
        parts += [f"{pin['source']} {pin['value']}" for pin in python.get("version_pins", [])]
    if node:
        if node.get("requires_node"):
            parts.append(f"engines.node {node['requires_node']}")
        parts += [f"{pin['source']} {pin['value']}" for pin in node.get("version_pins", [])]
    return clean("; ".join(parts))


def env_var_rows(app):
    """One row per variable: names, requirement, exposure and secrecy when
    known, and where it is read; required ones first, each group in the
    document's order."""
    rows = []
    for var in app.get("env_vars", []):
        requirement = "required" if var.get("required") else "default" if var.get("has_default") else "optional"
        marks = [word for word, shown in (("client", var.get("exposure") == "client"),
                                          ("secret", var.get("secret"))) if shown]
        span = var.get("origin_span")
        where = var.get("origin_path", "") + (f":{span['start_line']}" if span else "")
        rows.append((clean(" | ".join(var.get("names", []))), requirement, ", ".join(marks), clean(where)))
    return sorted(rows, key=lambda row: row[1] != "required")


def render_env_vars(w, app):
    rows = env_var_rows(app)
    required = sum(row[1] == "required" for row in rows)
    w.field("env vars", f"{len(rows)} ({required} required)")
    widths = [max(len(row[i]) for row in rows) for i in range(3)]
    for row in rows:
        cells = [row[i].ljust(widths[i]) for i in range(3) if widths[i]] + [row[3]]
        # Names and paths are never wrapped: a long line runs on rather
        # than breaking a path a reader would copy.
        w.line(" " * 4 + "  ".join(cells).rstrip())


def is_low_confidence(app):
    """Whether every primary technology of the application was found with
    low confidence."""
    primary = [t for t in app.get("technologies", []) if t["role"] == "primary"]
    return bool(primary) and all(t["confidence"] == "low" for t in primary)


PLAN_COMMANDS = ("install", "build", "start", "dev", "release")


def plan_lines(app):
    """(label, value, source) for each part of the application's deploy plan
    that is set: its commands (with the directory they run in when that is
    not the application's), then output, how it serves, and port."""
    plan = app.get("deploy") or {}
    home = app["application_dir"]
    lines = []
    for part in PLAN_COMMANDS:
        command = plan.get(part)
        if not command:
            continue
        text = command["command"]
        if command.get("cwd", ".") != home:
            text += f"  (in {command['cwd']})"
        source = command["source"] + (f" {command['source_path']}" if command.get("source_path") else "")
        lines.append((part, clean(text), clean(source)))
    if plan.get("output_dir"):
        lines.append(("output", clean(plan["output_dir"]), ""))
    if plan.get("serves"):
        lines.append(("serves", clean(plan["serves"]), ""))
    if plan.get("port") is not None:
        lines.append(("port", str(plan["port"]), clean(plan.get("port_source") or "")))
    return lines


def render_plan(w, app, indent=2):
    """The deploy plan of one application, each part with its source dim."""
    for label, value, source in plan_lines(app):
        w.field(label, value + (w.style(f"  {source}", "dim") if source else ""), indent=indent)


def render_plans(doc, *, color=False, title=None):
    """Only the deploy plans of a document: one block per application, its
    directory first, ready to copy into a deployment form."""
    w = Writer(color, 10_000)
    w.line(w.style(clean(title if title is not None else doc.get("root", ".")), "bold"))
    for app in doc.get("applications", []):
        w.line()
        w.line(w.style(clean(app["application_dir"]), "bold", "cyan") +
               (f"  {clean(app['name'])}" if app.get("name") else ""))
        w.field("directory", clean(app["application_dir"]))
        render_plan(w, app)
    if not doc.get("applications"):
        w.line()
        w.line("no applications found")
    return w.text()


def render_application(w, app):
    title = app["application_dir"]
    name = app.get("name")
    title_style = ("dim",) if is_low_confidence(app) else ("bold", "cyan")
    w.line(w.style(clean(title), *title_style) + (f"  {clean(name)}" if name else ""))
    render_plan(w, app)
    for role, text in technologies(app):
        w.field(role, text)
    if app.get("entrypoint"):
        w.field("entrypoint", entrypoint(app["entrypoint"]))
    for label, text in (("package manager", package_managers(app)), ("dependencies", dependencies(app)),
                        ("runtime", runtime(app))):
        if text:
            w.field(label, text)
    for script in app.get("build_scripts", []):
        w.field("script " + clean(script["name"]), clean(script["command"]))
    if app.get("env_vars"):
        render_env_vars(w, app)
    errors = sum(d["severity"] == "error" for d in app.get("diagnostics", []))
    if errors:
        w.field("problems", w.style(f"{errors} error{'s' if errors != 1 else ''} (see below)", "red"))


def render_diagnostics(w, diagnostics):
    for severity in SEVERITIES:
        group = [d for d in diagnostics if d["severity"] == severity]
        if not group:
            continue
        w.line(w.style(f"{SEVERITY_TITLES[severity]} ({len(group)})", "bold", SEVERITY_STYLES[severity]))
        for d in group:
            w.wrapped(f"{d['code']}  {clean(d['message'])}", indent=2, hanging=9)
            if d.get("path"):
                w.wrapped("at " + clean(d["path"]) + span_text(d.get("span")), indent=9, styles=("dim",))


def summary(doc):
    apps = len(doc.get("applications", []))
    counts = {s: sum(d["severity"] == s for d in doc.get("diagnostics", [])) for s in SEVERITIES}
    words = [f"{apps} application{'s' if apps != 1 else ''}"]
    words += [f"{counts['error']} error{'s' if counts['error'] != 1 else ''}",
              f"{counts['warning']} warning{'s' if counts['warning'] != 1 else ''}",
              f"{counts['info']} info"]
    return ", ".join(words)


# Members shown when the list is collapsed.
MEMBERS_SHOWN = 5


def workspace_text(workspace, all_members):
    kind = clean(workspace["kind"]) + (", virtual root" if workspace.get("virtual_root") else "")
    members = [clean(m) for m in workspace.get("members", [])]
    count = f"{len(members)} member{'s' if len(members) != 1 else ''}"
    if not members:
        return f"{kind}; no members"
    if all_members or len(members) <= MEMBERS_SHOWN:
        return f"{kind}; {count}: {', '.join(members)}"
    shown = ", ".join(members[:MEMBERS_SHOWN])
    return f"{kind}; {count}: {shown} and {len(members) - MEMBERS_SHOWN} more (--members lists all)"


def render(doc, *, color=False, width=80, title=None, members=False):
    """The report of one JSON document (a dict) as text ending in a newline.

    Applications come first, those found with low confidence last under
    "also found"; the workspace follows, its members collapsed to a count
    and the first few unless `members` is set."""
    w = Writer(color, width)
    head = clean(title if title is not None else doc.get("root", "."))
    origin = doc.get("scan_origin", ".")
    if origin != ".":
        head += f"  (analysed from the workspace root {clean(doc.get('upload_root', '.'))})"
    if doc.get("completeness") == "partial":
        head += "  " + w.style("[partial]", "yellow")
    w.line(w.style(head, "bold"))
    applications = doc.get("applications", [])
    confident = [app for app in applications if not is_low_confidence(app)]
    doubtful = [app for app in applications if is_low_confidence(app)]
    for app in confident:
        w.line()
        render_application(w, app)
    if doubtful:
        w.line()
        w.line(w.style("also found (low confidence)", "bold", "dim"))
        for app in doubtful:
            w.line()
            render_application(w, app)
    if not applications:
        w.line()
        w.line("no applications found")
    workspace = doc.get("workspace")
    if workspace:
        w.line()
        w.field("workspace", workspace_text(workspace, members), indent=0)
    if doc.get("diagnostics"):
        w.line()
        render_diagnostics(w, doc["diagnostics"])
    if doc.get("file_requests"):
        w.line()
        w.line(f"{len(doc['file_requests'])} files still requested")
    w.line()
    w.line(w.style(summary(doc), "bold"))
    return w.text()


def render_failure(path, error, *, color=False):
    """The report of a repository that gave no result."""
    w = Writer(color, 80)
    w.line(w.style(clean(path), "bold"))
    w.line(w.style("cannot be analysed: ", "red") + clean(error))
    return w.text()
