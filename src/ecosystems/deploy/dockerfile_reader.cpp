// A Dockerfile: its final stage's process, the files it copies, the ports
// it exposes and the variables it expects.
#include <algorithm>
#include <cctype>
#include <map>

#include "ecosystems/deploy/expected_vars.h"
#include "ecosystems/deploy/formats.h"
#include "ecosystems/deploy/paths.h"
#include "lib/dockerfile/dockerfile.h"

namespace tessan::ecosystems::deploy {

namespace {

namespace df = tessan::dockerfile;

using Vars = std::map<std::string, std::string, std::less<>>;

/// Instructions whose arguments the builder substitutes (the reference's
/// "Environment replacement" list, less `ONBUILD`).
bool is_substituted(std::string_view keyword) {
  for (std::string_view k : {"ADD", "COPY", "ENV", "EXPOSE", "FROM", "LABEL", "STOPSIGNAL", "USER", "VOLUME",
                             "WORKDIR", "ARG"}) {
    if (keyword == k) return true;
  }
  return false;
}

struct StageState {
  df::Stage stage;
  Vars vars;  ///< ARG and ENV values in scope
  std::optional<df::Instruction> cmd;
  std::optional<df::Instruction> entrypoint;
  int parent = -1;  ///< the stage `FROM` names, when it names one
};

class Reader {
 public:
  Reader(const std::string& path, std::string_view text) : path_(path), doc_(df::parse(text)), vars_(path) {}

  ReadFile run() {
    ReadFile out;
    out.record.path = path_;
    out.record.kind = "dockerfile";
    for (const df::Instruction& instruction : doc_.instructions) step(instruction, out);
    if (stages_.empty()) {
      out.problem = doc_.instructions.empty() ? "no instruction" : "no FROM instruction";
    } else {
      image_.base_image = base_image();
      out.image = std::make_shared<const Image>(std::move(image_));
      add_process(out);
    }
    settle_ports(out.record);
    out.record.env_names = vars_.names();
    out.expected = vars_.expected();
    return out;
  }

 private:
  df::Lookup lookup(const Vars& vars) {
    return [&vars](std::string_view name) -> std::optional<std::string> {
      const auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
  }

  /// Substitutes `text` with the variables in scope, noting every reference
  /// to a name nothing in the file gives a value.
  std::string expand(std::string_view text, const Vars& vars, uint32_t line) {
    std::vector<df::Reference> references;
    std::string out = df::substitute(text, doc_.escape, lookup(vars), &references);
    for (const auto& r : references) note_reference(r, vars, line);
    return out;
  }

  void note_reference(const df::Reference& r, const Vars& vars, uint32_t line) {
    if (vars.contains(r.name)) {
      vars_.mention(r.name);
      return;
    }
    vars_.expect(r.name, line, "reference", r.form == df::Reference::Form::default_if_unset,
                 r.form == df::Reference::Form::required);
  }

  void step(const df::Instruction& instruction, ReadFile& out) {
    const std::string& keyword = instruction.keyword;
    if (keyword == "FROM") return from(instruction);
    if (stages_.empty()) {
      // Before the first stage only `ARG` counts: the defaults `FROM` sees.
      if (keyword == "ARG") arg(instruction, global_);
      return;
    }
    StageState& stage = stages_.back();
    ImageStage& image = image_.stages.back();
    const uint32_t line = instruction.start_line;
    if (keyword == "ARG") return arg(instruction, stage.vars);
    if (keyword == "ENV") return env(instruction, stage.vars);
    if (keyword == "CMD") stage.cmd = instruction;
    if (keyword == "ENTRYPOINT") {
      stage.entrypoint = instruction;
      stage.cmd.reset();  // an ENTRYPOINT resets the CMD inherited before it
    }
    if (keyword == "CMD" || keyword == "ENTRYPOINT") return runtime_references(instruction);
    if (!is_substituted(keyword)) return;
    const std::string text = expand(instruction.arguments, stage.vars, line);
    if (keyword == "WORKDIR") image.workdir = container_path(image.workdir, text);
    if (keyword == "EXPOSE") {
      for (const std::string& word : df::split_words(text, doc_.escape)) {
        if (const auto port = port_number(word)) out.record.ports.push_back(*port);
      }
    }
    if (keyword == "COPY" || keyword == "ADD") copy(instruction, text, image);
  }

  void from(const df::Instruction& instruction) {
    StageState state;
    df::Stage stage = df::stage_of(instruction);
    stage.image = expand(stage.image, global_, instruction.start_line);
    state.stage = stage;
    state.vars = Vars();
    ImageStage image;
    std::string base = stage.image;
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The latest stage of that name; a stage built on it starts with its
    // files and its working directory.
    if (const auto named = last_named_.find(base); named != last_named_.end()) {
      state.parent = named->second;
      image.base = named->second;
      image.workdir = image_.stages[static_cast<size_t>(named->second)].workdir;
    }
    const int index = static_cast<int>(stages_.size());
    if (!stage.name.empty()) last_named_[stage.name] = index;
    first_named_.try_emplace(stage.name, index);
    stages_.push_back(std::move(state));
    image_.stages.push_back(std::move(image));
  }

  void arg(const df::Instruction& instruction, Vars& vars) {
    for (auto& a : df::assignments(instruction.arguments, "ARG", doc_.escape)) {
      if (a.value) {
        vars[a.name] = expand(*a.value, vars, instruction.start_line);
        vars_.set(a.name);
      } else {
        // A global ARG is redeclared without a value to use it in a stage.
        const auto global = global_.find(a.name);
        if (&vars != &global_ && global != global_.end()) {
          vars[a.name] = global->second;
          vars_.mention(a.name);
          continue;
        }
        vars_.expect(a.name, instruction.start_line, "ARG");
        vars[a.name] = "";
      }
    }
  }

  void env(const df::Instruction& instruction, Vars& vars) {
    for (auto& a : df::assignments(instruction.arguments, "ENV", doc_.escape)) {
      if (!a.value) continue;
      std::vector<df::Reference> references;
      vars[a.name] = df::substitute(*a.value, doc_.escape, lookup(vars), &references);
      for (const auto& r : references) note_reference(r, vars, instruction.start_line);
      // `ENV X=$X` passes a value on; only a literal is the image's own.
      if (references.empty()) vars_.set(a.name);
      else vars_.mention(a.name);
    }
  }

  /// A shell-form CMD or ENTRYPOINT, or an exec form running `sh -c`, reads
  /// the container's environment when it starts.
  void runtime_references(const df::Instruction& instruction) {
    std::string_view script = instruction.arguments;
    if (instruction.exec_form) {
      const auto& argv = *instruction.exec_form;
      if (argv.size() < 3 || argv[1] != "-c") return;
      script = argv[2];
    }
    std::vector<df::Reference> references;
    df::substitute(script, '\\', [](std::string_view) { return std::optional<std::string>(); }, &references);
    for (const auto& r : references) note_reference(r, stages_.back().vars, instruction.start_line);
  }

  void copy(const df::Instruction& instruction, const std::string& text, ImageStage& image) {
    std::vector<std::string> words;
    if (instruction.exec_form) words = *instruction.exec_form;
    else words = df::split_words(text, doc_.escape);
    if (words.size() < 2 || !instruction.heredocs.empty()) return;
    int from_stage = -1;
    if (const auto from = df::flag_value(instruction, "from")) {
      from_stage = stage_index(*from);
      if (from_stage < 0) return;  // an outside image's files are not the repository's
    }
    const std::string& destination = words.back();
    const bool into_directory = destination.ends_with('/') || words.size() > 2;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      const std::string& source = words[i];
      if (source.find("://") != std::string::npos || source.find_first_of("*?[") != std::string::npos) continue;
      ImageCopy c;
      c.destination = container_path(image.workdir, destination);
      c.destination_is_directory = into_directory;
      c.from_stage = from_stage;
      if (from_stage >= 0) {
        c.source = container_path(image_.stages[static_cast<size_t>(from_stage)].workdir, source);
      } else {
        const auto normalised = repository_path("", source);
        if (!normalised) continue;
        c.source = *normalised;
      }
      image.copies.push_back(std::move(c));
    }
  }

  /// The earlier stage `--from` names, by name or by number, whichever
  /// comes first; -1 for another image.
  int stage_index(std::string_view reference) const {
    std::string lowered(reference);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int earlier = static_cast<int>(stages_.size()) - 1;
    int found = earlier;
    if (const auto named = first_named_.find(lowered); named != first_named_.end()) found = named->second;
    // A number as `std::to_string` writes it: no sign, no leading zero.
    const bool number = !lowered.empty() && lowered.size() < 10 && (lowered == "0" || lowered[0] != '0') &&
                        std::all_of(lowered.begin(), lowered.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number) found = std::min(found, std::stoi(lowered));
    return found < earlier ? found : -1;
  }

  void add_process(ReadFile& out) {
    // The final stage runs what it or the stage it is built on declares.
    int index = static_cast<int>(stages_.size()) - 1;
    std::optional<df::Instruction> cmd, entrypoint;
    for (int depth = 0; index >= 0 && depth < 64; ++depth) {
      const StageState& s = stages_[static_cast<size_t>(index)];
      if (!entrypoint && s.entrypoint) {
        entrypoint = s.entrypoint;
        if (!cmd && s.cmd) cmd = s.cmd;
        break;
      }
      if (!cmd && s.cmd) cmd = s.cmd;
      index = s.parent;
    }
    const StageState& last = stages_.back();
    std::string name = last.stage.name.empty() ? std::to_string(stages_.size() - 1) : last.stage.name;
    std::optional<ReadProcess> process;
    if (entrypoint && !entrypoint->exec_form) {
      process = shell_process(name, entrypoint->arguments);
    } else if (entrypoint) {
      std::vector<std::string> argv = *entrypoint->exec_form;
      if (cmd && cmd->exec_form) argv.insert(argv.end(), cmd->exec_form->begin(), cmd->exec_form->end());
      else if (cmd) argv.insert(argv.end(), {"/bin/sh", "-c", cmd->arguments});
      process = exec_process(name, std::move(argv));
    } else if (cmd && cmd->exec_form) {
      if (!cmd->exec_form->empty()) process = exec_process(name, *cmd->exec_form);
    } else if (cmd) {
      process = shell_process(name, cmd->arguments);
    }
    if (!process || process->record.command.empty()) return;
    process->image = out.image;
    out.processes.push_back(std::move(*process));
  }

  /// The final stage's base, followed through the stages it names.
  std::string base_image() const {
    int index = static_cast<int>(stages_.size()) - 1;
    for (int depth = 0; depth < 64 && stages_[static_cast<size_t>(index)].parent >= 0; ++depth) {
      index = stages_[static_cast<size_t>(index)].parent;
    }
    return stages_[static_cast<size_t>(index)].stage.image;
  }

  const std::string& path_;
  df::Document doc_;
  ExpectedVars vars_;
  Vars global_;
  std::vector<StageState> stages_;
  Image image_;
  /// Stages by name: the first (what `--from` names; "" for an unnamed
  /// stage) and the latest named (what `FROM` builds on).
  std::map<std::string, int, std::less<>> first_named_;
  std::map<std::string, int, std::less<>> last_named_;
};

}  // namespace

ReadFile read_dockerfile(const std::string& path, std::string_view text) { return Reader(path, text).run(); }

}  // namespace tessan::ecosystems::deploy
