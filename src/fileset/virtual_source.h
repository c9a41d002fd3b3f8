// The state that only a caller-supplied file set has.
#pragma once

namespace tessan::fileset {

class VirtualSource {
 public:
  virtual ~VirtualSource() = default;
};

}  // namespace tessan::fileset
