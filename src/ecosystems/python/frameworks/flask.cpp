#include "ecosystems/python/frameworks/flask.h"

#include "ecosystems/python/frameworks/flask_entrypoint.h"

namespace tessan::ecosystems::python::frameworks::flask {

DetectorResult detect(const Context& context) {
  DetectorResult result;
  const auto deps = context.dependencies.named("flask");
  // Only a dependency that a plain install brings names the framework: a
  // library whose tests need Flask is not a Flask application. A setup.py
  // mention adds evidence but is not enough either.
  if (any_on_install_path(deps, context.package_manager)) {
    result.framework = "flask";
    for (const auto& dep : deps) result.evidence.push_back(dependency_evidence(dep));
  }
  auto setup = context.setup_evidence({"flask"});
  result.evidence.insert(result.evidence.end(), setup.begin(), setup.end());
  if (result.framework) add_deploy_target(context, result);
  return result;
}

}  // namespace tessan::ecosystems::python::frameworks::flask
