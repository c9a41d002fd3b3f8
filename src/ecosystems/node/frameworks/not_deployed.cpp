/*
 * Labels a package as a native shell or an e-mail build from its manifest and direct files.
 * `not_deployed` runs its checks in a fixed order and returns the first label that matches, so a
 * package that meets several gets the earliest one: desktop, then mobile, then email, and an empty
 * view otherwise.
 */
#include "ecosystems/node/frameworks/not_deployed.h"

#include <algorithm>

#include "ecosystems/node/frameworks/signal_map.h"
#include "ecosystems/node/scripts.h"

namespace tessan::ecosystems::node::frameworks {
namespace {

bool declares(const PackageManifest& manifest, std::string_view package) {
  return direct_dependency_evidence(manifest, package).has_value();
}

bool has_capacitor_config(const PackageFiles& files) {
  return std::any_of(files.direct_files.begin(), files.direct_files.end(), [](std::string_view path) {
    const std::string_view name = file_name_of(path);
    // The JSON config must match its name exactly, while script configs go through
    // `matches_config_prefix`, so `capacitor.config.ts` or `capacitor.config.mjs` also count.
    return name == "capacitor.config.json" || matches_config_prefix(name, "capacitor");
  });
}

/// Whether the build script renders e-mails: `email build` or `email export`
/// of react-email, or the `mjml` compiler.
bool builds_email(const PackageManifest& manifest) {
  const auto build = manifest.scripts.find("build");
  if (build == manifest.scripts.end()) return false;
  const auto commands = script_commands(build->second);
  return std::any_of(commands.begin(), commands.end(), [](const std::vector<std::string_view>& words) {
    if (words[0] == "mjml") return true;
    return words[0] == "email" && words.size() > 1 && (words[1] == "build" || words[1] == "export");
  });
}

}  // namespace

std::string_view not_deployed(const PackageManifest& manifest, const PackageFiles& files) {
  if (files.tauri_config || declares(manifest, "@tauri-apps/cli")) return "desktop";
  // Electron starts the `main` module in its own process.
  if (declares(manifest, "electron") && manifest.main) return "desktop";
  if (has_capacitor_config(files)) return "mobile";
  // React Native counts as mobile only when react-native-web is not declared beside it.
  if (declares(manifest, "react-native") && !declares(manifest, "react-native-web")) return "mobile";
  if (builds_email(manifest)) return "email";
  return {};
}

}  // namespace tessan::ecosystems::node::frameworks
