#include "ecosystems/python/frameworks/django.h"

#include "ecosystems/python/frameworks/django_entrypoint.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::frameworks::django {

namespace {
constexpr std::string_view kSettingsVariable = "DJANGO_SETTINGS_MODULE";
constexpr std::string_view kManageDetail = "manage.py sets DJANGO_SETTINGS_MODULE";
}  // namespace

DetectorResult detect(const Context& context) {
  DetectorResult result;
  const auto deps = context.dependencies.named("django");
  if (any_on_install_path(deps, context.package_manager)) {
    result.framework = "django";
  } else {
    // Only consulted when no installed dependency decided, so a declared
    // project never reads (or, for an inventory, requests) its manage.py.
    const std::string manage = context.dir.empty() ? "manage.py" : context.dir + "/manage.py";
    const auto text = fileset::read_python_source(context.file_set, manage);
    if (text && text->find(kSettingsVariable) != std::string::npos) {
      result.framework = "django";
      result.evidence.push_back(model::Evidence{"marker-file", manage, std::nullopt, std::string(kManageDetail)});
    }
  }
  // A declaration that installs nothing (test or docs requirements) is no
  // evidence of a Django application unless manage.py says it is one.
  if (result.framework) {
    for (const auto& dep : deps) result.evidence.push_back(dependency_evidence(dep));
  }

  auto setup = context.setup_evidence({"django"});
  result.evidence.insert(result.evidence.end(), setup.begin(), setup.end());
  if (result.framework) add_deploy_target(context, result);
  return result;
}

}  // namespace tessan::ecosystems::python::frameworks::django
