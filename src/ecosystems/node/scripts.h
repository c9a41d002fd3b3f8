// Reading package scripts as commands: which programs they run, and
// whether a script only hands its work to the members of a workspace.
#pragma once

#include <string_view>
#include <vector>

#include "ecosystems/node/discovery.h"

namespace tessan::ecosystems::node {

/// The commands of one script: the words of each segment between the shell
/// operators `&&`, `||`, `;`, `|` and `&`, split at white space, without the
/// leading variable assignments and the prefixes that only run what follows
/// (`cross-env`, `npx`, `bunx`, `npm exec`, `pnpm exec`, `pnpm dlx`,
/// `yarn dlx`). Views of `script`; segments left without words are dropped.
std::vector<std::vector<std::string_view>> script_commands(std::string_view script);

/// The name of the first script (in name order) one of whose commands runs
/// the program `program`, or empty.
std::string_view script_running(const StringMap& scripts, std::string_view program);

/// Whether the script `name` exists and every command of it hands the work
/// to workspace members: a task runner (`turbo`, `nx`, `lerna`, `rush`), a
/// package manager's recursive or filtered run (`pnpm -r`, `pnpm --filter`,
/// `npm run x --workspaces`, `yarn workspaces foreach`, `yarn workspace a`,
/// `bun --filter`), or a run of another script of the package that does.
bool delegates_to_members(const StringMap& scripts, std::string_view name);

}  // namespace tessan::ecosystems::node
