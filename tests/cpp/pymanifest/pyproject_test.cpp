/*
 * Checks the pyproject reader, which either fails a document with one message or maps its known
 * keys and ignores the rest. It then checks the order and groups in which `pyproject_deps` lists
 * dependencies from every source. It also checks how dependency-group includes are expanded: once
 * per group, ending cycles, with a limit on included items for the whole document.
 */
#include <gtest/gtest.h>

#include <map>

#include "ecosystems/python/manifest.h"

namespace tessan::ecosystems::python::manifest {
namespace {

// Reports a parse error as a test failure but still returns an empty PyProject, so the test keeps
// running.
PyProject parsed(std::string_view text) {
  auto result = parse_pyproject(text);
  if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
  return std::get_if<PyProject>(&result) ? std::get<PyProject>(result) : PyProject{};
}

// (name, group) of each record, in order.
std::vector<std::pair<std::string, std::string>> names_and_groups(const std::vector<model::DeclaredDep>& deps) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& dep : deps) out.emplace_back(dep.name, dep.group);
  return out;
}

// Keys the reader does not know, such as `project.unlisted` and `tool.black`, are passed over
// without error; known sections that are absent stay empty.
TEST(ParsePyproject, MapsListedKeys) {
  const PyProject p = parsed(R"(
[project]
name = "api"
requires-python = ">=3.11"
dependencies = ["fastapi"]
unlisted = { anything = [1, 2] }
[project.optional-dependencies]
test = ["pytest"]
[build-system]
build-backend = "hatchling.build"
requires = ["hatchling"]
[tool.uv.workspace]
members = ["packages/*"]
exclude = ["packages/old"]
[tool.fastapi]
entrypoint = "app.main:app"
[tool.black]
line-length = 100
)");
  ASSERT_TRUE(p.project);
  EXPECT_EQ(p.project->name, "api");
  EXPECT_EQ(p.project->requires_python, ">=3.11");
  EXPECT_EQ(p.project->dependencies, std::vector<std::string>{"fastapi"});
  ASSERT_TRUE(p.project->optional_dependencies);
  EXPECT_EQ(p.project->optional_dependencies->at("test"), std::vector<std::string>{"pytest"});
  EXPECT_EQ(p.build_system->build_backend, "hatchling.build");
  EXPECT_EQ(p.tool->uv->workspace->members, std::vector<std::string>{"packages/*"});
  EXPECT_EQ(p.tool->uv->workspace->exclude, std::vector<std::string>{"packages/old"});
  EXPECT_EQ(p.tool->fastapi->entrypoint, "app.main:app");
  EXPECT_FALSE(p.tool->poetry);
  EXPECT_FALSE(p.tool->pdm);
  EXPECT_FALSE(p.dependency_groups);
}

// A wrong type fails the document with the full key path: an array item adds `[index]`, and a key
// with a space is quoted.
TEST(ParsePyproject, WrongTypeOfAListedKeyFailsTheDocument) {
  const std::pair<const char*, const char*> cases[] = {
      {"[project]\ndependencies = \"flask\"", "Invalid type for key `project.dependencies`: expected array, found string"},
      {"[project]\ndependencies = [\"flask\", 3]",
       "Invalid type for key `project.dependencies[1]`: expected string, found integer"},
      {"project = 1", "Invalid type for key `project`: expected table, found integer"},
      {"[project.optional-dependencies]\n\"my extra\" = \"x\"",
       "Invalid type for key `project.optional-dependencies.\"my extra\"`: expected array, found string"},
      {"[tool.uv]\nsources = 1", "Invalid type for key `tool.uv.sources`: expected table, found integer"},
      {"[tool]\npoetry = []", "Invalid type for key `tool.poetry`: expected table, found array"},
      {"[tool.uv.workspace]\nmembers = [[\"a\"]]",
       "Invalid type for key `tool.uv.workspace.members[0]`: expected string, found array"},
      {"[build-system]\nbuild-backend = 1979-05-27",
       "Invalid type for key `build-system.build-backend`: expected string, found date-time"},
      {"dependency-groups = [1]", "Invalid type for key `dependency-groups`: expected table, found array"},
      {"[tool.fastapi]\nentrypoint = true", "Invalid type for key `tool.fastapi.entrypoint`: expected string, found boolean"},
  };
  for (const auto& [text, error] : cases) {
    const auto result = parse_pyproject(text);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << text;
    EXPECT_EQ(std::get<std::string>(result), error);
  }
}

// `tool.pdm` and `tool.uv.default-groups` take any type without failing the document.
TEST(ParsePyproject, AnyValueKeysAcceptEveryType) {
  for (const char* text : {"[tool]\npdm = 1", "[tool]\npdm = [\"x\"]", "[tool.uv]\ndefault-groups = \"all\"",
                           "[tool.uv]\ndefault-groups = [\"dev\"]"}) {
    EXPECT_TRUE(std::holds_alternative<PyProject>(parse_pyproject(text))) << text;
  }
}

TEST(ParsePyproject, SyntaxErrorNamesThePosition) {
  const auto result = parse_pyproject("[project]\nname = \"x\"\nname = \"y\"\n");
  ASSERT_TRUE(std::holds_alternative<std::string>(result));
  EXPECT_NE(std::get<std::string>(result).find("(line 3, column"), std::string::npos) << std::get<std::string>(result);
}

// Order: project dependencies, then extras sorted by name (alpha before zeta), dependency groups,
// uv dev dependencies, then Poetry main, dev and named groups. The `python` key, and a group
// without dependencies, add nothing. pdm dependencies count as "project", and pdm dev groups
// follow. Paths, non-strings and a non-list group are skipped.
TEST(PyprojectDeps, OrderAndGroupsOfEverySource) {
  const PyProject p = parsed(R"(
[project]
dependencies = ["Django>=4", "./not-a-requirement", "celery"]
[project.optional-dependencies]
zeta = ["z"]
alpha = ["a"]
[dependency-groups]
test = ["pytest"]
[tool.uv]
dev-dependencies = ["ruff"]
[tool.poetry.dependencies]
python = "^3.11"
Flask = "^3"
[tool.poetry.dev-dependencies]
black = "*"
[tool.poetry.group.docs.dependencies]
mkdocs = "*"
[tool.poetry.group.lint]
optional = true
[tool.pdm]
dependencies = ["httpx", 3]
[tool.pdm.dev-dependencies]
test = ["pytest-cov"]
other = "not a list"
)");
  const auto deps = pyproject_deps(p, "svc/pyproject.toml");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"django", "project"},       {"celery", "project"},         {"a", "optional:alpha"},
      {"z", "optional:zeta"},      {"pytest", "group:test"},      {"ruff", "dev"},
      {"flask", "poetry:main"},    {"black", "poetry:dev"},       {"mkdocs", "poetry:group:docs"},
      {"httpx", "project"},        {"pytest-cov", "pdm:group:test"},
  };
  EXPECT_EQ(names_and_groups(deps), expected);
  // Poetry keys are taken alone: the constraint is not read.
  EXPECT_EQ(deps[6].raw, "Flask");
  EXPECT_EQ(deps[6].specifier, "");
  for (const auto& dep : deps) EXPECT_EQ(dep.source.path, "svc/pyproject.toml");
}

// Keys sort by bytes: "B" (0x42) before "a" and "z", and the two-byte key starting 0xC3 after all
// ASCII keys.
TEST(PyprojectDeps, TablesIterateInByteOrder) {
  const PyProject p = parsed("[project.optional-dependencies]\n\"\xc3\xa9\" = [\"e\"]\nz = [\"z\"]\nB = [\"b\"]\na = [\"a\"]\n");
  const auto deps = pyproject_deps(p, "pyproject.toml");
  ASSERT_EQ(deps.size(), 4u);
  EXPECT_EQ(deps[0].group, "optional:B");
  EXPECT_EQ(deps[1].group, "optional:a");
  EXPECT_EQ(deps[2].group, "optional:z");
  EXPECT_EQ(deps[3].group, "optional:\xc3\xa9");
}

// Each group lists its own strings first, then expands its includes, the last pushed first. A
// group already reached, a missing group, a table without `include-group` and a number all add
// nothing. For "all", dev is expanded before lint, giving pytest then coverage.
TEST(PyprojectDeps, DependencyGroupIncludesExpandOncePerGroupAndEndCycles) {
  const PyProject p = parsed(R"(
[dependency-groups]
dev = ["pytest", {include-group = "lint"}]
lint = ["coverage", {include-group = "dev"}, {include-group = "Missing"}, {other = 1}, 5]
all = [{include-group = "lint"}, {include-group = "dev"}, "tox"]
)");
  const std::vector<std::pair<std::string, std::string>> expected = {
      // "all": its own items first, then includes last-pushed first.
      {"tox", "group:all"},
      {"pytest", "group:all"},
      {"coverage", "group:all"},
      {"pytest", "group:dev"},
      {"coverage", "group:dev"},
      {"coverage", "group:lint"},
      {"pytest", "group:lint"},
  };
  EXPECT_EQ(names_and_groups(pyproject_deps(p, "pyproject.toml")), expected);
}

// A chain of groups, each including the next, declares quadratically many
// records when every group is expanded in full; a small hostile file could
// exhaust memory. Items reached through includes are bounded for the whole
// document, while each group's own items always count.
TEST(PyprojectDeps, IncludedItemsAreBoundedForTheWholeDocument) {
  constexpr size_t kGroups = 600;  // unbounded: 600 * 601 / 2 = 180300 records
  std::string text = "[dependency-groups]\n";
  // Pads the index to three digits, so 7 gives "g007"; the last group includes "g600", which does
  // not exist.
  auto name = [](size_t i) {
    std::string digits = std::to_string(i);
    return "g" + std::string(3 - digits.size(), '0') + digits;
  };
  for (size_t i = 0; i < kGroups; ++i) {
    // Each group holds its own requirement and an include of the next group.
    text += name(i) + " = [\"p" + std::to_string(i) + "\", {include-group = \"" + name(i + 1) + "\"}]\n";
  }
  const std::vector<model::DeclaredDep> deps = pyproject_deps(parsed(text), "pyproject.toml");
  // Each included group walked costs two items: its requirement and its include.
  EXPECT_EQ(deps.size(), kGroups + kMaxIncludedGroupItems / 2);
  std::map<std::string, size_t> per_group;
  for (const auto& dep : deps) ++per_group[dep.group];
  EXPECT_EQ(per_group["group:g000"], kGroups);  // the first groups expand in full
  EXPECT_EQ(per_group["group:g001"], kGroups - 1);
  EXPECT_EQ(per_group["group:g550"], 1u);  // later ones keep their own items
  EXPECT_EQ(per_group["group:g599"], 1u);
}

// Wrong shapes inside tables the reader accepts give no records and no error, so `parsed` reports
// nothing here.
TEST(PyprojectDeps, ShapesOtherThanDescribedContributeNothing) {
  const PyProject p = parsed(R"(
[dependency-groups]
g = "not a list"
[tool.poetry]
dependencies = ["not", "a", "table"]
group = "x"
[tool]
pdm = ["not a table"]
)");
  EXPECT_TRUE(pyproject_deps(p, "pyproject.toml").empty());
}

}  // namespace
}  // namespace tessan::ecosystems::python::manifest
