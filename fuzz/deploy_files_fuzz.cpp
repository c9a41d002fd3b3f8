// libFuzzer entry point for the deploy-file engines and command readers:
// the Dockerfile reader with substitution, the YAML adapter, and the
// splitting of commands and recognition of servers. Any bytes must be read
// without a crash, hang or sanitizer report; lines must stay inside the
// text and instruction lines in order. Build with
// fuzz/build_deploy_files_fuzz.sh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ecosystems/deploy/command_words.h"
#include "ecosystems/deploy/server_invocation.h"
#include "lib/dockerfile/dockerfile.h"
#include "lib/yaml/yaml.h"

namespace df = tessan::dockerfile;
namespace deploy = tessan::ecosystems::deploy;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

uint64_t walk(const tessan::yaml::Node& node, uint64_t budget) {
  if (budget == 0) return 0;
  --budget;
  for (const auto& item : node.items) budget = walk(*item, budget);
  for (const auto& pair : node.pairs) budget = walk(*pair.value, walk(*pair.key, budget));
  return budget;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));

  const df::Document doc = df::parse(text);
  uint32_t last = 0;
  for (const df::Instruction& ins : doc.instructions) {
    check(ins.start_line > last && ins.start_line <= ins.end_line && ins.end_line <= lines);
    last = ins.end_line;
    const auto lookup = [](std::string_view name) -> std::optional<std::string> {
      if (name.size() % 2) return std::string(name);
      return std::nullopt;
    };
    std::vector<df::Reference> references;
    df::substitute(ins.arguments, doc.escape, lookup, &references);
    df::assignments(ins.arguments, ins.keyword, doc.escape);
    df::split_words(ins.arguments, doc.escape);
    df::stage_of(ins);
  }

  const tessan::yaml::ParseResult yaml = tessan::yaml::parse(text);
  // YAML 1.1 also breaks lines at CR, NEL and U+2028/2029: at most one a byte.
  check(!yaml.error || yaml.error->line <= size + 1);
  if (yaml.root) {
    check(yaml.root->weight <= tessan::yaml::kMaxExpandedNodes);
    walk(*yaml.root, 100000);
  }

  if (const auto argv = deploy::argv_of(text)) check(deploy::argv_of(deploy::command_text(*argv)) == argv);
  const auto commands = deploy::simple_commands(text);
  check(commands.size() <= 64);
  deploy::recognise_server(commands);
  return 0;
}
