"""Diagnostics for CI systems: GitHub Actions workflow commands and SARIF
2.1.0, rendered from the JSON document as the report is."""

import json
import posixpath

from . import __version__
from ._catalogue import CATALOGUE

GITHUB_LEVELS = {"error": "error", "warning": "warning", "info": "notice"}
SARIF_LEVELS = {"error": "error", "warning": "warning", "info": "note"}
TEMPLATES = {code: template for code, _, template in CATALOGUE}


def located_path(diagnostic, base):
    """The diagnostic's file as seen from where tessan ran: its
    repository-relative path below `base`, the scanned directory."""
    path = diagnostic["path"]
    if posixpath.isabs(path) or base in ("", "."):
        return path
    return posixpath.normpath(posixpath.join(base, path))


def escape_data(text):
    return text.replace("%", "%25").replace("\r", "%0D").replace("\n", "%0A")


def escape_property(text):
    return escape_data(text).replace(":", "%3A").replace(",", "%2C")


def github(doc, *, base="."):
    """One workflow command per diagnostic that names a file."""
    lines = []
    for d in doc.get("diagnostics", []):
        if not d.get("path"):
            continue
        props = [f"file={escape_property(located_path(d, base))}"]
        span = d.get("span")
        if span:
            props += [f"line={span['start_line']}", f"col={span['start_col']}",
                      f"endLine={span['end_line']}", f"endColumn={span['end_col']}"]
        props.append(f"title={escape_property(d['code'])}")
        lines.append(f"::{GITHUB_LEVELS[d['severity']]} {','.join(props)}::{escape_data(d['message'])}\n")
    return "".join(lines)


class SarifLog:
    """One SARIF log of every repository scanned, in one run."""

    def __init__(self):
        self.results = []
        self.codes = set()

    def add(self, doc, *, base="."):
        for d in doc.get("diagnostics", []):
            self.codes.add(d["code"])
            result = {"ruleId": d["code"], "level": SARIF_LEVELS[d["severity"]], "message": {"text": d["message"]}}
            if d.get("path"):
                location = {"artifactLocation": {"uri": located_path(d, base)}}
                span = d.get("span")
                if span:
                    location["region"] = {"startLine": span["start_line"], "startColumn": span["start_col"],
                                          "endLine": span["end_line"], "endColumn": span["end_col"]}
                result["locations"] = [{"physicalLocation": location}]
            self.results.append(result)

    def text(self):
        rules = [{"id": code, "shortDescription": {"text": TEMPLATES.get(code, code)}}
                 for code in sorted(self.codes)]
        log = {
            "$schema": "https://json.schemastore.org/sarif-2.1.0.json",
            "version": "2.1.0",
            "runs": [{"tool": {"driver": {"name": "tessan", "version": __version__, "rules": rules}},
                      "results": self.results}],
        }
        return json.dumps(log, indent=1, ensure_ascii=False) + "\n"
