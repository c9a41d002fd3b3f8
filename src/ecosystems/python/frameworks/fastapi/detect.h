// FastAPI: the framework from a declared `fastapi` or `fastapi-slim`
// dependency, whether that dependency is on the evident install path, and
// the deploy target that describes the app object to serve.
#pragma once

#include "ecosystems/python/frameworks/detection.h"

namespace tessan::ecosystems::python::frameworks::fastapi {

DetectorResult detect(const Context& context);

}  // namespace tessan::ecosystems::python::frameworks::fastapi
