// The options of one call, as the driver receives them from the binding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessan::scan {

struct ScanOptions {
  std::optional<uint64_t> max_files;
  std::optional<uint64_t> max_depth;
  std::vector<std::string> extra_ignore_files;
  std::optional<std::string> application_dir;
  std::optional<std::string> entrypoint;
  bool python = true;
  bool node = true;
  bool follow_symlinks = false;
};

}  // namespace tessan::scan
