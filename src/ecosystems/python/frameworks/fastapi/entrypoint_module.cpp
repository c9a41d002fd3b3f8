/*
 * Binds the shared module analysis to one FastAPI class description, built once on first use and
 * passed to every analyze_module call.
 */
#include "ecosystems/python/frameworks/fastapi/entrypoint_module.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

const modules::AppClass& fastapi_class() {
  static const modules::AppClass spec{"fastapi", "FastAPI", "APIRouter", {}};
  return spec;
}

ModuleAnalysis analyze_module(std::string_view source) { return modules::analyze_module(source, fastapi_class()); }

}  // namespace tessan::ecosystems::python::frameworks::fastapi
