"""Golden documents: a scan's `to_json()` compared with the expected document
checked in beside a fixture. Set TESSAN_UPDATE_GOLDEN=1 to rewrite the
expected documents from the results, then review the diff."""

import json
import os


def document(result):
    """The result as a JSON document, its machine-dependent root blanked."""
    doc = json.loads(result.to_json())
    doc["root"] = "<root>"
    return doc


def expected_document(got, path):
    """The expected document stored at `path`; rewritten from `got` first
    when TESSAN_UPDATE_GOLDEN is set."""
    if os.environ.get("TESSAN_UPDATE_GOLDEN"):
        path.parent.mkdir(exist_ok=True)
        path.write_text(json.dumps(got, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")
    return json.loads(path.read_text(encoding="utf-8"))


def check_common_orders(doc):
    """Orders every result keeps, whatever the ecosystem: applications by
    directory, technologies by role, kind and name."""
    dirs = [a["application_dir"] for a in doc["applications"]]
    assert dirs == sorted(dirs)
    for app in doc["applications"]:
        roles = [(t["role"], t["kind"], t["name"]) for t in app["technologies"]]
        assert roles == sorted(roles)
