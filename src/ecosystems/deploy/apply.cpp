// What deploy files change in the finished applications.
#include <algorithm>

#include "diag/diagnostics.h"
#include "ecosystems/assembly/env_merge.h"
#include "ecosystems/deploy/deploy_files.h"
#include "lib/pep440/pep440.h"

namespace tessan::ecosystems::deploy {

namespace {

// diag::fill fills the placeholders in order: the pin's source, its value, then requires-python.
constexpr std::string_view kRequiresContradiction = "{} pins {} but requires-python is {}";
constexpr std::string_view kMinorContradiction = "{} pins {} but {} pins {}";

/// "3.12" of "3.12.4"; nothing for a value without a minor version.
std::optional<std::string> minor_of(std::string_view value) {
  while (!value.empty() && (value.front() == 'v' || value.front() == 'V')) value.remove_prefix(1);
  // Example: "v3.12.4" loses its 'v' and gives "3.12". "3", "3." and "3.x" give nothing, because
  // no digit follows the first dot.
  const size_t first = value.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  size_t end = first + 1;
  while (end < value.size() && std::isdigit(static_cast<unsigned char>(value[end]))) ++end;
  if (end == first + 1) return std::nullopt;
  return std::string(value.substr(0, end));
}

// Runs only from add_pin, after it has checked that app.python is set.
void check_python_pin(const ImagePin& pin, model::Application& app) {
  const model::PythonInfo& python = *app.python;
  if (python.requires_python) {
    const auto specifiers = pep440::parse_specifier_set(*python.requires_python);
    const auto version = pep440::parse_version(pin.value);
    // A specifier set or version that fails to parse adds no diagnostic.
    if (specifiers && version && !specifiers->contains(*version)) {
      app.diagnostics.push_back(diag::ts700(
          app.application_dir, diag::fill(kRequiresContradiction, {pin.source, pin.value, *python.requires_python})));
    }
  }
  const auto minor = minor_of(pin.value);
  // Compares only against .python-version pins from another source. A pin of 3.11.2 against a
  // .python-version of 3.12 gives different minors and a diagnostic.
  for (const model::VersionPin& other : python.version_pins) {
    if (!other.source.ends_with(".python-version") || other.source == pin.source) continue;
    const auto other_minor = minor_of(other.value);
    if (minor && other_minor && *minor != *other_minor) {
      app.diagnostics.push_back(diag::ts700(
          app.application_dir, diag::fill(kMinorContradiction, {pin.source, pin.value, other.source, other.value})));
    }
  }
}

void add_pin(const ImagePin& pin, model::Application& app) {
  std::vector<model::VersionPin>* pins = nullptr;
  // A pin for a language the application has no record of, or for any other language, is dropped.
  if (pin.language == "python" && app.python) pins = &app.python->version_pins;
  if (pin.language == "node" && app.node) pins = &app.node->version_pins;
  if (!pins) return;
  // Checked before the pin is added, so it is compared only with pins already recorded.
  if (pin.language == "python") check_python_pin(pin, app);
  pins->push_back(model::VersionPin{pin.source, pin.value});
  // std::unique only removes adjacent equals, so the sort by (source, value) must come first.
  // After both, no exact duplicate remains.
  std::stable_sort(pins->begin(), pins->end(), [](const model::VersionPin& a, const model::VersionPin& b) {
    return std::tie(a.source, a.value) < std::tie(b.source, b.value);
  });
  pins->erase(std::unique(pins->begin(), pins->end(),
                          [](const model::VersionPin& a, const model::VersionPin& b) {
                            return a.source == b.source && a.value == b.value;
                          }),
              pins->end());
  // check_python_pin may have appended diagnostics, so the list is ordered again.
  diag::sort_and_dedup(app.diagnostics);
}

}  // namespace

void apply_to_applications(Findings& findings, std::vector<model::Application>& applications) {
  // If two applications share a directory, emplace keeps the first. The vector is not resized
  // here, so the pointers stay valid.
  std::map<std::string, model::Application*, std::less<>> by_dir;
  for (model::Application& app : applications) by_dir.emplace(app.application_dir, &app);
  // Clears a directory that names no application, so later steps only see directories that exist.
  auto known = [&](std::optional<std::string>& dir) {
    if (dir && !by_dir.contains(*dir)) dir.reset();
  };
  for (model::DeployFile& file : findings.files) {
    known(file.application_dir);
    for (model::DeployProcess& process : file.processes) known(process.application_dir);
  }
  for (auto& [dir, vars] : findings.env_vars) {
    const auto it = by_dir.find(dir);
    // Variables of an unknown directory are ignored. Otherwise they are appended to the
    // application's own, and merge_env_vars combines the whole list.
    if (it == by_dir.end() || vars.empty()) continue;
    auto& own = it->second->env_vars;
    own.insert(own.end(), vars.begin(), vars.end());
    own = assembly::merge_env_vars(std::move(own));
  }
  for (const ImagePin& pin : findings.pins) {
    if (const auto it = by_dir.find(pin.dir); it != by_dir.end()) add_pin(pin, *it->second);
  }
}

}  // namespace tessan::ecosystems::deploy
