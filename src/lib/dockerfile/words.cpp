/*
 * Expands variable references and splits argument text into words. substitute builds a
 * Substitution from the escape character, lookup and optional reference list. Its run scans the
 * text once and hands each "${...}" body to braced, which runs again on a chosen word one level
 * deeper. shell_split serves assignments, stage_of and split_words, none of which substitutes.
 */
#include <cctype>

#include "lib/dockerfile/dockerfile.h"

namespace tessan::dockerfile {

namespace {

/// Nested `${X:-${Y:-...}}` defaults are followed this deep; deeper ones are
/// kept as text.
constexpr int kMaxNesting = 32;

bool is_name_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

/// The index of the `}` closing the brace opened just before `from`.
size_t closing_brace(std::string_view text, size_t from) {
  // `from` is the index after the opening brace. In "${A:-${B}}" with from 2 it returns 9, the
  // last index; it returns npos when the braces are unbalanced.
  int depth = 1;
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// Keeps lookup by reference, so it must not outlive the Lookup it was given.
class Substitution {
 public:
  Substitution(char escape, const Lookup& lookup, std::vector<Reference>* references)
      : escape_(escape), lookup_(lookup), references_(references) {}

  // A single quote starts or ends a region where "$" is kept, and the quotes stay in the output.
  // The escape before "$" is tested first, so it gives "$" even inside single quotes. A trailing
  // "$", or a "${" that is unbalanced, too deep or no valid form, is copied as-is.
  std::string run(std::string_view text, int depth) {
    std::string out;
    bool in_single = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\'' ) in_single = !in_single;
      if (c == escape_ && i + 1 < text.size() && text[i + 1] == '$') {
        out.push_back('$');
        ++i;
        continue;
      }
      if (c != '$' || in_single || i + 1 >= text.size()) {
        out.push_back(c);
        continue;
      }
      if (is_name_start(text[i + 1])) {
        size_t end = i + 1;
        while (end < text.size() && is_name_char(text[end])) ++end;
        out += value_of(text.substr(i + 1, end - i - 1), Reference::Form::plain);
        i = end - 1;
        continue;
      }
      if (text[i + 1] == '{' && depth < kMaxNesting) {
        const size_t close = closing_brace(text, i + 2);
        if (close != std::string_view::npos && braced(text.substr(i + 2, close - i - 2), depth, out)) {
          i = close;
          continue;
        }
      }
      out.push_back(c);
    }
    return out;
  }

 private:
  std::string value_of(std::string_view name, Reference::Form form) {
    if (references_) references_->push_back(Reference{std::string(name), form});
    return lookup_(name).value_or("");
  }

  /// `NAME`, `NAME:-word`, ... inside the braces; false when it is none.
  bool braced(std::string_view inner, int depth, std::string& out) {
    // With a colon an empty value counts as unset: for X set to "", "${X:-d}" gives "d" but
    // "${X-d}" gives "". A word is substituted only when chosen, so with X set, Y in "${X:-$Y}" is
    // never recorded. The "?" forms give the value or empty.
    if (inner.empty() || !is_name_start(inner.front())) return false;
    size_t n = 1;
    while (n < inner.size() && is_name_char(inner[n])) ++n;
    const std::string_view name = inner.substr(0, n);
    std::string_view op = inner.substr(n);
    if (op.empty()) {
      out += value_of(name, Reference::Form::plain);
      return true;
    }
    const bool colon = op.front() == ':';
    if (colon) op.remove_prefix(1);
    if (op.empty() || (op.front() != '-' && op.front() != '+' && op.front() != '?')) return false;
    const char kind = op.front();
    const std::string_view word = op.substr(1);
    const Reference::Form form = kind == '-'   ? Reference::Form::default_if_unset
                                 : kind == '+' ? Reference::Form::alternative
                                               : Reference::Form::required;
    if (references_) references_->push_back(Reference{std::string(name), form});
    const std::optional<std::string> value = lookup_(name);
    const bool set = value && (!colon || !value->empty());
    if (kind == '-') out += set ? *value : run(word, depth + 1);
    else if (kind == '+') out += set ? run(word, depth + 1) : std::string();
    else out += value.value_or("");
    return true;
  }

  char escape_;
  const Lookup& lookup_;
  std::vector<Reference>* references_;
};

/// Splits on blanks outside quotes, removing the quotes and the escape
/// character before a character it escapes.
std::vector<std::string> shell_split(std::string_view text, char escape) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (c == escape && quote == '"' && i + 1 < text.size()) word.push_back(text[++i]);
      else word.push_back(c);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
      continue;
    }
    in_word = true;
    if (c == '"' || c == '\'') quote = c;
    else if (c == escape && i + 1 < text.size()) word.push_back(text[++i]);
    else word.push_back(c);
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::string substitute(std::string_view text, char escape, const Lookup& lookup, std::vector<Reference>* references) {
  return Substitution(escape, lookup, references).run(text, 0);
}

// Only ENV and LABEL take the old form: "ENV PATH /bin x" gives PATH = "/bin x", and "ENV PATH"
// alone gives nothing. Otherwise each word splits at its first "=", so "a=b=c" gives a = "b=c".
std::vector<Assignment> assignments(std::string_view arguments, std::string_view keyword, char escape) {
  std::vector<Assignment> out;
  std::vector<std::string> words = shell_split(arguments, escape);
  if (words.empty()) return out;
  // `ENV name value...`: the old form, one variable whose value is the rest.
  if ((keyword == "ENV" || keyword == "LABEL") && words.front().find('=') == std::string::npos) {
    if (words.size() < 2) return out;
    std::string rest = words[1];
    for (size_t i = 2; i < words.size(); ++i) rest += " " + words[i];
    out.push_back(Assignment{words.front(), std::move(rest)});
    return out;
  }
  for (std::string& word : words) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) {
      out.push_back(Assignment{std::move(word), std::nullopt});
    } else {
      out.push_back(Assignment{word.substr(0, eq), word.substr(eq + 1)});
    }
  }
  return out;
}

// Splits with backslash as the escape and matches "AS" in any case: "base AS Build" gives "base"
// and "build". With fewer than three words the name stays empty.
Stage stage_of(const Instruction& from) {
  Stage stage;
  const std::vector<std::string> words = shell_split(from.arguments, '\\');
  if (!words.empty()) stage.image = words.front();
  if (words.size() >= 3 && (words[1] == "AS" || words[1] == "as" || words[1] == "As" || words[1] == "aS")) {
    stage.name = words[2];
    for (char& c : stage.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return stage;
}

std::vector<std::string> split_words(std::string_view text, char escape) { return shell_split(text, escape); }

}  // namespace tessan::dockerfile
