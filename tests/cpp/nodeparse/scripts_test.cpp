// Package scripts read as commands: segments, runner prefixes, the program
// each runs, and scripts that only hand their work to workspace members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecosystems/node/scripts.h"

namespace tessan::ecosystems::node {
namespace {

using Words = std::vector<std::string>;

// This copies each word into a std::string so whole command lists compare with EXPECT_EQ, whatever
// word type script_commands yields.
std::vector<Words> commands(std::string_view script) {
  std::vector<Words> out;
  for (const auto& words : script_commands(script)) out.emplace_back(words.begin(), words.end());
  return out;
}

TEST(ScriptCommands, SegmentsLoseAssignmentsAndRunners) {
  // Segments split on &&, ;, |, || and &. Leading NAME=value assignments and runner prefixes such
  // as cross-env, npx, pnpm exec and yarn dlx are removed. An option after npx stays as the first
  // word, and a script of separators only, or an empty one, gives no commands.
  EXPECT_EQ(commands("tsc -b && vite build"), (std::vector<Words>{{"tsc", "-b"}, {"vite", "build"}}));
  EXPECT_EQ(commands("NODE_ENV=production cross-env A=1 npx --yes=1 x"),
            (std::vector<Words>{{"--yes=1", "x"}}));
  EXPECT_EQ(commands("pnpm exec vite; yarn dlx nitro build | cat &"),
            (std::vector<Words>{{"vite"}, {"nitro", "build"}, {"cat"}}));
  EXPECT_EQ(commands(" \t&&;|| "), std::vector<Words>{});
  EXPECT_EQ(commands(""), std::vector<Words>{});
}

TEST(ScriptCommands, TheFirstScriptRunningAProgramIsNamed) {
  const StringMap scripts{{"build", "tsc && vite build"}, {"dev", "vite"}, {"lint", "eslint ."}};
  // Both build and dev run vite, and the expected answer is build. A name that is only an
  // argument, not a segment's first word, gives "".
  EXPECT_EQ(script_running(scripts, "vite"), "build");
  EXPECT_EQ(script_running(scripts, "tsc"), "build");
  EXPECT_EQ(script_running(scripts, "build"), "");  // an argument, not the program
}

struct Delegation {
  const char* script;
  bool delegates;
};

class DelegatesToMembers : public testing::TestWithParam<Delegation> {};

// Each row replaces the build script. The helpers give a target that delegates (build:all), one
// that runs its own tool (build:self) and one that calls itself (loop).
TEST_P(DelegatesToMembers, ByEveryCommand) {
  const StringMap scripts{{"build", GetParam().script},
                          {"build:all", "turbo run build"},
                          {"build:self", "webpack"},
                          {"loop", "npm run loop"}};
  EXPECT_EQ(delegates_to_members(scripts, "build"), GetParam().delegates) << GetParam().script;
}

// Workspace runners and workspace-wide flags delegate, and "npm run X" or "pnpm X" follows X's
// script. Every command must delegate, so a trailing webpack makes it false. Self-recursion, a
// missing script, "npm X" without run, a "--" before the name and an empty script all give false.
INSTANTIATE_TEST_SUITE_P(Rows, DelegatesToMembers,
                         testing::Values(Delegation{"turbo run build", true}, Delegation{"turbo build", true},
                                         Delegation{"yarn turbo build", true}, Delegation{"nx run-many -t build", true},
                                         Delegation{"lerna run build --stream", true},
                                         Delegation{"rush build", true}, Delegation{"pnpm -r build", true},
                                         Delegation{"pnpm --filter=web build", true},
                                         Delegation{"pnpm -F web build", true},
                                         Delegation{"npm run build --workspaces", true},
                                         Delegation{"npm run build --workspace=apps/web", true},
                                         Delegation{"npm run build -w apps/web", true},
                                         Delegation{"bun --filter '*' build", true},
                                         Delegation{"yarn workspaces foreach -A run build", true},
                                         Delegation{"yarn workspace web build", true},
                                         Delegation{"npm run build:all", true},
                                         Delegation{"pnpm build:all && turbo run test", true},
                                         // pnpm's -w is the workspace root itself.
                                         Delegation{"pnpm -w run build:self", false},
                                         Delegation{"npm run build:self", false},
                                         Delegation{"turbo run build && webpack", false},
                                         Delegation{"npm run loop", false},
                                         Delegation{"npm build:all", false},
                                         Delegation{"npm run missing", false},
                                         Delegation{"npm run -- build:all", false}, Delegation{"", false}));

// With no script of that name, the answer is false.
TEST(DelegatesToMembersWithoutScript, IsFalse) { EXPECT_FALSE(delegates_to_members(StringMap{}, "build")); }

}  // namespace
}  // namespace tessan::ecosystems::node
