// Test-only probe of the Dockerfile and YAML engines, driven by the oracle
// tests in tests/python/test_dockerfile_oracle.py and test_yaml_oracle.py.
//
//   tessan_deploy_probe dockerfile|yaml   texts on stdin, each as "<byte count>\n<bytes>"
//
// One line of JSON per text. Dockerfile: {"escape", "instructions": [{"keyword",
// "flags", "arguments", "exec", "heredocs", "start", "end"}], "froms": [the
// images of every FROM with global ARG defaults substituted]}. YAML:
// {"ok": tree} with scalars as {"plain": text} or {"quoted": text}, mappings
// as lists of [key, value] pairs, or {"error": message}.
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "lib/dockerfile/dockerfile.h"
#include "lib/yaml/yaml.h"

namespace {

void write_string(std::string& out, std::string_view s) {
  out += '"';
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Writes a JSON array of the strings, in order.
void write_strings(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    write_string(out, list[i]);
  }
  out += ']';
}

// Serialises each instruction and, in the same pass, tracks global ARGs so each FROM image can be
// printed with them substituted.
std::string dockerfile_json(std::string_view text) {
  namespace df = tessan::dockerfile;
  const df::Document doc = df::parse(text);
  std::string out = "{\"escape\":";
  write_string(out, std::string(1, doc.escape));
  out += ",\"instructions\":[";
  // `std::less<>` lets `lookup` search with a `string_view` key without building a `std::string`.
  std::map<std::string, std::string, std::less<>> globals;
  std::vector<std::string> froms;
  // Becomes true at the first FROM. From then on, ARGs belong to a stage and are never recorded as
  // globals.
  bool in_stage = false;
  for (size_t i = 0; i < doc.instructions.size(); ++i) {
    const df::Instruction& ins = doc.instructions[i];
    if (i) out += ',';
    out += "{\"keyword\":";
    write_string(out, ins.keyword);
    out += ",\"flags\":";
    write_strings(out, ins.flags);
    out += ",\"arguments\":";
    write_string(out, ins.arguments);
    out += ",\"exec\":";
    if (ins.exec_form) write_strings(out, *ins.exec_form);
    else out += "null";
    out += ",\"heredocs\":[";
    for (size_t h = 0; h < ins.heredocs.size(); ++h) {
      if (h) out += ',';
      // Each heredoc becomes a two-element array: [delimiter, body].
      write_strings(out, {ins.heredocs[h].delimiter, ins.heredocs[h].body});
    }
    out += "],\"start\":" + std::to_string(ins.start_line) + ",\"end\":" + std::to_string(ins.end_line) + "}";
    // Rebuilt for each instruction but captures `globals` by reference, so it sees every global
    // ARG recorded so far. An unknown name yields `nullopt` and is left for `substitute` to
    // handle.
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
      const auto it = globals.find(name);
      if (it == globals.end()) return std::nullopt;
      return it->second;
    };
    if (ins.keyword == "ARG" && !in_stage) {
      for (const auto& a : df::assignments(ins.arguments, "ARG", doc.escape)) {
        // A later global ARG with the same name overwrites the earlier one. A value is substituted
        // against the globals recorded before it, and an ARG without a value is stored as an empty
        // string.
        globals[a.name] = a.value ? df::substitute(*a.value, doc.escape, lookup) : std::string();
      }
    }
    if (ins.keyword == "FROM") {
      in_stage = true;
      // Every FROM, not just the first, is resolved against the globals alone, because in-stage
      // ARGs are never added.
      froms.push_back(df::substitute(df::stage_of(ins).image, doc.escape, lookup));
    }
  }
  out += "],\"froms\":";
  write_strings(out, froms);
  out += "}";
  return out;
}

// Scalars keep whether they were plain or quoted. Sequences become "seq", and mappings become
// "map", a list of [key, value] pairs in node order. Keys are written as full nodes, so non-scalar
// keys survive. Recursion depth follows the tree depth.
void write_node(std::string& out, const tessan::yaml::Node& node) {
  if (node.is_scalar()) {
    out += node.plain ? "{\"plain\":" : "{\"quoted\":";
    write_string(out, node.text);
    out += "}";
  } else if (node.is_sequence()) {
    out += "{\"seq\":[";
    for (size_t i = 0; i < node.items.size(); ++i) {
      if (i) out += ',';
      write_node(out, *node.items[i]);
    }
    out += "]}";
  } else {
    out += "{\"map\":[";
    for (size_t i = 0; i < node.pairs.size(); ++i) {
      if (i) out += ',';
      out += '[';
      write_node(out, *node.pairs[i].key);
      out += ',';
      write_node(out, *node.pairs[i].value);
      out += ']';
    }
    out += "]}";
  }
}

// A parse error takes precedence over any tree. When the parser returns neither an error nor a
// root, the output is `{"ok":null}`.
std::string yaml_json(std::string_view text) {
  const auto parsed = tessan::yaml::parse(text);
  std::string out;
  if (parsed.error) {
    out = "{\"error\":";
    write_string(out, parsed.error->message);
    return out + "}";
  }
  out = "{\"ok\":";
  if (parsed.root) write_node(out, *parsed.root);
  else out += "null";
  return out + "}";
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument is required. "yaml" selects the YAML engine, and any other word selects
  // Dockerfile.
  if (argc != 2) return 2;
  const std::string mode = argv[1];
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  size_t at = 0;
  while (at < input.size()) {
    const size_t newline = input.find('\n', at);
    // A header without a newline ends the run with code 2, after the earlier records have already
    // been printed.
    if (newline == std::string::npos) return 2;
    // `std::stoul` throws on a header that is not a number. If fewer than `count` bytes remain,
    // `substr` clamps the text and `at` moves past the end, which ends the loop. For example,
    // "3\nabc" gives the text "abc" and `at` becomes 5.
    const size_t count = std::stoul(input.substr(at, newline - at));
    const std::string_view text = std::string_view(input).substr(newline + 1, count);
    at = newline + 1 + count;
    std::cout << (mode == "yaml" ? yaml_json(text) : dockerfile_json(text)) << "\n";
  }
  return 0;
}
