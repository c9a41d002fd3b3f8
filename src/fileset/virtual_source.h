// The state that only a caller-supplied file set has: the contents, the
// script patterns, the limits, and the request protocol's mutable parts.
// FileSet forwards its virtual behaviour to these methods.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::fileset {

class VirtualSource {
 public:
  virtual ~VirtualSource() = default;

  /// What the caller supplied for a listed path.
  enum class Supply { bytes, unavailable, missing };
  struct Fetched {
    Supply supply = Supply::missing;
    std::string_view bytes;  ///< valid while the set lives, when supply == bytes
  };

  /// The caller's `max_file_bytes`.
  virtual uint64_t max_file_bytes() const = 0;
  /// The content entry of `path` (no entry: `missing`).
  virtual Fetched fetch(std::string_view path) const = 0;
  /// A read of a listed path without content: records a request when the
  /// request rules allow it.
  virtual void record_pending_read(std::string_view path) const = 0;

  virtual bool is_pending(std::string_view path) const = 0;
  virtual void allow_script(std::string path) const = 0;
  virtual std::vector<std::string> hinted_scripts(const FileMap& files, std::string_view dir) const = 0;
  virtual void enable_script_discovery() const = 0;
  virtual bool has_ignore_requests() const = 0;
  /// The batch to return; may mark `owner` incomplete (exhausted budget).
  virtual std::vector<model::FileRequest> requests(const FileSet& owner) const = 0;
  /// The `max_files` budget when it is spent while requests are recorded,
  /// so that `requests` withholds them all.
  virtual std::optional<uint64_t> spent_budget() const { return std::nullopt; }
};

}  // namespace tessan::fileset
