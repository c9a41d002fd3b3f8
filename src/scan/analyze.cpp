// The part of the driver that only `analyze` has: the short cut while ignore
// rules are still missing, and the request batch with the status it implies.
#include "scan/driver.h"

#include <algorithm>
#include <string>

#include "diag/diagnostics.h"

namespace tessan::scan {

model::ScanResult analyze(const fileset::FileSet& files, bool inventory_complete, bool python, bool node) {
  ScanOptions options;
  options.python = python;
  options.node = node;
  model::ScanResult result;
  // Until every ignore file is supplied the visible files are not known, so
  // nothing is analysed and only those requests go back.
  if (files.has_ignore_requests()) {
    result.root = ".";
  } else {
    result = scan_fileset(files, options, ".", ".", ".");
  }
  return finish_virtual_result(std::move(result), files, inventory_complete);
}

model::ScanResult finish_virtual_result(model::ScanResult result, const fileset::FileSet& files,
                                        bool inventory_complete) {
  result.file_requests = files.requests();
  // A spent budget ends the loop as a truncated walk ends a scan: said
  // outright, not left for the caller to guess from an empty batch.
  if (const auto budget = files.spent_request_budget()) {
    result.diagnostics.push_back(diag::of("TS802", {std::to_string(*budget)}));
    diag::sort_and_dedup(result.diagnostics);
  }
  result.status = result.file_requests.empty() ? "complete" : "needs_files";
  const bool parse_failure = std::any_of(result.diagnostics.begin(), result.diagnostics.end(),
                                         [](const model::Diagnostic& d) {
                                           return d.code == "TS201" || d.code == "TS203" || d.code == "TS302";
                                         });
  if (!inventory_complete || files.incomplete() || !result.file_requests.empty() || parse_failure) {
    result.completeness = "partial";
  }
  return result;
}

}  // namespace tessan::scan
