#include "ecosystems/node/scripts.h"

#include <algorithm>
#include <map>


namespace tessan::ecosystems::node {
namespace {

/// How many script-to-script runs are followed before giving up: a chain
/// of scripts naming each other in a cycle ends there.
constexpr int kMaxScriptHops = 4;

bool is_operator_char(char c) { return c == '&' || c == '|' || c == ';'; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool is_assignment(std::string_view word) {
  const size_t eq = word.find('=');
  return eq != std::string_view::npos && eq > 0 && !word.starts_with('-');
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

/// Drops what only runs the program after it.
void strip_runners(std::vector<std::string_view>& words) {
  size_t skip = 0;
  for (;;) {
    while (skip < words.size() && is_assignment(words[skip])) ++skip;
    if (skip >= words.size()) break;
    std::string_view word = words[skip];
    if (one_of(word, {"cross-env", "npx", "bunx"})) {
      ++skip;
      continue;
    }
    if (one_of(word, {"npm", "pnpm", "yarn", "bun"}) && skip + 1 < words.size() &&
        one_of(words[skip + 1], {"exec", "dlx", "x"})) {
      skip += 2;
      continue;
    }
    break;
  }
  words.erase(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(skip));
}

bool is_task_runner(std::string_view program) { return one_of(program, {"turbo", "nx", "lerna", "rush"}); }

bool has_flag(const std::vector<std::string_view>& words, std::initializer_list<std::string_view> flags) {
  for (size_t i = 1; i < words.size(); ++i) {
    std::string_view word = words[i];
    if (word == "--") break;
    const size_t eq = word.find('=');
    if (word.starts_with("--") && eq != std::string_view::npos) word = word.substr(0, eq);
    if (one_of(word, flags)) return true;
  }
  return false;
}

/// The scripts already judged in one question, so that scripts naming each
/// other many times over are each read once.
using Verdicts = std::map<std::string_view, bool, std::less<>>;

bool delegates(const StringMap& scripts, std::string_view name, int hops, Verdicts& verdicts);

/// Whether one command hands its work to workspace members.
bool command_delegates(const StringMap& scripts, const std::vector<std::string_view>& words, int hops,
                       Verdicts& verdicts) {
  const std::string_view program = words[0];
  if (is_task_runner(program)) return true;
  if (!one_of(program, {"npm", "pnpm", "yarn", "bun"})) return false;
  if (words.size() > 1 && is_task_runner(words[1])) return true;  // `pnpm turbo run build`
  if (program == "npm" && has_flag(words, {"--workspaces", "--workspace", "-ws", "-w"})) return true;
  if (program == "pnpm" && has_flag(words, {"-r", "--recursive", "--filter", "-F", "--filter-prod"})) return true;
  if (program == "bun" && has_flag(words, {"--filter", "-F"})) return true;
  if (program == "yarn" && words.size() > 1 && one_of(words[1], {"workspaces", "workspace"})) return true;
  // A run of another script: `npm run x`, `pnpm x`, `yarn run x`.
  size_t at = 1;
  if (at < words.size() && one_of(words[at], {"run", "run-script"})) ++at;
  if (at >= words.size() || words[at].starts_with('-')) return false;
  if (program == "npm" && at == 1) return false;  // `npm x` runs npm's own command x
  return delegates(scripts, words[at], hops + 1, verdicts);
}

bool delegates(const StringMap& scripts, std::string_view name, int hops, Verdicts& verdicts) {
  if (hops > kMaxScriptHops) return false;
  const auto found = scripts.find(name);
  if (found == scripts.end()) return false;
  if (const auto known = verdicts.find(found->first); known != verdicts.end()) return known->second;
  // A script reached again while it is being judged runs in a loop.
  verdicts.emplace(found->first, false);
  const auto commands = script_commands(found->second);
  const bool verdict = !commands.empty() && std::all_of(commands.begin(), commands.end(), [&](const auto& words) {
    return command_delegates(scripts, words, hops, verdicts);
  });
  verdicts[found->first] = verdict;
  return verdict;
}

}  // namespace

std::vector<std::vector<std::string_view>> script_commands(std::string_view script) {
  std::vector<std::vector<std::string_view>> out;
  std::vector<std::string_view> words;
  const auto close_segment = [&] {
    strip_runners(words);
    if (!words.empty()) out.push_back(std::move(words));
    words.clear();
  };
  size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (is_space(c)) {
      ++i;
    } else if (is_operator_char(c)) {
      close_segment();
      while (i < script.size() && is_operator_char(script[i])) ++i;
    } else {
      const size_t start = i;
      while (i < script.size() && !is_space(script[i]) && !is_operator_char(script[i])) ++i;
      words.push_back(script.substr(start, i - start));
    }
  }
  close_segment();
  return out;
}

std::string_view script_running(const StringMap& scripts, std::string_view program) {
  for (const auto& [name, script] : scripts) {
    for (const auto& words : script_commands(script)) {
      if (words[0] == program) return name;
    }
  }
  return {};
}

bool delegates_to_members(const StringMap& scripts, std::string_view name) {
  Verdicts verdicts;
  return delegates(scripts, name, 0, verdicts);
}

}  // namespace tessan::ecosystems::node
