// Packages that are built but never deployed as a web application: the
// shells of native desktop and mobile applications, and e-mail templates.
#pragma once

#include <string_view>

#include "ecosystems/node/frameworks/package_files.h"
#include "ecosystems/node/manifest.h"

namespace tessan::ecosystems::node::frameworks {

/// "desktop" for a Tauri or Electron shell, "mobile" for a Capacitor shell
/// or React Native without web output, "email" for a package whose build
/// renders e-mail templates (react-email, MJML); empty for any other
/// package. See `RawNodePackage::not_deployed`.
std::string_view not_deployed(const PackageManifest& manifest, const PackageFiles& files);

}  // namespace tessan::ecosystems::node::frameworks
