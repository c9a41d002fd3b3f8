// Django: a `django` dependency that a plain install brings, or a
// `manage.py` that sets DJANGO_SETTINGS_MODULE.
#pragma once

#include "ecosystems/python/frameworks/detection.h"

namespace tessan::ecosystems::python::frameworks::django {

DetectorResult detect(const Context& context);

}  // namespace tessan::ecosystems::python::frameworks::django
