"""Whole Python repositories scanned from disk, checked against the expected
`to_json()` committed beside each fixture (see fixtures/python/README.md)."""

import pathlib

import pytest

import tessan
from support.golden import check_common_orders, document, expected_document

FIXTURES = pathlib.Path(__file__).parent / "fixtures" / "python"
NAMES = sorted(p.name for p in FIXTURES.iterdir() if p.is_dir())


def check_orders(doc):
    """Orders every result must keep, whatever the fixture."""
    check_common_orders(doc)
    for app in doc["applications"]:
        for deps in app["dependencies"]:
            if deps["ecosystem"] != "python":
                continue
            keys = [(d["name"], d["source"]["path"]) for d in deps["declared"]]
            assert keys == sorted(keys)
            paths = [m["path"] for m in deps["manifests"]]
            assert paths == sorted(paths)


@pytest.mark.parametrize("name", NAMES)
def test_fixture_scans_to_its_golden_document(name):
    got = document(tessan.scan(str(FIXTURES / name)))
    check_orders(got)
    assert got == expected_document(got, FIXTURES / f"{name}.json")
