// The one C++ error type of the analysis: an internal invariant failed.
// Ordinary input never reaches it; the binding turns it into the module's
// dedicated BaseException subclass.
#pragma once

#include <stdexcept>
#include <string>

namespace tessan::model {

class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace tessan::model
