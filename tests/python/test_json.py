"""ScanResult.to_json(): canonical, compact, every key in declaration order,
exactly the stated string escapes."""

import json
import pathlib

import pytest

from support.records import FIELDS, as_python
import tessan
from tessan import _tessan


def sample(text="sample message"):
    return _tessan._sample_result(text)


def results(tmp_path):
    (tmp_path / "pyproject.toml").write_text('[project]\nname = "demo"\ndependencies = ["fastapi"]\n')
    return [
        sample(),
        sample("\x00\x1f\x7f\"\\/\u2028\ud7ff\U0010ffff"),
        _tessan.analyze([]),
        _tessan.analyze([{"path": "pyproject.toml", "size": 60}, {"path": "web/package.json", "size": 10}]),
        _tessan.scan(tmp_path),
    ]


def test_document_is_the_attributes_in_canonical_form(tmp_path):
    # json.dumps with these settings writes exactly the escapes and layout of
    # the canonical form, so it serves as the oracle for any result.
    for result in results(tmp_path):
        expected = json.dumps(as_python(result), separators=(",", ":"), ensure_ascii=False)
        assert result.to_json() == expected


def test_key_order_of_every_object():
    seen = {}

    def walk(value):
        if isinstance(value, list) and value and isinstance(value[0], tuple):
            keys = tuple(k for k, _ in value)
            for name, fields in FIELDS.items():
                if list(keys) == fields:
                    seen[name] = True
            for _, v in value:
                walk(v)
        elif isinstance(value, list):
            for v in value:
                walk(v)

    walk(json.loads(sample().to_json(), object_pairs_hook=list))
    assert set(seen) == set(FIELDS)


def test_layout_is_compact_and_stable():
    result = sample()
    text = result.to_json()
    assert text == result.to_json()
    assert text == json.dumps(json.loads(text), separators=(",", ":"), ensure_ascii=False)
    assert "\n" not in text and not text.endswith(" ")


def test_analyze_result_document_begins_with_its_fixed_members():
    assert _tessan.analyze([]).to_json().startswith(
        '{"schema_version":4,"root":".","upload_root":".","scan_origin":".","status":')


def test_absent_values_are_null_and_empty_lists_are_brackets():
    text = sample().to_json()
    assert '"code":"TS100","severity":"info","message":"sample message","path":null,"span":null}' in text
    assert '"argv":null' in text and '"argv":["vite","build"]' in text
    assert '"node":null' in text and '"technologies":[]' in text and '"version_pins":[]' in text
    assert '"span":{"start_line":3,"start_col":1,"end_line":3,"end_col":20}' in text


@pytest.mark.parametrize(
    "message, encoded",
    [
        ("tab\tline\nchar\x01", r"tab\tline\nchar\u0001"),
        ('quote " backslash \\', r'quote \" backslash \\'),
        ("\b\f\r", r"\b\f\r"),
        ("\x00\x1f\x0b\x1b", r"\u0000\u001f\u000b\u001b"),
        ("é / \x7f \u2028 \U0001f389 \u200b", "é / \x7f \u2028 \U0001f389 \u200b"),
    ],
)
def test_string_escapes(message, encoded):
    text = sample(message).to_json()
    assert f'"message":"{encoded}"' in text
    assert json.loads(text)["diagnostics"][0]["message"] == message


def test_every_control_character_round_trips():
    message = "".join(chr(c) for c in range(0x80))
    text = sample(message).to_json()
    assert json.loads(text)["diagnostics"][0]["message"] == message
    assert all(ord(c) >= 0x20 for c in text)


def test_missing_root_renders_a_parseable_document():
    document = json.loads(_tessan.scan("/nonexistent/tessan-json-test").to_json())
    assert document["root"] == "/nonexistent/tessan-json-test"
    assert document["schema_version"] == 4


def test_to_json_signature():
    assert _tessan.ScanResult.to_json.__text_signature__ == "($self, /, *, evidence=True)"
    assert _tessan.ScanResult.to_json.__doc__.startswith("Canonical JSON: UTF-8, struct-declaration key order")
    for bad in ((1,), ("evidence",)):
        with pytest.raises(TypeError):
            sample().to_json(*bad)
    with pytest.raises(TypeError):
        sample().to_json(evidenc=False)


def test_without_evidence_only_the_evidence_lists_are_emptied():
    result = tessan.scan(pathlib.Path(__file__).parent / "fixtures" / "fullstack")
    full, lean = json.loads(result.to_json()), json.loads(result.to_json(evidence=False))

    def blank(value):
        if isinstance(value, dict):
            return {k: [] if k == "evidence" else blank(v) for k, v in value.items()}
        return [blank(v) for v in value] if isinstance(value, list) else value

    assert any(app["evidence"] for app in full["applications"])
    assert lean == blank(full)
    assert result.to_json(evidence=True) == result.to_json()
