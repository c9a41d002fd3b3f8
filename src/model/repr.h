// The text representations of the two records that have one of their own.
#pragma once

#include <string>
#include <string_view>

#include "model/records.h"

namespace tessan::model {

/// "ScanResult(applications={}, diagnostics={})" with the two counts.
std::string scan_result_repr(const ScanResult& result);

/// "Diagnostic({code} [{severity}] {quoted message}{ at path})".
std::string diagnostic_repr(const Diagnostic& diagnostic);

/// `text` between double quotes, with `\ " TAB CR LF NUL` as `\\ \" \t \r \n \0`
/// and every invisible or combining character (categories Cc Cf Cs Co Cn Zl
/// Zp, Zs other than the space, Grapheme_Extend) as `\u{hex}`.
std::string quoted_literal(std::string_view text);

}  // namespace tessan::model
