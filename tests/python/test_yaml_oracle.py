"""The YAML adapter over libyaml against PyYAML's `safe_load`: anchors,
aliases, merge keys, scalar styles; and its bounds."""
import pytest
import yaml

from support import deploy_probe


def to_python(node):
    if node is None:
        return None
    if "plain" in node:
        # A plain scalar's meaning is PyYAML's own implicit resolution.
        return yaml.safe_load(node["plain"]) if node["plain"] else None
    if "quoted" in node:
        return node["quoted"]
    if "seq" in node:
        return [to_python(item) for item in node["seq"]]
    return {to_python(k): to_python(v) for k, v in node["map"]}


CASES = [
    "a: 1\nb: [x, 'y', \"z\"]\nc: {d: null, e: ~, f: true}\n",
    "base: &base\n  image: python\n  ports: [\"8000:8000\"]\nweb:\n  <<: *base\n  image: override\n",
    "a: &a {x: 1, y: 1}\nb: &b {y: 2, z: 2}\nc:\n  <<: [*a, *b]\n  w: 0\n",
    "x-common: &env\n  DEBUG: \"0\"\nservices:\n  api:\n    environment:\n      <<: *env\n      SECRET:\n",
    "list: &l [1, 2]\nrefs: [*l, *l]\n",
    "folded: >\n  one\n  two\nliteral: |\n  keep\n  lines\n",
    "k: v\nk: w\n",
    "services:\n  web:\n    command: [\"gunicorn\", \"site:app\"]\n    ports:\n      - \"127.0.0.1:8000:8000/tcp\"\n      - target: 9000\n",
    "? complex key\n: value\n",
    "'quoted: key': \"x\\ty\"\n",
    "anchored: &s scalar\nagain: *s\n",
    "",
    "# only a comment\n",
]


@pytest.mark.parametrize("text", CASES)
def test_trees_match_pyyaml(text):
    (reading,) = deploy_probe.run("yaml", [text])
    assert "ok" in reading
    assert to_python(reading["ok"]) == yaml.safe_load(text)


@pytest.mark.parametrize(
    "text",
    [
        "a: [1, 2\n",
        "a: *missing\n",
        "a:\n- b\n c: d\n",
        "key: value\n\tbad: tab\n",
    ],
)
def test_errors_where_pyyaml_fails(text):
    with pytest.raises(yaml.YAMLError):
        yaml.safe_load(text)
    (reading,) = deploy_probe.run("yaml", [text])
    assert "error" in reading


def test_only_the_first_document_is_read_and_recursive_aliases_are_refused():
    # PyYAML's safe_load refuses a second document and builds a recursive
    # list; a configuration file means neither.
    first, recursive = deploy_probe.run("yaml", ["first: doc\n---\nsecond: doc\n", "a: &x [*x]\n"])
    assert to_python(first["ok"]) == {"first": "doc"}
    assert "alias" in recursive["error"]


def test_alias_bombs_are_refused_and_deep_nesting_is_bounded():
    bomb = "a: &a [x, x, x, x, x, x, x, x, x, x]\n"
    for i in range(1, 12):
        prev = chr(ord("a") + i - 1)
        bomb += f"{chr(ord('a') + i)}: &{chr(ord('a') + i)} [" + ", ".join([f"*{prev}"] * 10) + "]\n"
    deep = "[" * 100_000 + "]" * 100_000
    many = "services:\n" + "".join(f"  s{i}:\n    image: x\n" for i in range(10_000))
    readings = deploy_probe.run("yaml", [bomb, deep, many])
    assert "aliases expand beyond the limit" in readings[0]["error"]
    assert "error" in readings[1]
    assert len(readings[2]["ok"]["map"][0][1]["map"]) == 10_000
