// package.json reading: fields, their type checks and every message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecosystems/node/manifest.h"

namespace tessan::ecosystems::node {
namespace {

// Gathers the message texts and checks that every error carries the path handed to the parser.
std::vector<std::string> messages(const std::vector<RawNodeParseError>& errors) {
  std::vector<std::string> out;
  for (const RawNodeParseError& e : errors) {
    EXPECT_EQ(e.path, "web/package.json");
    out.push_back(e.message);
  }
  return out;
}

struct Read {
  PackageManifest manifest;
  std::vector<std::string> errors;
};

// Parses under the fixed path "web/package.json", which messages() expects on each error.
Read read(std::string_view text) {
  std::vector<RawNodeParseError> errors;
  PackageManifest m = parse_package_json("web/package.json", text, errors);
  return {std::move(m), messages(errors)};
}

// After a document-level error: parsed is false, no optional field is set, and every map and list
// is empty.
void expect_empty(const PackageManifest& m) {
  EXPECT_FALSE(m.parsed);
  EXPECT_FALSE(m.declares_workspaces);
  EXPECT_FALSE(m.name || m.package_manager || m.requires_node);
  EXPECT_TRUE(m.workspaces.empty() && m.dependencies.empty() && m.dev_dependencies.empty() &&
              m.optional_dependencies.empty() && m.scripts.empty());
}

// The name and packageManager are stored untrimmed. Of engines only "node" is kept, as
// requires_node, and the object form of workspaces supplies its "packages" array.
TEST(PackageJson, ReadsEveryField) {
  const Read r = read(R"({
    "name": " web ", "packageManager": "pnpm@9.1.0 ", "private": true,
    "engines": {"node": ">=18", "pnpm": ">=9"},
    "dependencies": {"react": "^18.2.0", "next": "14.1.0"},
    "devDependencies": {"typescript": "5.4.0"},
    "optionalDependencies": {"fsevents": "*"},
    "scripts": {"build": "next build", "dev": "next dev"},
    "workspaces": {"packages": ["packages/*"], "nohoist": []}
  })");
  EXPECT_TRUE(r.errors.empty());
  const PackageManifest& m = r.manifest;
  EXPECT_TRUE(m.parsed);
  EXPECT_TRUE(m.declares_workspaces);
  EXPECT_EQ(m.name, " web ");  // taken as is
  EXPECT_EQ(m.package_manager, "pnpm@9.1.0 ");
  EXPECT_EQ(m.requires_node, ">=18");
  EXPECT_EQ(m.dependencies, (StringMap{{"next", "14.1.0"}, {"react", "^18.2.0"}}));
  EXPECT_EQ(m.dev_dependencies, (StringMap{{"typescript", "5.4.0"}}));
  EXPECT_EQ(m.optional_dependencies, (StringMap{{"fsevents", "*"}}));
  EXPECT_EQ(m.scripts, (StringMap{{"build", "next build"}, {"dev", "next dev"}}));
  EXPECT_EQ(m.workspaces, (std::vector<std::string>{"packages/*"}));
}

// Each bad document gives exactly one message, with line and column where JSON fails, and leaves
// the manifest empty.
TEST(PackageJson, DocumentErrorsGiveTheEmptyManifest) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "invalid JSON: EOF while parsing a value at line 1 column 0"},
      {"[1, 2]", "package.json root must be an object"},
      {"\"name\"", "package.json root must be an object"},
      {"null", "package.json root must be an object"},
      {"{\"name\": \"a\",}", "invalid JSON: trailing comma at line 1 column 14"},
      // npm and Node skip one leading byte-order mark, not a second one.
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "invalid JSON: expected value at line 1 column 1"},
      {"\xEF\xBB\xBF[]", "package.json root must be an object"},
      {" \xEF\xBB\xBF{}", "invalid JSON: expected value at line 1 column 2"},
      {"{\"a\": 1} // c", "invalid JSON: trailing characters at line 1 column 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Read r = read(c.text);
    EXPECT_EQ(r.errors, (std::vector<std::string>{std::string(c.message)}));
    expect_empty(r.manifest);
  }
}

// One leading byte-order mark is dropped before parsing, so the document reads normally.
TEST(PackageJson, LeadingByteOrderMarkIsSkipped) {
  const Read r = read("\xEF\xBB\xBF{\"name\": \"web\"}");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(r.manifest.parsed);
  EXPECT_EQ(r.manifest.name, "web");
}

// Messages follow a fixed field order, not document order, and entries within a map go by key, so
// "a" precedes "left-pad". Bad fields or entries are dropped, the good ones kept, and parsed stays
// true.
TEST(PackageJson, FieldTypeErrorsAreReportedInFieldOrderAndTheRestIsRead) {
  const Read r = read(R"({
    "scripts": [], "name": 3, "packageManager": {}, "optionalDependencies": null,
    "dependencies": {"react": "^18.2.0", "left-pad": 1, "a": null},
    "engines": {"node": ">=18", "npm": 9}, "devDependencies": "x"
  })");
  EXPECT_EQ(r.errors, (std::vector<std::string>{
                          "`name` must be a string",
                          "`packageManager` must be a string",
                          "`engines.npm` must be a string",
                          "`dependencies.a` must be a string",
                          "`dependencies.left-pad` must be a string",
                          "`devDependencies` must be an object",
                          "`optionalDependencies` must be an object",
                          "`scripts` must be an object",
                      }));
  const PackageManifest& m = r.manifest;
  EXPECT_TRUE(m.parsed);
  EXPECT_FALSE(m.name);
  EXPECT_FALSE(m.package_manager);
  EXPECT_EQ(m.requires_node, ">=18");
  EXPECT_EQ(m.dependencies, (StringMap{{"react", "^18.2.0"}}));
  // No "workspaces" key at all leaves declares_workspaces false.
  EXPECT_FALSE(m.declares_workspaces);
}

struct PublicationCase {
  std::string_view text;
  bool is_private;
  bool declares_entry;
  bool declares_bin;
  std::vector<std::string> peer_names;
};

// Wrong types here raise no message. Only a true boolean makes the package private; main, module
// or exports make an entry unless null; and bin may be a string or an object. Peer names are
// lower-cased and sorted, and the array form is ignored.
TEST(PackageJson, PublicationFieldsAreReadQuietly) {
  const PublicationCase cases[] = {
      {R"({})", false, false, false, {}},
      {R"({"private": true, "main": "i.js", "bin": "cli.js"})", true, true, true, {}},
      // npm reads `private` as a boolean; a null entry point is none.
      {R"({"private": "true", "main": null, "bin": null})", false, false, false, {}},
      {R"({"private": false, "exports": {".": "./x.js"}, "bin": {"x": "x.js"}})", false, true, true, {}},
      {R"({"module": "x.mjs"})", false, true, false, {}},
      // Names only, lower-cased and sorted, whatever the values.
      {R"({"peerDependencies": {"React": "^19", "@sveltejs/kit": 2, "next": "15"}})", false, false, false,
       {"@sveltejs/kit", "next", "react"}},
      {R"({"peerDependencies": ["react"]})", false, false, false, {}},
  };
  for (const auto& c : cases) {
    Read r = read(c.text);
    EXPECT_TRUE(r.errors.empty()) << c.text;
    EXPECT_EQ(r.manifest.is_private, c.is_private) << c.text;
    EXPECT_EQ(r.manifest.declares_entry, c.declares_entry) << c.text;
    EXPECT_EQ(r.manifest.declares_bin, c.declares_bin) << c.text;
    EXPECT_EQ(r.manifest.peer_names, c.peer_names) << c.text;
  }
}

// A null name or packageManager gives no value and no message. With repeated keys the last wins,
// so null erases "npm@1" and "20" replaces 18 without a complaint about 18.
TEST(PackageJson, NullNameAndLastRepeatedKey) {
  const Read r = read(R"({"name": null, "packageManager": "npm@1", "packageManager": null,
                          "engines": {"node": 18, "node": "20"}})");
  EXPECT_TRUE(r.errors.empty());
  EXPECT_FALSE(r.manifest.name);
  EXPECT_FALSE(r.manifest.package_manager);
  EXPECT_EQ(r.manifest.requires_node, "20");
}

TEST(PackageJson, Workspaces) {
  struct Case {
    std::string_view json;
    std::vector<std::string> patterns;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {R"([" packages/* ", "", 5, "packages/*", "\u00a0apps/*\t", "b"])",
       {"apps/*", "b", "packages/*"},
       {"`workspaces` pattern at index 1 is empty", "`workspaces` pattern at index 2 must be a string"}},
      {R"({"packages": ["b", "a", "  "]})", {"a", "b"}, {"`workspaces` pattern at index 2 is empty"}},
      {R"({"nohoist": []})", {}, {"`workspaces` object must contain a `packages` array"}},
      {R"({"packages": "apps/*"})", {}, {"`workspaces.packages` must be an array"}},
      {R"(null)", {}, {"`workspaces` must be an array or an object with `packages`"}},
      {R"("apps/*")", {}, {"`workspaces` must be an array or an object with `packages`"}},
      {R"([])", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Each case's value is wrapped as the "workspaces" field of an otherwise empty object.
    const Read r = read("{\"workspaces\": " + std::string(c.json) + "}");
    EXPECT_TRUE(r.manifest.declares_workspaces);
    EXPECT_TRUE(r.manifest.parsed);
    EXPECT_EQ(r.manifest.workspaces, c.patterns);
    EXPECT_EQ(r.errors, c.errors);
  }
}

}  // namespace
}  // namespace tessan::ecosystems::node
