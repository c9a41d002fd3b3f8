"""The Dockerfile engine against the PyPI `dockerfile-parse` package where
the two follow the same rules, and against the builder's documented rules
where `dockerfile-parse` does not implement them (heredocs, comment and
empty lines inside a continued instruction)."""
import io
import pathlib

import pytest

from support import deploy_probe

dockerfile_parse = pytest.importorskip("dockerfile_parse")

DATA = pathlib.Path(__file__).parent / "data" / "dockerfiles"

SHARED_CASES = [
    "FROM python:3.12-slim\nCMD [\"python\", \"app.py\"]\n",
    "from node:20 as build\nrun npm ci\nexpose 3000 3001/tcp\n",
    "FROM a\nRUN echo \\\n   hi \\\n   there\nCMD x\n",
    "# escape=`\nFROM a\nRUN echo `\n  x\n",
    "#   ESCAPE = `\nFROM a\nRUN dir c:\\ `\n  /b\n",
    "# syntax=docker/dockerfile:1\n# escape=\\\nFROM a\n",
    "ARG V=3.12\nARG BASE=python\nFROM ${BASE}:${V}-slim AS b\nENV A=1 B=\"x y\"\nCOPY --from=b /a /b\n",
    "ARG V=3.11\nFROM python:$V\nFROM b AS second\nFROM python:${V}-alpine\n",
    "FROM a\nCOPY --chown=1000:1000 --link . /app\nADD https://example.com/x.tgz /tmp/\n",
    "FROM a\nENTRYPOINT [\"gunicorn\", \"-b\", \"0.0.0.0:8000\"]\nCMD [\"site:app\"]\n",
    "FROM a\nCMD [\"broken\", \nRUN x\n",
    "FROM a\r\nRUN x\r\nCMD y\r\n",
    "  FROM   a  \n\tRUN   spaced   words  \n",
    "FROM a\nHEALTHCHECK --interval=5s CMD curl -f http://localhost/ || exit 1\n",
    "FROM a\nLABEL a=b \\\n      c=d\nONBUILD RUN x\n",
]


def oracle(text):
    parser = dockerfile_parse.DockerfileParser(fileobj=io.BytesIO(text.encode()))
    instructions = [
        (item["instruction"], item["startline"] + 1, item["value"].strip())
        for item in parser.structure
        if item["instruction"] != "COMMENT"
    ]
    return instructions, parser.parent_images


def ours(reading):
    instructions = []
    for ins in reading["instructions"]:
        value = " ".join(ins["flags"] + [ins["arguments"]]) if ins["flags"] else ins["arguments"]
        instructions.append((ins["keyword"], ins["start"], value))
    return instructions, reading["froms"]


def normalised(instructions):
    # `dockerfile-parse` keeps a flag's spacing as written; we keep flags as words.
    return [(k, line, " ".join(v.split())) for k, line, v in instructions]


@pytest.mark.parametrize("text", SHARED_CASES)
def test_instructions_and_base_images_match_dockerfile_parse(text):
    (reading,) = deploy_probe.run("dockerfile", [text])
    got_instructions, got_froms = ours(reading)
    want_instructions, want_froms = oracle(text)
    assert normalised(got_instructions) == normalised(want_instructions)
    # Without flags the argument text must match exactly, continuations joined.
    for got, want in zip(got_instructions, want_instructions):
        if not got[2].startswith("--"):
            assert got == want
    assert got_froms == want_froms


@pytest.mark.parametrize("path", sorted(DATA.glob("*.Dockerfile")), ids=lambda p: p.name)
def test_real_dockerfiles_match_dockerfile_parse(path):
    text = path.read_text()
    (reading,) = deploy_probe.run("dockerfile", [text])
    got_instructions, got_froms = ours(reading)
    want_instructions, want_froms = oracle(text)
    assert normalised(got_instructions) == normalised(want_instructions)
    assert got_froms == want_froms


# The builder's own rules, which `dockerfile-parse` does not follow.
BUILDER_CASES = [
    # comment and empty lines inside a continued instruction are dropped
    (
        "FROM a\nRUN apt-get update && \\\n    # refresh first\n\n    apt-get install -y curl\nCMD x\n",
        [("FROM", "a", None, []), ("RUN", "apt-get update &&     apt-get install -y curl", None, []), ("CMD", "x", None, [])],
    ),
    # heredocs, a quoted delimiter and tab stripping with <<-
    (
        "FROM a\nRUN <<EOF\necho hi\nEOF\nCOPY <<-'END' /app/x\n\tline $X\n\tEND\nCMD [\"y\"]\n",
        [
            ("FROM", "a", None, []),
            ("RUN", "<<EOF", None, [["EOF", "echo hi\n"]]),
            ("COPY", "<<-'END' /app/x", None, [["END", "line $X\n"]]),
            ("CMD", "[\"y\"]", ["y"], []),
        ],
    ),
    # an unterminated heredoc takes the rest of the file
    ("FROM a\nRUN <<EOF\necho\nCMD x\n", [("FROM", "a", None, []), ("RUN", "<<EOF", None, [["EOF", "echo\nCMD x\n"]])]),
    # an exec form that is not a JSON array of strings is the shell form
    ("FROM a\nCMD [\"a\", 1]\nCMD ['a']\n", [("FROM", "a", None, []), ("CMD", "[\"a\", 1]", None, []), ("CMD", "['a']", None, [])]),
    # the escape directive counts only before any other line
    ("FROM a\n# escape=`\nRUN x `\nCMD y\n", [("FROM", "a", None, []), ("RUN", "x `", None, []), ("CMD", "y", None, [])]),
    # a default applies to an ARG declared without one (dockerfile-parse
    # leaves `${TAG:-3.19}` half-substituted)
    ("ARG TAG\nFROM alpine:${TAG:-3.19}\n", [("ARG", "TAG", None, []), ("FROM", "alpine:${TAG:-3.19}", None, [])]),
    # a line that is not an instruction is passed over
    ("FROM a\n=== not an instruction\nCMD y\n", [("FROM", "a", None, []), ("CMD", "y", None, [])]),
]


@pytest.mark.parametrize("text, expected", BUILDER_CASES)
def test_builder_rules_beyond_dockerfile_parse(text, expected):
    (reading,) = deploy_probe.run("dockerfile", [text])
    got = [(i["keyword"], i["arguments"], i["exec"], i["heredocs"]) for i in reading["instructions"]]
    assert got == expected
    if "TAG" in text:
        assert reading["froms"] == ["alpine:3.19"]


def test_hostile_dockerfiles_read_in_bounded_time():
    texts = [
        "FROM a\nRUN " + "x \\\n" * 200_000 + "end\n",  # 2 MiB of continuations
        "FROM a\n" + "RUN <<EOF <<EOF2\n" * 10_000,
        "FROM a\nCMD " + "[" * 100_000 + "\n",
        "ARG A=${B:-${C:-${D:-${E:-${F:-${G:-${H:-${I:-${J:-${K:-x}}}}}}}}}}\nFROM a:${A}\n",
        "\x00\xff FROM\x00 a\n",
        "ARG A=" + "${B:-" * 5_000 + "x" + "}" * 5_000 + "\nFROM a:${A}\n",
    ]
    readings = deploy_probe.run("dockerfile", [t.encode("utf-8", "surrogateescape") for t in texts])
    assert readings[0]["instructions"][1]["end"] == 200_002
    assert len(readings[0]["instructions"][1]["arguments"]) > 400_000
    assert readings[3]["froms"] == ["a:x"]
