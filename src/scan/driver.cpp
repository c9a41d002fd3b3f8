// Placeholder: replaced by the real driver.
#include "scan/driver.h"

#include "fileset/walk.h"
#include "lib/text/utf8.h"

namespace tessan::scan {

model::ScanResult scan(const std::string& root, const ScanOptions& options) {
  auto files = fileset::walk_fs(root, options.max_files, options.follow_symlinks, options.extra_ignore_files,
                                options.max_depth);
  return scan_fileset(*files, options, text::lossy_utf8(root), ".", ".");
}

model::ScanResult scan_fileset(const fileset::FileSet&, const ScanOptions&, std::string root, std::string upload_root,
                               std::string scan_origin) {
  model::ScanResult result;
  result.root = std::move(root);
  result.upload_root = std::move(upload_root);
  result.scan_origin = std::move(scan_origin);
  return result;
}

}  // namespace tessan::scan
