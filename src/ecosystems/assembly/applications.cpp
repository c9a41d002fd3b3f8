#include "ecosystems/assembly/applications.h"

namespace tessan::ecosystems::assembly {

std::vector<model::Application> applications(const std::vector<python::Project>&, const node::RawNodeDiscovery&) {
  return {};
}

void merge_technology(std::vector<model::Technology>& technologies, model::Technology technology) {
  technologies.push_back(std::move(technology));
}

}  // namespace tessan::ecosystems::assembly
