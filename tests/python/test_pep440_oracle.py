"""The PEP 440 engine against the `packaging` library: the same parse
verdict and normal form for versions, the same verdict for specifier sets,
and the same containment answer with pre-releases judged like any other
version (`contains(v, prereleases=True)`), which is how a pinned interpreter
version is checked against requires-python."""
import itertools

import pytest
from packaging.specifiers import InvalidSpecifier, SpecifierSet
from packaging.version import InvalidVersion, Version

from support import pymanifest_probe

VERSIONS = [
    # ordinary and normalised spellings
    "1", "1.0", "1.0.0", "01.02.003", "v1.2", "V1.2", " 1.2 ", "\t1.2\n", "1.2\u00a0",
    "2!1.0", "0!1.0", "1!2.3.4", "10000000000000000000000000000000001.0",
    # pre-releases in every spelling
    "1.0a1", "1.0A1", "1.0alpha1", "1.0-alpha-1", "1.0.a.1", "1.0_a_1", "1.0a", "1.0b2", "1.0beta",
    "1.0c1", "1.0rc1", "1.0RC1", "1.0pre1", "1.0preview2", "1.0.rc.1", "1.0-rc-1",
    # post-releases and development releases
    "1.0.post1", "1.0post", "1.0-1", "1.0-r1", "1.0rev2", "1.0.r", "1.0_post_3", "1.0.dev0", "1.0dev",
    "1.0-dev-3", "1.0a1.dev2", "1.0.post1.dev3", "1.0a1.post2.dev3", "1.0rc1-1",
    # local labels
    "1.0+local", "1.0+Ubuntu.1", "1.0+abc.01.x", "1.0+a-b_c.d", "1.0+1", "1.0.post1+local",
    # invalid
    "", " ", "v", "1.", ".1", "1..0", "1.0+", "1.0+abc.", "1.0+ab!c", "1.0-", "1.0a1a2", "1.0.post1.post2",
    "1.0dev1dev2", "1.0.*", "1.0 a1", "1,0", "1.0-r1-1", "a1.0", "1!", "!1", "1!2!3", "1.0+local+more",
    "1.0\u0661", "\u0661.0", "vv1.0", "1.0.x", "1.0rc1 .post1",
]

SPECIFIERS = [
    "", " ", ">=1.0", ">= 1.0", " >=1.0 ", ">=1.0,<2.0", ">=1.0 , <2.0", ">=1.0,,<2", ",", "<=1.0", "<1.0", ">1.0",
    "==1.0", "==1.0.0", "== 1.0", "==1.0+local", "==1.0.*", "==1.*", "==1.0.0.*", "!=1.0", "!=1.0.*",
    "!=1.0+local", "~=1.0", "~=1.4.5", "~=1.4.5a4", "~=2.2.post3", "~=1!1.4", "~=1.0.dev1", "===1.0",
    "===1.0.0", "===foobar", "===", "<1.0rc1", ">1.0.post1", ">1.0a1", "<1.0.post1", ">=1.0.dev0", "==1!1.0",
    "<=2!0", ">1.0.dev1", "<1.0.dev1", "==v1.0", "==1.0-1", ">=V1.0",
    # invalid
    "1.0", "=1.0", "=>1.0", "~=1", "~=1.0.*", ">=1.0.*", ">=1.0+local", "<1.0+local", "~=1.0+local",
    "==1.0a1.*", "==1.*.0", ">=1.0 <2.0", ">=1.0;", "=== 1 0", "===1)", ">=", "==", ">= 1.0 .0", ">>1.0",
    "<==1.0", "== 1.0 .*", "!~1.0",
]

CONTAINS_VERSIONS = [
    "0.9", "1.0.dev0", "1.0a1", "1.0rc1", "1.0", "1.0.0", "1.0+local", "1.0+zzz", "1.0.post1", "1.0.post1.dev0",
    "1.0.post1+local", "1.1", "1.4.5", "1.4.6", "1.5", "1.9", "2.0.dev0", "2.0a1", "2.0", "2.2.post3", "2.3",
    "1!1.5", "1!1.0", "2!0", "3.12.0rc1", "0.0.dev0",
]

# Clauses where packaging departs from PEP 440 and this engine keeps to it:
# with a suffix spelled `r`, `rev`, `c`, `pre` or `preview`, or a leading
# `v`, packaging's ~= takes the wrong prefix (PEP 440: "the suffix is
# ignored when determining the required prefix match").
PEP440_OVER_PACKAGING = {
    ("~=1.4.r1", "1.5"): True,
    ("~=1.4.preview1", "1.5"): True,
    ("~=v1.4", "1.5"): True,
}


def test_versions_parse_and_normalise_as_packaging_does():
    results = pymanifest_probe.run("version", VERSIONS)
    for text, got in zip(VERSIONS, results):
        try:
            expected = ("ok", str(Version(text)))
        except InvalidVersion:
            expected = ("error",)
        assert got == expected, text


def test_version_order_matches_packaging():
    texts = [t for t in VERSIONS if _valid_version(t)] + CONTAINS_VERSIONS
    # Sorting by our answers to "== exactly" and "<" clauses would need many
    # probe calls; instead check every pair through <, == and > clauses.
    pairs = list(itertools.product(texts, repeat=2))
    queries = []
    for a, b in pairs:
        nb = str(Version(b))
        if "+" in nb:  # ordered clauses refuse local labels
            continue
        queries += [f"<={nb}\x1f{a}", f">={nb}\x1f{a}"]
    results = pymanifest_probe.run("contains", queries)
    for query, got in zip(queries, results):
        spec, _, version = query.partition("\x1f")
        assert got == ("ok", str(SpecifierSet(spec).contains(Version(version), prereleases=True)).lower()), query


def _valid_version(text):
    try:
        Version(text)
        return True
    except InvalidVersion:
        return False


def test_specifier_sets_parse_as_packaging_does():
    results = pymanifest_probe.run("contains", SPECIFIERS)
    for text, got in zip(SPECIFIERS, results):
        try:
            SpecifierSet(text)
            expected = ("ok",)
        except InvalidSpecifier:
            expected = ("error", "specifier")
        assert got == expected, repr(text)


def test_containment_matches_packaging_with_prereleases_included():
    specs = [s for s in SPECIFIERS if _valid_specifier(s)]
    queries = [f"{s}\x1f{v}" for s in specs for v in CONTAINS_VERSIONS]
    results = pymanifest_probe.run("contains", queries)
    for query, got in zip(queries, results):
        spec, _, version = query.partition("\x1f")
        expected = SpecifierSet(spec).contains(Version(version), prereleases=True)
        assert got == ("ok", str(expected).lower()), query


@pytest.mark.parametrize(("spec", "version"), sorted(PEP440_OVER_PACKAGING))
def test_compatible_release_ignores_suffix_spellings_as_pep440_says(spec, version):
    [got] = pymanifest_probe.run("contains", [f"{spec}\x1f{version}"])
    assert got == ("ok", str(PEP440_OVER_PACKAGING[(spec, version)]).lower())
    assert SpecifierSet(spec).contains(Version(version), prereleases=True) != PEP440_OVER_PACKAGING[(spec, version)]


def _valid_specifier(text):
    try:
        SpecifierSet(text)
        return True
    except InvalidSpecifier:
        return False
