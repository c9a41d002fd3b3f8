#include "ecosystems/python/discover.h"

namespace tessan::ecosystems::python {

std::vector<Project> discover(const fileset::FileSet&, const std::optional<std::string>&, std::string_view,
                              const std::optional<std::string>&) {
  return {};
}

}  // namespace tessan::ecosystems::python
