#!/usr/bin/env python3
"""Writes python/tessan/schema.json, the JSON Schema (draft 2020-12) of the
document `ScanResult.to_json()` writes, from the built module.

The records, their fields in order and the field types come from the module
(each attribute's docstring is its type annotation, derived from the
record's field table), the closed vocabularies from tools/vocabulary.py and
the descriptions from tools/record_docs.py.

Usage: PYTHONPATH=build/<dir>/python tools/gen_schema.py [OUTPUT]
"""

import inspect
import json
import pathlib
import sys

TOOLS = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))

import record_docs  # noqa: E402
import vocabulary  # noqa: E402

ROOT = TOOLS.parent
SCHEMA = ROOT / "python" / "tessan" / "schema.json"
UINT32_MAX = 2**32 - 1
SCALARS = {"str": {"type": "string"}, "bool": {"type": "boolean"},
           "int": {"type": "integer", "minimum": 0, "maximum": UINT32_MAX}}


def attributes(cls):
    """(name, annotation) of each attribute of a result class, in order."""
    return [(name, value.__doc__) for name, value in vars(cls).items() if inspect.isgetsetdescriptor(value)]


def record_classes(module):
    """The result classes: every class of the module but Inventory, which is
    an argument of analyze, not part of the document."""
    return [getattr(module, name) for name in module.__all__
            if isinstance(getattr(module, name), type) and getattr(module, name) is not module.Inventory]


def type_schema(annotation, records):
    """The schema of one annotation: "str", "list[Span]", "Entrypoint | None"..."""
    if annotation.endswith(" | None"):
        inner = type_schema(annotation[: -len(" | None")], records)
        return {"anyOf": [inner, {"type": "null"}]}
    if annotation.startswith("list[") and annotation.endswith("]"):
        return {"type": "array", "items": type_schema(annotation[5:-1], records)}
    if annotation in SCALARS:
        return dict(SCALARS[annotation])
    if annotation in records:
        return {"$ref": f"#/$defs/{annotation}"}
    raise SystemExit(f"unknown annotation {annotation!r}")


def restrict(schema, key):
    """`schema` (of a text, or of a text or null) narrowed to the field's
    vocabulary or shape."""
    if key in vocabulary.VOCABULARY:
        rule = {"enum": list(vocabulary.VOCABULARY[key])}
    elif key in vocabulary.JOINED:
        rule = {"pattern": vocabulary.joined_pattern(vocabulary.JOINED[key])}
    elif key in vocabulary.PATTERNS:
        rule = {"pattern": vocabulary.PATTERNS[key]}
    else:
        return schema
    target = schema["anyOf"][0] if "anyOf" in schema else schema
    if target.get("type") != "string":
        raise SystemExit(f"{key}: a vocabulary for a field that is not text")
    target.update(rule)
    return schema


def record_schema(cls, records, schema_version):
    properties = {}
    for name, annotation in attributes(cls):
        key = f"{cls.__name__}.{name}"
        if key not in record_docs.FIELDS:
            raise SystemExit(f"tools/record_docs.py has no description of {key}")
        schema = restrict(type_schema(annotation, records), key)
        if key == "ScanResult.schema_version":
            schema = {"const": schema_version}
        properties[name] = {"description": record_docs.FIELDS[key], **schema}
    return {"type": "object", "description": record_docs.RECORDS[cls.__name__], "properties": properties,
            "required": list(properties), "additionalProperties": False}


def check_tables(classes):
    """Every vocabulary names a field the module has."""
    fields = {f"{cls.__name__}.{name}" for cls in classes for name, _ in attributes(cls)}
    for table in (vocabulary.VOCABULARY, vocabulary.JOINED, vocabulary.PATTERNS, record_docs.FIELDS):
        stale = sorted(set(table) - fields)
        if stale:
            raise SystemExit(f"no such field: {', '.join(stale)}")


def render(module):
    classes = record_classes(module)
    check_tables(classes)
    records = {cls.__name__ for cls in classes}
    schema_version = module.analyze([], {}).schema_version
    schema = {
        "$schema": "https://json-schema.org/draft/2020-12/schema",
        "$id": f"urn:tessan:scan-result:{schema_version}",
        "title": "tessan scan result",
        "description": "The JSON document of ScanResult.to_json() and `tessan scan --json`. Every field is "
        "always present; an absent optional value is null.",
        "$ref": "#/$defs/ScanResult",
        "$defs": {cls.__name__: record_schema(cls, records, schema_version) for cls in classes},
    }
    return json.dumps(schema, indent=1, ensure_ascii=False) + "\n"


def main(argv):
    from tessan import _tessan

    output = pathlib.Path(argv[1]) if len(argv) > 1 else SCHEMA
    output.write_text(render(_tessan), encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
