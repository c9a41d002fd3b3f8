// Flask: a `flask` dependency that a plain install brings. There is no
// marker file.
#pragma once

#include "ecosystems/python/frameworks/detection.h"

namespace tessan::ecosystems::python::frameworks::flask {

DetectorResult detect(const Context& context);

}  // namespace tessan::ecosystems::python::frameworks::flask
