"""Whole Python repositories scanned from disk, checked against the expected
`to_json()` committed beside each fixture (see fixtures/python/README.md)."""

import json
import os
import pathlib

import pytest

import tessan

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "python"
NAMES = sorted(p.name for p in FIXTURES.iterdir() if p.is_dir())


def canonical(result):
    doc = json.loads(result.to_json())
    doc["root"] = "<root>"
    return doc


def check_orders(doc):
    """Orders every result must keep, whatever the fixture."""
    dirs = [a["application_dir"] for a in doc["applications"]]
    assert dirs == sorted(dirs)
    for app in doc["applications"]:
        for deps in app["dependencies"]:
            if deps["ecosystem"] != "python":
                continue
            keys = [(d["name"], d["source"]["path"]) for d in deps["declared"]]
            assert keys == sorted(keys)
            paths = [m["path"] for m in deps["manifests"]]
            assert paths == sorted(paths)
        roles = [(t["role"], t["kind"], t["name"]) for t in app["technologies"]]
        assert roles == sorted(roles)


@pytest.mark.parametrize("name", NAMES)
def test_fixture_scans_to_its_golden_document(name):
    got = canonical(tessan.scan(str(FIXTURES / name)))
    check_orders(got)
    expected_path = FIXTURES / f"{name}.json"
    if os.environ.get("TESSAN_UPDATE_GOLDEN"):
        expected_path.write_text(json.dumps(got, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")
    assert got == json.loads(expected_path.read_text(encoding="utf-8"))
