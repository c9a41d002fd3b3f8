"""The read-only result classes: attributes in declaration order, fresh
copies on every read, no instantiation, no assignment, and the two
representations."""

import pathlib
import re
import unicodedata

import pytest

from support.records import FIELDS, attribute_names, is_record
from tessan import _tessan


def sample(text="sample message"):
    return _tessan._sample_result(text)


def instances(obj, seen=None):
    """Every record object reachable from `obj`, by class name."""
    seen = {} if seen is None else seen
    seen.setdefault(type(obj).__name__, obj)
    for name in attribute_names(type(obj)):
        value = getattr(obj, name)
        for item in value if isinstance(value, list) else [value]:
            if is_record(item):
                instances(item, seen)
    return seen


def test_every_class_has_its_fields_in_declaration_order():
    assert {name: attribute_names(getattr(_tessan, name)) for name in FIELDS} == FIELDS


def test_sample_reaches_every_class():
    assert set(instances(sample())) == set(FIELDS)


def test_attribute_values_have_the_python_types():
    result = sample()
    api, web = result.applications
    assert result.schema_version == 4 and type(result.schema_version) is int
    assert api.name == "sample message" and web.name is None
    assert api.entrypoint.is_factory is False and web.entrypoint is None
    assert result.workspace.virtual_root is True
    assert result.workspace.members == [".", "packages/api"]
    assert api.dependencies[0].package_manager_version is None
    assert web.build_scripts[0].argv == ["vite", "build"] and web.build_scripts[1].argv is None
    assert api.python.version_pins[0].value == "3.12" and api.node is None
    assert web.node.requires_node is None and web.python is None
    span = api.technologies[0].evidence[0].span
    assert (span.start_line, span.start_col, span.end_line, span.end_col) == (3, 1, 3, 20)
    assert result.diagnostics[0].path is None and result.diagnostics[0].span is None


def test_reads_are_fresh_copies():
    result = sample()
    first, second = result.applications, result.applications
    assert first is not second and first[0] is not second[0]
    first[0].technologies.append("junk")
    first.clear()
    assert len(result.applications) == 2
    technologies = result.applications[0].technologies
    technologies.append(None)
    assert len(result.applications[0].technologies) == 2
    members = result.workspace.members
    members[0] = "changed"
    assert result.workspace.members[0] == "."


def test_nested_objects_outlive_their_parent():
    span = sample().applications[0].technologies[0].evidence[0].span
    evidence = sample().applications[0].evidence
    assert span.end_col == 20
    assert evidence[0].path == "packages/api/pyproject.toml"


@pytest.mark.parametrize("name", sorted(FIELDS))
def test_classes_cannot_be_instantiated(name):
    cls = getattr(_tessan, name)
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        cls.__new__(cls)


@pytest.mark.parametrize("name", sorted(FIELDS))
def test_attributes_cannot_be_set_or_deleted(name):
    obj = instances(sample())[name]
    for attribute in FIELDS[name] + ["extra"]:
        with pytest.raises(AttributeError):
            setattr(obj, attribute, None)
        with pytest.raises(AttributeError):
            delattr(obj, attribute)


def test_classes_cannot_be_changed_or_subclassed():
    with pytest.raises(TypeError):
        _tessan.ScanResult.status = property(lambda self: "x")
    with pytest.raises(TypeError):
        type("Sub", (_tessan.Span,), {})


def test_identity_semantics_only():
    result = sample()
    a, b = result.diagnostics[0], result.diagnostics[0]
    assert a != b and a == a
    assert hash(a) != hash(b) or a is b


def test_scan_result_repr():
    assert repr(sample()) == "ScanResult(applications=2, diagnostics=2)"
    result = _tessan.analyze([{"path": "pyproject.toml", "size": 10}])
    assert repr(result) == f"ScanResult(applications={len(result.applications)}, diagnostics={len(result.diagnostics)})"


def test_diagnostic_repr_with_and_without_path():
    text = "no recognizable application manifest found in scan root"
    assert repr(sample(text).diagnostics[0]) == f'Diagnostic(TS100 [info] "{text}")'
    assert repr(sample().diagnostics[1]) == (
        'Diagnostic(TS200 [error] "Python syntax error: invalid syntax" at packages/api/app/main.py)')
    assert repr(sample().applications[0].diagnostics[0]) == (
        'Diagnostic(TS101 [warning] "multiple primary technologies detected in one application: fastapi, flask"'
        " at packages/api)")


@pytest.mark.parametrize(
    "message, literal",
    [
        ('say "hi"\n', r'"say \"hi\"\n"'),
        ("back\\slash\ttab\rcr\0nul", r'"back\\slash\ttab\rcr\0nul"'),
        ("\x01\x1b\x7f\x85", r'"\u{1}\u{1b}\u{7f}\u{85}"'),
        ("a\u00a0b\u2003c d", r'"a\u{a0}b\u{2003}c d"'),
        ("\u2028\u2029", r'"\u{2028}\u{2029}"'),
        ("\u200b\u200d\ufeff\U000e0001", r'"\u{200b}\u{200d}\u{feff}\u{e0001}"'),
        ("\ue000\U0010fffd\U000f0000", r'"\u{e000}\u{10fffd}\u{f0000}"'),
        ("\u0378\uffff\U0010ffff", r'"\u{378}\u{ffff}\u{10ffff}"'),
        ("e\u0301 \u20dd \u0bbe", r'"e\u{301} \u{20dd} \u{bbe}"'),
        ("é ß 日本 🎉 ﬁ \u0903", '"é ß 日本 🎉 ﬁ \u0903"'),
        ("/\u00ad", r'"/\u{ad}"'),
    ],
)
def test_diagnostic_repr_escapes(message, literal):
    assert repr(sample(message).diagnostics[0]) == f"Diagnostic(TS100 [info] {literal})"


# The Unicode version of the module's tables.
UNICODE_TABLES_VERSION = re.search(
    r'kVersion = "([0-9.]+)"',
    (pathlib.Path(__file__).resolve().parents[2] / "src" / "lib" / "unicode" / "tables.cpp").read_text()).group(1)
ESCAPED_CATEGORIES = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Mn", "Me"}
SPECIAL = {"\\": "\\\\", '"': '\\"', "\t": "\\t", "\r": "\\r", "\n": "\\n", "\0": "\\0"}


def expected_literal(ch):
    if ch in SPECIAL:
        return SPECIAL[ch]
    category = unicodedata.category(ch)
    if category in ESCAPED_CATEGORIES or (category == "Zs" and ch != " "):
        return "\\u{%x}" % ord(ch)
    return ch


def test_diagnostic_repr_agrees_with_unicodedata():
    # Every code point that this interpreter's Unicode database assigns,
    # except the spacing marks whose Grapheme_Extend comes from
    # Other_Grapheme_Extend (checked against the UCD in the C++ tests).
    chars = [chr(cp) for cp in range(0x110000)
             if not 0xD800 <= cp <= 0xDFFF
             and unicodedata.category(chr(cp)) not in ("Cn", "Mc")
             and cp not in (0xFF9E, 0xFF9F)]
    message = "".join(chars)
    got = repr(sample(message).diagnostics[0])
    expected = 'Diagnostic(TS100 [info] "' + "".join(map(expected_literal, chars)) + '")'
    if got != expected:
        mismatches = [c for c in chars if repr(sample(c).diagnostics[0]) != f'Diagnostic(TS100 [info] "{expected_literal(c)}")']
        if unicodedata.unidata_version != UNICODE_TABLES_VERSION:
            # A code point assigned after the module's Unicode version is
            # unassigned (Cn, escaped) to the module.
            mismatches = [c for c in mismatches
                          if repr(sample(c).diagnostics[0]) != 'Diagnostic(TS100 [info] "\\u{%x}")' % ord(c)]
        if mismatches:
            pytest.fail(f"mismatching code points: {[hex(ord(c)) for c in mismatches[:20]]}")


def test_env_vars_always_empty_from_an_analysis(tmp_path):
    (tmp_path / "pyproject.toml").write_text('[project]\nname = "x"\ndependencies = ["fastapi"]\n')
    for result in (_tessan.scan(tmp_path), _tessan.analyze([{"path": "pyproject.toml", "size": 10}])):
        assert all(app.env_vars == [] for app in result.applications)
