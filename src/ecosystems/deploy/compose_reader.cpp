// A compose file: one process per service, its build context and
// Dockerfile, container ports and variables.
#include <set>

#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"
#include "lib/yaml/yaml.h"

namespace tessan::ecosystems::deploy {

namespace {

using yaml::Node;

/// At most this many services are read from one file...
constexpr size_t kMaxServices = 4096;
/// ... and at most this many nodes searched for interpolations in all.
constexpr size_t kMaxInterpolationVisits = 200000;

// An empty sequence gives an empty list. A single non-scalar item rejects the whole list, so
// callers fall back to another form.
std::optional<std::vector<std::string>> string_list(const Node* node) {
  if (!node || !node->is_sequence()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& item : node->items) {
    if (!item->is_scalar()) return std::nullopt;
    out.push_back(item->text);
  }
  return out;
}

/// `HOST:CONTAINER/proto`, `IP:HOST:CONTAINER`, `CONTAINER`: the container side.
std::optional<uint32_t> container_port(const Node& item) {
  // The long port syntax names the container port under `target`.
  if (item.is_mapping()) {
    const Node* target = item.get("target");
    return target && target->is_scalar() ? port_number(target->text) : std::nullopt;
  }
  if (!item.is_scalar()) return std::nullopt;
  std::string_view text = item.text;
  const size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) text = text.substr(colon + 1);
  return port_number(text);
}

/// Every `${X}` interpolation in the scalars below `node`, within a budget
/// of visits (an alias is visited wherever it is used).
void interpolations(const Node& node, ExpectedVars& vars, size_t& budget) {
  // The budget is shared by reference across every service of the file, one unit per node. Once it
  // reaches zero, the remaining nodes are not searched.
  if (budget == 0) return;
  --budget;
  if (node.is_scalar()) return vars.expect_interpolations(node.text, 0, "interpolation");
  for (const auto& item : node.items) interpolations(*item, vars, budget);
  // Only mapping values are searched, never keys.
  for (const auto& pair : node.pairs) interpolations(*pair.value, vars, budget);
}

class Reader {
 public:
  explicit Reader(ReadFile& out) : out_(out) {}

  /// A service's process; the variables it expects stay with it, so that
  /// each application is given only those of its own services.
  void service(const std::string& name, const Node& service, std::set<std::string>& names, size_t& budget) {
    // vars_ points at this service's variables while read_service runs, so names_of records into
    // them and not into another service's.
    ExpectedVars vars(out_.record.path);
    vars_ = &vars;
    read_service(name, service, 0);
    interpolations(service, vars, budget);
    // read_service always appends exactly one process, so back() is this service's.
    out_.processes.back().expected = vars.expected();
    // The std::set gathers names across services, sorted and deduplicated for the record's
    // env_names.
    for (std::string& n : vars.names()) names.insert(std::move(n));
  }

 private:
  void read_service(const std::string& name, const Node& service, uint32_t line) {
    ReadProcess process;
    if (const Node* command = service.get("command")) process = command_of(name, *command);
    else process.record.name = name;
    // A list entrypoint replaces the whole process, but only when the command gave no argv, for
    // example a shell-form command or none.
    if (const auto entry = string_list(service.get("entrypoint")); entry && !process.record.argv) {
      std::vector<std::string> argv = *entry;
      process = exec_process(name, std::move(argv));
    }
    if (const Node* build = service.get("build")) {
      if (build->is_scalar()) {
        process.named_dir = build->text;
      } else if (build->is_mapping()) {
        const Node* context = build->get("context");
        // A build mapping without a scalar context builds from ".".
        process.named_dir = context && context->is_scalar() ? context->text : std::string(".");
        if (const Node* file = build->get("dockerfile"); file && file->is_scalar()) process.dockerfile = file->text;
        names_of(build->get("args"), line, "build.args");
      }
    }
    if (const Node* dir = service.get("working_dir"); dir && dir->is_scalar()) process.working_dir = dir->text;
    // Both `ports` and `expose` add container ports; items that yield no port are skipped.
    for (const char* key : {"ports", "expose"}) {
      if (const Node* ports = service.get(key); ports && ports->is_sequence()) {
        for (const auto& item : ports->items) {
          if (const auto port = container_port(*item)) out_.record.ports.push_back(*port);
        }
      }
    }
    names_of(service.get("environment"), line, "environment");
    env_files(service.get("env_file"), process.env_files);
    out_.processes.push_back(std::move(process));
  }

  // A list gives the exec form and a non-null scalar the shell form. A null, a mapping or anything
  // else leaves a process with only its name.
  ReadProcess command_of(const std::string& name, const Node& command) {
    if (const auto argv = string_list(&command)) return exec_process(name, *argv);
    if (command.is_scalar() && !command.is_null()) return shell_process(name, command.text);
    ReadProcess p;
    p.record.name = name;
    return p;
  }

  /// `environment` or `args`, as a mapping or a list of `NAME=value`.
  void names_of(const Node* node, uint32_t line, std::string_view symbol) {
    if (!node) return;
    // A non-scalar value is ignored. A null value, or a list entry without '=', is expected from
    // outside. A value holding '$' is mentioned and its interpolations expected:
    // "DB_URL=${DATABASE_URL}" mentions DB_URL and expects DATABASE_URL. Any other value sets the
    // name.
    auto one = [&](std::string_view name, const Node* value, std::optional<std::string_view> text) {
      if (value && !value->is_scalar()) return;
      if ((value && value->is_null()) || (!value && !text)) {
        vars_->expect(name, line, symbol);
      } else {
        const std::string_view v = value ? std::string_view(value->text) : *text;
        if (v.find('$') != std::string_view::npos) {
          vars_->mention(name);
          vars_->expect_interpolations(v, line, symbol);
        } else {
          vars_->set(name);
        }
      }
    };
    if (node->is_mapping()) {
      for (const auto& pair : node->pairs) {
        if (pair.key->is_scalar()) one(pair.key->text, pair.value.get(), std::nullopt);
      }
    } else if (node->is_sequence()) {
      for (const auto& item : node->items) {
        if (!item->is_scalar()) continue;
        const std::string_view text = item->text;
        const size_t eq = text.find('=');
        if (eq == std::string_view::npos) one(text, nullptr, std::nullopt);
        else one(text.substr(0, eq), nullptr, text.substr(eq + 1));
      }
    }
  }

  static void env_files(const Node* node, std::vector<std::string>& out) {
    if (!node) return;
    if (node->is_scalar()) out.push_back(node->text);
    // A scalar was already taken above and returns here.
    if (!node->is_sequence()) return;
    for (const auto& item : node->items) {
      if (item->is_scalar()) out.push_back(item->text);
      else if (const Node* p = item->get("path"); p && p->is_scalar()) out.push_back(p->text);
    }
  }

  ExpectedVars* vars_ = nullptr;
  ReadFile& out_;
};

}  // namespace

ReadFile read_compose(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "compose";
  const yaml::ParseResult parsed = yaml::parse(text);
  // On a parse error the record carries only the problem and no processes.
  if (parsed.error) {
    out.problem = yaml_problem(*parsed.error);
    return out;
  }
  const Node* services = parsed.root && parsed.root->is_mapping() ? parsed.root->get("services") : nullptr;
  if (!services || !services->is_mapping()) {
    out.problem = "no services mapping";
    return out;
  }
  Reader reader(out);
  std::set<std::string> names;
  size_t budget = kMaxInterpolationVisits;
  size_t count = 0;
  for (const auto& pair : services->pairs) {
    // The count includes skipped entries, and every pair after the 4096th is ignored.
    if (++count > kMaxServices) break;
    // A non-scalar key or a service that is not a mapping adds no process.
    if (!pair.key->is_scalar() || !pair.value->is_mapping()) continue;
    reader.service(pair.key->text, *pair.value, names, budget);
  }
  // Runs once, after the ports of every service are collected.
  settle_ports(out.record);
  out.record.env_names.assign(names.begin(), names.end());
  return out;
}

}  // namespace tessan::ecosystems::deploy
