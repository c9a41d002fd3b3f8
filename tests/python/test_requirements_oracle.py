"""Requirement splitting against `packaging.requirements.Requirement`: on
ordinary requirement strings the name (after normalisation) and the extras
agree. A few strings are deliberately read differently (listed below)."""
import pytest
from packaging.requirements import InvalidRequirement, Requirement
from packaging.utils import canonicalize_name

from support import pymanifest_probe

ORDINARY = [
    "Django", "django>=4.2", "Flask_SQLAlchemy==3.1", "zope.interface", "ruamel.yaml>=0.17,<0.18",
    "requests[security,socks]>=2.8; python_version>='3'", "requests [ security , socks ] >= 2.8",
    "uvicorn[standard]", "fastapi[all]~=0.110", "pkg @ https://example.com/pkg-1.0.tar.gz",
    "pkg@file:///tmp/p.whl", "black ; python_version >= '3.8'", "numpy (>=1.20)", "A.B-C_D", "x1", "1password",
    "pytest!=7.0.0", "typing-extensions; python_version < '3.10'", "Pillow==10.*", "a===1.0",
    "  padded  ", "psycopg[binary,pool]", "foo[]", "celery[redis]>=5.3 ; sys_platform != 'win32'",
]

# Strings read differently from packaging, on purpose: splitting never
# validates what follows the name, and separators at the ends of a name
# vanish in normalisation.
DEPARTURES = [
    ("foo_ >=1", ("ok", "foo", ">=1")),  # packaging: name "foo-"
    ("foo. ", ("ok", "foo", "")),  # packaging refuses
    ("name;", ("ok", "name", ";")),  # packaging refuses
    ("foo [bar", ("ok", "foo", "[bar")),  # packaging refuses
    ("foo[,]", ("ok", "foo", "")),  # packaging refuses
    ("flask >= not a version", ("ok", "flask", ">= not a version")),  # packaging refuses
]

# Not requirements for either.
REFUSED_BY_BOTH = ["-e .", "./local/pkg", "git+ssh://git/repo.git", "pkg#egg=pkg", "name,other", "café>=1",
                   "# comment", "", "   "]


def test_names_and_extras_agree_with_packaging():
    results = pymanifest_probe.run("split", ORDINARY)
    for text, got in zip(ORDINARY, results):
        req = Requirement(text)
        assert got[0] == "ok", text
        assert got[1] == canonicalize_name(req.name), text
        assert sorted(got[3:]) == sorted(req.extras), text


def test_specifier_markers_and_urls_stay_in_the_rest():
    results = pymanifest_probe.run("split", ORDINARY)
    for text, got in zip(ORDINARY, results):
        req = Requirement(text)
        rest = got[2]
        if req.marker is not None:
            assert ";" in rest, text
        if req.url:
            assert rest.startswith("@"), text
        if str(req.specifier):
            assert rest, text


@pytest.mark.parametrize(("text", "expected"), DEPARTURES)
def test_deliberate_departures(text, expected):
    [got] = pymanifest_probe.run("split", [text])
    assert got == expected


def test_strings_that_are_not_requirements():
    assert pymanifest_probe.run("split", REFUSED_BY_BOTH) == [("none",)] * len(REFUSED_BY_BOTH)
    for text in REFUSED_BY_BOTH:
        with pytest.raises(InvalidRequirement):
            Requirement(text)
