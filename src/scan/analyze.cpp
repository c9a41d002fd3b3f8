// Placeholder: replaced by the real analyze driver.
#include "scan/driver.h"

namespace tessan::scan {

model::ScanResult analyze(const fileset::FileSet& files, bool inventory_complete, bool python, bool node) {
  ScanOptions options;
  options.python = python;
  options.node = node;
  return finish_virtual_result(scan_fileset(files, options, ".", ".", "."), files, inventory_complete);
}

model::ScanResult finish_virtual_result(model::ScanResult result, const fileset::FileSet&, bool) { return result; }

}  // namespace tessan::scan
