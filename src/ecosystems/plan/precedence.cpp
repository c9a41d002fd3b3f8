/*
 * Ranks a repository's deploy files, turns the ones tied to one application into plan layers, and
 * merges any layers into a single plan. The `kKinds` table drives all three steps: it decides
 * which kinds count, their rank, and the source word their commands carry. `ranked_deploy_files`
 * filters and sorts once. `deploy_file_layers` walks that order for one application directory.
 * `decide_plan` takes those layers, followed by any others, and keeps the first value of each
 * part, reporting the deploy-file values it drops as evidence.
 */
#include "ecosystems/plan/precedence.h"

#include <algorithm>
#include <array>
#include <utility>

#include "diag/diagnostics.h"
#include "ecosystems/plan/commands.h"

namespace tessan::ecosystems::plan {

namespace {

using model::Command;
using model::DeployPlan;

// One recognised deploy file kind: its rank (lower decides first) and the source word written into
// its commands and port.
struct KindRow {
  std::string_view kind;
  int rank;
  std::string_view source;
};

// Platform configurations state how the platform runs the application,
// so they outrank a Procfile, which outranks compose, which outranks the
// bare image.
constexpr std::array<KindRow, 10> kKinds = {{
    {"fly", 0, "platform-config"},
    {"render", 0, "platform-config"},
    {"railway", 0, "platform-config"},
    {"app-engine", 0, "platform-config"},
    {"heroku", 0, "platform-config"},
    {"vercel", 0, "platform-config"},
    {"netlify", 0, "platform-config"},
    {"procfile", 1, "procfile"},
    {"compose", 2, "compose"},
    {"dockerfile", 3, "dockerfile"},
}};

// Linear search of the table; nullptr for a kind not listed, which is how `ranked_deploy_files`
// drops such files.
const KindRow* kind_row(std::string_view kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

bool runs_image(std::string_view kind) { return kind == "dockerfile" || kind == "compose"; }

/// Which part of a plan a process named `name` fills, or nothing.
std::optional<Command> DeployPlan::*part_of(std::string_view kind, std::string_view name) {
  // Fixed names are checked before the kind, so a Dockerfile stage or compose service named
  // "build" fills `build`, not `start`.
  if (name == "install") return &DeployPlan::install;
  if (name == "build") return &DeployPlan::build;
  if (name == "release") return &DeployPlan::release;
  if (name == "web" || name == "start") return &DeployPlan::start;
  // A Dockerfile's process is named after its final stage, a compose
  // file's after its service: each is what the image runs.
  if (runs_image(kind) && name != "worker") return &DeployPlan::start;
  // nullptr makes `deploy_file_layers` skip the process, e.g. a Procfile "worker" or a compose
  // "worker" service.
  return nullptr;
}

// Only sources of listed kinds count, so `decide_plan` reports losing deploy-file commands but
// stays silent about losing package scripts or defaults.
bool is_deploy_file_source(std::string_view source) {
  return std::any_of(kKinds.begin(), kKinds.end(), [&](const KindRow& row) { return row.source == source; });
}

// The command parts `decide_plan` walks, with the word its evidence message uses; `output_dir`,
// `serves` and `port` are merged separately.
constexpr std::array<std::pair<std::string_view, std::optional<Command> DeployPlan::*>, 5> kCommandParts = {{
    {"install", &DeployPlan::install},
    {"build", &DeployPlan::build},
    {"start", &DeployPlan::start},
    {"dev", &DeployPlan::dev},
    {"release", &DeployPlan::release},
}};

/// What a deploy file's rank is among the others: lower decides first.
/// Files of other kinds (server configurations) rank after all of these.
int deploy_file_rank(std::string_view kind) {
  const KindRow* row = kind_row(kind);
  // An unlisted kind ranks 10, after every listed rank (0 to 3).
  return row ? row->rank : static_cast<int>(kKinds.size());
}

/// The `Command::source` word of a deploy file kind.
std::string_view deploy_file_source(std::string_view kind) {
  const KindRow* row = kind_row(kind);
  // Kinds outside the table give "inferred", which `is_deploy_file_source` does not count.
  return row ? row->source : std::string_view("inferred");
}

}  // namespace

std::vector<const model::DeployFile*> ranked_deploy_files(const std::vector<model::DeployFile>& files) {
  std::vector<const model::DeployFile*> ranked;
  for (const model::DeployFile& file : files) {
    // Development and test files describe no deployment.
    if (file.role != "deploy" || !kind_row(file.kind)) continue;
    ranked.push_back(&file);
  }
  // Sorting stably with the path as tie-break keeps the order deterministic: `fly.toml` and
  // `render.yaml` both rank 0 and are ordered by path.
  std::stable_sort(ranked.begin(), ranked.end(), [](const model::DeployFile* a, const model::DeployFile* b) {
    const int ra = deploy_file_rank(a->kind);
    const int rb = deploy_file_rank(b->kind);
    if (ra != rb) return ra < rb;
    return std::string_view(a->path) < std::string_view(b->path);
  });
  return ranked;
}

std::vector<PlanLayer> deploy_file_layers(const std::vector<const model::DeployFile*>& ranked,
                                          std::string_view application_dir) {
  std::vector<PlanLayer> layers;
  for (const model::DeployFile* file : ranked) {
    const bool file_is_ours = file->application_dir && *file->application_dir == application_dir;
    const std::string source(deploy_file_source(file->kind));
    PlanLayer layer;
    bool says_something = false;
    for (const model::DeployProcess& process : file->processes) {
      // A process's own application directory overrides the file's, so one compose file can serve
      // several applications.
      const bool ours = process.application_dir ? *process.application_dir == application_dir : file_is_ours;
      if (!ours) continue;
      // Image kinds are excluded, so a Dockerfile stage named "publish" falls through to `part_of`
      // and becomes a start command. Otherwise, the first non-empty publish joined to the
      // application directory wins; an empty one adds nothing.
      if (process.name == "publish" && file->kind != "dockerfile" && file->kind != "compose") {
        if (!layer.plan.output_dir && !process.command.empty()) {
          layer.plan.output_dir = join_dir(application_dir, process.command);
          says_something = true;
        }
        continue;
      }
      const auto part = part_of(file->kind, process.name);
      // Within a file, the first process to fill a part keeps it: with compose services "api" then
      // "frontend", "api" is the start.
      if (!part || layer.plan.*part) continue;
      std::string cwd = process.cwd.value_or(std::string(application_dir));
      Command command = command_of_text(process.command, std::move(cwd), source, file->path);
      // A command the file wrote as a list keeps that list.
      if (process.argv) command.argv = process.argv;
      layer.plan.*part = std::move(command);
      says_something = true;
    }
    // Whatever a deploy file starts answers requests itself.
    if (layer.plan.start) layer.plan.serves = "server";
    if (file_is_ours && !file->ports.empty()) {
      layer.plan.port = file->ports.front();
      layer.plan.port_source = source;
      says_something = true;
    }
    // A file that fills nothing yields no layer, so it neither wins nor appears as a loser.
    if (!says_something) continue;
    layer.deploy_file = file->path;
    layers.push_back(std::move(layer));
  }
  return layers;
}

// Each command part is copied from the first layer holding it. Later deploy-file candidates with
// different command text become evidence naming the winner's path, or its source word when it has
// none.
DeployPlan decide_plan(const std::vector<PlanLayer>& layers, std::vector<model::Evidence>& evidence) {
  DeployPlan plan;
  for (const auto& [name, part] : kCommandParts) {
    const Command* chosen = nullptr;
    for (const PlanLayer& layer : layers) {
      const auto& candidate = layer.plan.*part;
      if (!candidate) continue;
      if (!chosen) {
        chosen = &*candidate;
        plan.*part = candidate;
      } else if (is_deploy_file_source(candidate->source) && candidate->command != chosen->command) {
        evidence.push_back(model::Evidence{
            "deploy-plan", candidate->source_path.value_or(""), std::nullopt,
            diag::fill("{} `{}` not used: {} decides `{}`", {name, candidate->command,
                                                             chosen->source_path.value_or(chosen->source),
                                                             chosen->command})});
      }
    }
  }
  // Each non-command field also comes from its first layer; the port brings its source word along.
  for (const PlanLayer& layer : layers) {
    if (!plan.output_dir && layer.plan.output_dir) plan.output_dir = layer.plan.output_dir;
    if (!plan.serves && layer.plan.serves) plan.serves = layer.plan.serves;
    if (!plan.port && layer.plan.port) {
      plan.port = layer.plan.port;
      plan.port_source = layer.plan.port_source;
    } else if (plan.port && layer.plan.port && *layer.plan.port != *plan.port && layer.deploy_file) {
      evidence.push_back(model::Evidence{
          "deploy-plan", *layer.deploy_file, std::nullopt,
          diag::fill("port {} not used: {} decides {}", {std::to_string(*layer.plan.port),
                                                         plan.port_source.value_or(""),
                                                         std::to_string(*plan.port)})});
    }
  }
  return plan;
}

}  // namespace tessan::ecosystems::plan
