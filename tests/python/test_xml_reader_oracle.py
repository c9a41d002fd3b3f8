"""The XML reader against xml.etree: documents of the shapes build tools
write are read to the same elements, attributes and text; malformed ones
are refused by both; entities are never expanded, where etree would."""

import random
import xml.etree.ElementTree as ET

import pytest

from support.xml_probe import parse_texts


def local(name):
    """A name without its namespace, in either notation."""
    return name.rsplit("}", 1)[-1].rsplit(":", 1)[-1]


def etree_outline(element):
    text = (element.text or "") + "".join(child.tail or "" for child in element)
    attributes = sorted((local(k), v) for k, v in element.attrib.items())
    return [local(element.tag), attributes, text, [etree_outline(child) for child in element]]


def probe_outline(tree):
    name, attributes, text, children = tree
    kept = sorted((local(k), v) for k, v in attributes if k != "xmlns" and not k.startswith("xmlns:"))
    return [local(name), kept, text, [probe_outline(child) for child in children]]


def etree_outcome(text):
    try:
        return "ok", etree_outline(ET.fromstring(text))
    except ET.ParseError:
        return "error", None


POM = """<?xml version="1.0" encoding="UTF-8"?>
<!-- generated -->
<project xmlns="http://maven.apache.org/POM/4.0.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
  xsi:schemaLocation="http://maven.apache.org/POM/4.0.0 https://maven.apache.org/xsd/maven-4.0.0.xsd">
  <modelVersion>4.0.0</modelVersion>
  <parent><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-parent</artifactId></parent>
  <artifactId>demo</artifactId>
  <properties><java.version>17</java.version></properties>
  <dependencies>
    <dependency><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-web</artifactId></dependency>
  </dependencies>
</project>
"""

CSPROJ = """<Project Sdk="Microsoft.NET.Sdk.Web">

  <PropertyGroup>
    <TargetFramework>net8.0</TargetFramework>
    <Nullable>enable</Nullable>
  </PropertyGroup>
  <ItemGroup>
    <PackageReference Include="Swashbuckle.AspNetCore" Version="6.4.0" />
  </ItemGroup>

</Project>
"""

ACCEPTED = [
    POM,
    CSPROJ,
    "<a/>",
    "\ufeff<a>x</a>",
    "<a b='1' c=\"2\">t<b/>tail<c>x</c>end</a>",
    "<a>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x1F600;</a>",
    "<a b='x&#10;y\tz\r\nw'/>",
    "<a>line1\r\nline2\rline3</a>",
    "<a><![CDATA[<not> & markup]]></a>",
    "<a><?pi data?><!-- c --></a>",
    "<?xml version='1.0'?><!DOCTYPE a><a/>",
    "<!DOCTYPE a [<!ELEMENT a ANY>]><a>x</a>",
    "<p:a xmlns:p='urn:x'><p:b p:c='1'/></p:a>",
    "<a>caf\u00e9 \u2603</a>",
    "<a  b = '1'  ></a >",
    "<a>]]</a>",
]

REFUSED = [
    "",
    "   ",
    "text",
    "<a>",
    "<a></b>",
    "<a/><b/>",
    "<a/>tail",
    "<a b='<'/>",
    "<a b='1' b='2'/>",
    "<a b=1/>",
    "<a>&undefined;</a>",
    "<a>&#0;</a>",
    "<a>&#xD800;</a>",
    "<a>]]></a>",
    "<a><!-- a -- b --></a>",
    "<a>\x01</a>",
    "<a><![CDATA[x</a>",
    "<a b='1'c='2'/>",
    "<1a/>",
]


@pytest.mark.parametrize("text", ACCEPTED)
def test_well_formed_documents_read_as_etree_reads_them(text):
    [(status, tree)] = parse_texts([text])
    assert status == "ok", tree
    assert etree_outcome(text) == ("ok", probe_outline(tree))


@pytest.mark.parametrize("text", REFUSED)
def test_malformed_documents_are_refused_as_etree_refuses_them(text):
    [(status, _)] = parse_texts([text])
    assert (status, etree_outcome(text)[0]) == ("error", "error")


BOMB = """<?xml version="1.0"?>
<!DOCTYPE lolz [
 <!ENTITY lol "lol">
 <!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
 <!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">
]>
<lolz>&lol3;</lolz>"""


@pytest.mark.parametrize(
    "text",
    [
        BOMB,
        '<!DOCTYPE a [<!ENTITY e SYSTEM "file:///etc/passwd">]><a>&e;</a>',
        '<!DOCTYPE a [<!ENTITY e "x">]><a b="&e;"/>',
    ],
    ids=["internal-bomb", "external", "in-attribute"],
)
def test_entities_are_never_expanded(text):
    # etree expands internal entities; this reader refuses the document
    # rather than expand anything.
    [(status, message)] = parse_texts([text])
    assert (status, message) == ("error", "entity reference not expanded")


def test_declarations_alone_are_skipped_unread():
    [(status, tree)] = parse_texts(['<!DOCTYPE a [<!ENTITY e "]>">]><a>x</a>'])
    assert (status, tree) == ("ok", ["a", [], "x", []])


def test_nesting_is_bounded_and_width_is_not():
    deep = "<a>" * 257 + "</a>" * 257
    wide = "<modules>" + "<module>m</module>" * 10000 + "</modules>"
    (deep_status, message), (wide_status, tree) = parse_texts([deep, wide])
    assert (deep_status, message) == ("error", "elements nested too deeply")
    assert wide_status == "ok" and len(tree[3]) == 10000


def mutations(text, rng, count):
    alphabet = "<>/='\"&;!?-[] ab\n"
    for _ in range(count):
        chars = list(text)
        for _ in range(rng.randint(1, 3)):
            at = rng.randrange(len(chars) + 1)
            choice = rng.random()
            if choice < 0.4 and chars:
                del chars[min(at, len(chars) - 1)]
            elif choice < 0.8:
                chars.insert(at, rng.choice(alphabet))
            elif chars:
                chars[min(at, len(chars) - 1)] = rng.choice(alphabet)
        yield "".join(chars)


def test_mutated_manifests_are_accepted_and_read_exactly_as_etree():
    rng = random.Random(29)
    texts = [m for base in (POM, CSPROJ, ACCEPTED[4]) for m in mutations(base, rng, 400)]
    disagreements = []
    for text, (status, tree) in zip(texts, parse_texts(texts)):
        expected = etree_outcome(text)
        got = (status, probe_outline(tree) if status == "ok" else None)
        if got != expected:
            disagreements.append((text, got, expected))
    assert disagreements == []
