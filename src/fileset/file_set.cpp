// Placeholder: replaced by the real file set.
#include "fileset/file_set.h"

#include "fileset/virtual_source.h"

namespace tessan::fileset {



std::unique_ptr<FileSet> FileSet::disk(std::string root, FileMap files, std::vector<FileIssue> issues, bool truncated,
                                       bool incomplete) {
  std::unique_ptr<FileSet> fs(new FileSet());
  fs->root_ = std::move(root);
  fs->files_ = std::move(files);
  fs->issues_ = std::move(issues);
  fs->truncated_ = truncated;
  fs->incomplete_ = incomplete;
  return fs;
}
std::unique_ptr<FileSet> FileSet::virtual_set(FileMap files, std::vector<FileIssue> issues,
                                              std::unique_ptr<VirtualSource> source, bool incomplete) {
  std::unique_ptr<FileSet> fs(new FileSet());
  fs->kind_ = Kind::virtual_inventory;
  fs->root_ = ".";
  fs->files_ = std::move(files);
  fs->issues_ = std::move(issues);
  fs->virtual_ = std::move(source);
  fs->incomplete_ = incomplete;
  return fs;
}
FileSet::~FileSet() = default;
uint64_t FileSet::read_cap() const { return kMaxDiskReadBytes; }
std::optional<std::string> FileSet::read_str(std::string_view) const { return std::nullopt; }
std::vector<std::string_view> FileSet::under(std::string_view) const { return {}; }
std::vector<std::string> FileSet::dirs_with(std::string_view) const { return {}; }
bool FileSet::is_pending(std::string_view) const { return false; }
void FileSet::allow_script(std::string) const {}
std::vector<std::string> FileSet::hinted_scripts(std::string_view) const { return {}; }
void FileSet::enable_script_discovery() const {}
bool FileSet::has_ignore_requests() const { return false; }
std::vector<model::FileRequest> FileSet::requests() const { return {}; }

}  // namespace tessan::fileset
