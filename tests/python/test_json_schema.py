"""The shipped JSON Schema is the contract of the document: it is what the
generator writes from the built module, and every golden document, every
scan of the fixture repositories and every step of an analyze() loop
validates against it. A word a producer writes that the schema lacks is
named with its field, so the vocabulary table can be extended where it is."""

import json
import pathlib

import jsonschema
import pytest

import tessan
from tessan import _tessan

from support.scripts import load_script

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "tests" / "python" / "fixtures"
SCHEMA_PATH = pathlib.Path(tessan.__file__).parent / "schema.json"
SCHEMA = json.loads(SCHEMA_PATH.read_text(encoding="utf-8"))
VALIDATOR = jsonschema.Draft202012Validator(SCHEMA)


def golden_documents():
    for path in sorted(FIXTURES.rglob("*.json")):
        if "repos" in path.parts or "node_modules" in path.parts:
            continue
        doc = json.loads(path.read_text(encoding="utf-8"))
        if isinstance(doc, dict) and "schema_version" in doc:
            yield path


def fixture_repositories():
    """Every directory a fixture suite scans: one level below each suite."""
    suites = [FIXTURES / "node" / "repos", FIXTURES / "python", FIXTURES / "fastapi"]
    repos = [d for suite in suites for d in sorted(suite.iterdir()) if d.is_dir()]
    return repos + [FIXTURES / "fullstack", ROOT / "examples", ROOT]


def words_outside_the_vocabulary(value, schema, where="ScanResult"):
    """(field, word) for every text of a closed vocabulary the schema does not
    list, found by walking the document beside its schema."""
    if "$ref" in schema:
        name = schema["$ref"].rsplit("/", 1)[-1]
        return words_outside_the_vocabulary(value, SCHEMA["$defs"][name], name)
    if "anyOf" in schema:
        return [] if value is None else words_outside_the_vocabulary(value, schema["anyOf"][0], where)
    found = []
    if schema.get("type") == "object" and isinstance(value, dict):
        for key, sub in schema["properties"].items():
            if key in value:
                found += words_outside_the_vocabulary(value[key], sub, f"{where}.{key}")
    elif schema.get("type") == "array" and isinstance(value, list):
        for item in value:
            found += words_outside_the_vocabulary(item, schema["items"], where)
    elif "enum" in schema and value not in schema["enum"]:
        found.append((where, value))
    return found


def check(doc):
    missing = sorted(set(words_outside_the_vocabulary(doc, {"$ref": SCHEMA["$ref"]})))
    assert not missing, "words missing from tools/vocabulary.py: " + ", ".join(f"{f} {w!r}" for f, w in missing)
    errors = sorted(VALIDATOR.iter_errors(doc), key=lambda e: list(e.absolute_path))
    assert not errors, "\n".join(f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in errors[:10])


def test_the_shipped_schema_is_what_the_generator_writes():
    generator = load_script(ROOT / "tools" / "gen_schema.py", "gen_schema")
    assert SCHEMA_PATH.read_text(encoding="utf-8") == generator.render(_tessan)
    jsonschema.Draft202012Validator.check_schema(SCHEMA)


def test_every_record_field_is_required_and_described():
    for name, record in SCHEMA["$defs"].items():
        cls = getattr(_tessan, name)
        fields = [k for k, v in vars(cls).items() if type(v).__name__ == "getset_descriptor"]
        assert list(record["properties"]) == fields == record["required"], name
        assert all(prop["description"] for prop in record["properties"].values()), name


@pytest.mark.parametrize("path", list(golden_documents()), ids=lambda p: str(p.relative_to(FIXTURES)))
def test_golden_documents_validate(path):
    check(json.loads(path.read_text(encoding="utf-8")))


@pytest.mark.parametrize("repo", fixture_repositories(), ids=lambda p: str(p.relative_to(ROOT)) or ".")
def test_scans_validate_with_and_without_evidence(repo):
    result = tessan.scan(repo)
    check(json.loads(result.to_json()))
    lean = json.loads(result.to_json(evidence=False))
    check(lean)
    assert "evidence" not in json.dumps(lean).replace('"evidence": []', "")


def test_each_step_of_an_analysis_loop_validates():
    repo = FIXTURES / "node" / "repos" / "npm-workspace"
    files = [{"path": str(p.relative_to(repo)), "size": p.stat().st_size}
             for p in sorted(repo.rglob("*")) if p.is_file()]
    contents = {}
    for _ in range(10):
        result = tessan.analyze(files, contents)
        check(json.loads(result.to_json()))
        if result.status == "complete":
            break
        for request in result.file_requests:
            contents[request.path] = (repo / request.path).read_bytes()
    assert result.status == "complete"


@pytest.mark.parametrize("field, value, fault", [
    ("reason", "a made-up reason", "is not one of"),
    ("priority", -1, "is less than the minimum"),
    ("extra", 1, "Additional properties"),
])
def test_the_schema_refuses_what_the_contract_excludes(field, value, fault):
    doc = json.loads(tessan.analyze([{"path": "package.json", "size": 2}], {}).to_json())
    assert doc["file_requests"], "a file is requested"
    doc["file_requests"][0][field] = value
    with pytest.raises(jsonschema.ValidationError, match=fault):
        VALIDATOR.validate(doc)


def test_a_missing_word_is_named_with_its_field():
    doc = json.loads(tessan.scan(FIXTURES / "node" / "repos" / "vite-react").to_json())
    doc["applications"][0]["technologies"][0]["kind"] = "hologram"
    with pytest.raises(AssertionError, match="Technology.kind 'hologram'"):
        check(doc)
