// Placeholder: replaced by the real inventory builder.
#include "fileset/virtual_files.h"

#include "fileset/virtual_source.h"

namespace tessan::fileset {

std::variant<std::unique_ptr<FileSet>, std::string> virtual_files(std::vector<InventoryEntry> files, ContentMap,
                                                                  std::vector<std::string>, std::optional<uint64_t>,
                                                                  uint64_t, std::optional<uint64_t>) {
  FileMap map;
  for (auto& e : files) {
    if (!e.is_symlink) map.emplace(std::move(e.path), e.size);
  }
  return FileSet::virtual_set(std::move(map), {}, nullptr, false);
}

}  // namespace tessan::fileset
