// Parsing one Python module, with error recovery.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/pysyntax/arena.h"
#include "lib/pysyntax/errors.h"
#include "lib/pysyntax/tree.h"

namespace tessan::pysyntax {

/// A parsed module: its own copy of the text, the tree (tree.h) and the
/// syntax errors. Move-only; the tree's nodes and names stay valid as long as
/// the Module lives, moves included.
class Module {
 public:
  /// The module text exactly as given to `parse_module`.
  std::string_view text() const { return *text_; }
  /// The module-level statements in source order, also when there are errors.
  Body body() const { return body_; }
  /// The syntax errors in source order (by start offset), at most one per
  /// start offset. Empty exactly when the text parsed cleanly.
  const std::vector<SyntaxError>& errors() const { return errors_; }

 private:
  friend Module parse_module(std::string_view text);
  Module() = default;

  std::unique_ptr<std::string> text_;
  Arena arena_;
  Body body_;
  std::vector<SyntaxError> errors_;
};

/// Parses `text` (UTF-8, optionally starting with a byte-order mark) as a
/// Python module of the grammar of Python 3.8 to 3.13. Never fails: on
/// errors the tree holds everything that could be read (parsing resumes at
/// the next statement after an error). Time is linear in the text length,
/// and nesting deeper than a fixed bound is reported as an error instead of
/// exhausting the stack.
Module parse_module(std::string_view text);

}  // namespace tessan::pysyntax
