// Reads a Dockerfile (the Dockerfile reference of BuildKit's frontend):
// parser directives (`# escape=`), comments, line continuations with the
// escape character, heredocs (`<<EOF`, `<<-EOF`, quoted delimiters), flags
// (`--from=build`), the JSON exec form and the shell form, and stages
// (`FROM image AS name`). Variable substitution is a separate step
// (`substitute`), because what a variable holds depends on the stage and
// the instruction. Reading never fails and nothing is executed: a line
// that is not an instruction is skipped, an unterminated heredoc ends at
// the end of the text. Time and memory are linear in the text length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::dockerfile {

/// At most this many instructions are kept; the rest of a longer text is
/// not read.
inline constexpr size_t kMaxInstructions = 20000;
/// At most this many heredocs are taken from one instruction line.
inline constexpr size_t kMaxHeredocs = 16;

struct Heredoc {
  std::string delimiter;
  std::string body;  ///< the lines between the instruction and the delimiter, each ending in "\n"
  bool expands = true;  ///< false when the delimiter was quoted
};

struct Instruction {
  std::string keyword;                 ///< upper-case, as `FROM`, `RUN`, `CMD`
  std::vector<std::string> flags;      ///< leading `--name=value` words, as written
  std::string arguments;               ///< the rest, continuations joined, trimmed
  /// The arguments as a JSON array of strings (the exec form), when they are one.
  std::optional<std::vector<std::string>> exec_form;
  std::vector<Heredoc> heredocs;
  uint32_t start_line = 0;             ///< 1-based
  uint32_t end_line = 0;
};

struct Document {
  char escape = '\\';
  std::vector<Instruction> instructions;
  bool truncated = false;  ///< kMaxInstructions was reached
};

Document parse(std::string_view text);

/// The value of flag `name` (without dashes) of an instruction, if given.
std::optional<std::string> flag_value(const Instruction& instruction, std::string_view name);

/// A variable reference met while substituting.
struct Reference {
  std::string name;
  enum class Form : uint8_t { plain, default_if_unset, alternative, required } form = Form::plain;
};

/// Looks a variable up: its value, or nothing when it is not set.
using Lookup = std::function<std::optional<std::string>(std::string_view name)>;

/// Substitutes `$X`, `${X}`, `${X:-word}`, `${X-word}`, `${X:+word}`,
/// `${X+word}`, `${X:?msg}` and `${X?msg}` in `text`; `escape` followed by
/// `$` keeps a literal `$`. Every reference is appended to `references`
/// when given. An unset variable without a default becomes empty.
std::string substitute(std::string_view text, char escape, const Lookup& lookup,
                       std::vector<Reference>* references = nullptr);

/// `name=value` pairs of an `ENV`, `ARG` or `LABEL` argument text (also the
/// old `ENV name value` form, whose value is the remaining words joined by
/// one space); quotes are removed from values, which are not substituted.
/// A name without `=` has no value.
struct Assignment {
  std::string name;
  std::optional<std::string> value;
};
std::vector<Assignment> assignments(std::string_view arguments, std::string_view keyword, char escape);

/// A `FROM` instruction's image and stage name (`AS name`, lower-cased).
struct Stage {
  std::string image;
  std::string name;
};
Stage stage_of(const Instruction& from);

/// The words of a shell-form argument text as the builder splits them for
/// `COPY`, `EXPOSE`, `FROM`: on blanks outside quotes, quotes removed.
std::vector<std::string> split_words(std::string_view text, char escape);

}  // namespace tessan::dockerfile
