// gunicorn.conf.py: its literal `bind`, `wsgi_app` and `chdir` settings.
// The file is Python; only plain string literals bound at module level
// count, nothing is evaluated.
#include "ecosystems/deploy/formats.h"
#include "ecosystems/python/modules/module_analysis.h"

namespace tessan::ecosystems::deploy {

ReadFile read_gunicorn(const std::string& path, std::string_view text) {
  ReadFile out;
  out.record.path = path;
  out.record.kind = "gunicorn";
  const python::modules::ModuleAnalysis analysis = python::modules::analyze_module(text, python::modules::AppClass{});
  std::string app;
  std::optional<std::string> chdir;
  for (const auto& bound : analysis.texts) {
    if (bound.name == "bind") {
      const size_t colon = bound.value.rfind(':');
      if (colon != std::string::npos && !bound.value.starts_with("unix:")) {
        if (const auto port = port_number(std::string_view(bound.value).substr(colon + 1))) out.record.ports.push_back(*port);
      }
    } else if (bound.name == "wsgi_app") {
      app = bound.value;
    } else if (bound.name == "chdir") {
      chdir = bound.value;
    }
  }
  if (!app.empty()) out.targets.push_back(ConfiguredTarget{app, "gunicorn", chdir});
  settle_ports(out.record);
  return out;
}

}  // namespace tessan::ecosystems::deploy
