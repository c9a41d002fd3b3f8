// The quoted strings of setup.py that look like requirements. The file is
// never executed: its text is cut at quote characters, so escapes and
// triple quotes get no special treatment.
#include <set>

#include "ecosystems/python/manifest_other.h"
#include "ecosystems/python/norm.h"

namespace tessan::ecosystems::python::manifest {

std::vector<std::string> setup_py_requirement_mentions(std::string_view text,
                                                       const std::function<bool(std::string_view)>& accept) {
  std::set<std::string> names;
  for (char quote : {'"', '\''}) {
    // Pieces at odd positions of the split are the quoted contents.
    size_t start = 0;
    bool quoted = false;
    while (start <= text.size()) {
      size_t end = text.find(quote, start);
      if (end == std::string_view::npos) end = text.size();
      if (quoted) {
        if (auto split = norm::split_requirement(text.substr(start, end - start)); split && accept(split->name)) {
          names.insert(std::move(split->name));
        }
      }
      quoted = !quoted;
      start = end + 1;
    }
  }
  return {names.begin(), names.end()};
}

}  // namespace tessan::ecosystems::python::manifest
