// The canonical JSON document of a result (RFC 8259): keys in the records'
// declaration order, every field always written, no optional white space.
#pragma once

#include <string>
#include <string_view>

#include "model/records.h"

namespace tessan::model {

/// What a document leaves out. Left-out lists are written empty, so every
/// key is still present.
struct JsonOptions {
  /// Write the `evidence` lists; they are most of a document's bytes.
  bool evidence = true;
};

/// The whole result as one compact document, UTF-8 encoded.
std::string to_json(const ScanResult& result, const JsonOptions& options = {});

/// Appends `text` as a JSON string literal: `"` and `\` escaped, U+0008,
/// U+0009, U+000A, U+000C, U+000D as `\b \t \n \f \r`, the other controls
/// below U+0020 as `\u00xx`; everything else unchanged. Bytes that are not
/// well-formed UTF-8 are written as U+FFFD so the document stays valid.
void append_json_string(std::string& out, std::string_view text);

}  // namespace tessan::model
