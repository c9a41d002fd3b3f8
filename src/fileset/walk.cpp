// Placeholder: replaced by the real walk.
#include "fileset/walk.h"

namespace tessan::fileset {

std::unique_ptr<FileSet> walk_fs(const std::string& root, std::optional<uint64_t>, bool,
                                 const std::vector<std::string>&, std::optional<uint64_t>) {
  return FileSet::disk(root, {}, {}, false, false);
}

}  // namespace tessan::fileset
