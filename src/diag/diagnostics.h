// The catalogue of diagnostic codes and the one ordering of diagnostic lists.
// Every diagnostic the system reports is built here: either through the
// constructor of a templated code, or through `diag::make` with the code's
// fixed severity and a message formed at the call site.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace tessan::diag {

using model::Diagnostic;
using model::Span;

/// One row of the catalogue: code, severity and message template.
struct CatalogueEntry {
  std::string_view code;
  std::string_view severity;
  std::string_view message_template;
};

/// Every code, in code order.
const std::vector<CatalogueEntry>& catalogue();

/// The catalogue row of `code`; an unknown code is an internal error.
const CatalogueEntry& entry(std::string_view code);

/// Fills a message template: each `{}` takes the next argument, `{0}` the
/// first argument again.
std::string fill(std::string_view message_template, const std::vector<std::string_view>& args);

/// Builds a diagnostic without formatting or validation.
Diagnostic make(std::string_view code, std::string_view severity, std::string message,
                std::optional<std::string> path = std::nullopt, std::optional<Span> span = std::nullopt);

/// Builds a diagnostic of `code` with the catalogue's severity and the
/// template filled with `args`.
Diagnostic of(std::string_view code, const std::vector<std::string_view>& args,
              std::optional<std::string> path = std::nullopt, std::optional<Span> span = std::nullopt);

// One constructor per templated code; each stores `path` as present.
Diagnostic ts101(std::string path, const std::vector<std::string>& names);
Diagnostic ts105(std::string path, std::string_view package, std::string_view script);
Diagnostic ts111(std::string path, std::string_view entrypoint);
Diagnostic ts112(std::string path, std::string_view entrypoint);
Diagnostic ts200(std::string path, std::string_view message, Span span);
Diagnostic ts201(std::string path, std::string_view error);
Diagnostic ts203(std::string path, std::string_view error);
Diagnostic ts302(std::string path, std::string_view error);
Diagnostic ts306(std::string path, std::string_view manager);
Diagnostic ts308(std::string path, const std::vector<std::string>& candidates);
Diagnostic ts400(std::string path, std::string_view member);
Diagnostic ts402(std::string path, std::string_view glob);
Diagnostic ts505(std::string path, std::string_view attribute);
Diagnostic ts506(std::string path, std::string_view framework, std::string_view looked_for);
Diagnostic ts507(std::string path, std::string_view entrypoint, std::string_view framework);
Diagnostic ts508(std::string path, std::string_view value, std::string_view reason);
Diagnostic ts600(std::string path, uint64_t max_files, uint64_t max_bytes);
Diagnostic ts700(std::string path, std::string_view detail);
Diagnostic ts800(std::string path, std::string_view issue);
Diagnostic ts801(std::string path, std::string_view issue);

/// Sorts by (path or "", span start line or 0, span start column or 0, code,
/// message), stably and byte-wise, then drops every diagnostic equal to its
/// predecessor in code, message, path and whole span. Severity plays no part.
void sort_and_dedup(std::vector<Diagnostic>& diagnostics);

}  // namespace tessan::diag
