/*
 * Finds the `from ... import ...` statements of a module by scanning its raw text, with no parser,
 * and maps each one to a module file of the application. LineScanner jumps from one `from` to the
 * next and keeps only those that begin a line. For each it reads the leading dots, the dotted
 * module, `import`, then either `*` or a comma list of names with optional `as`. While a
 * parenthesised list is read, paren_ lets newlines and comments count as blanks. resolve_import
 * turns the dotted name into a path and tries `.py` and `/__init__.py` under the importer's
 * package, or under its directory and each ancestor up to the root.
 */
#include "ecosystems/python/env/module_imports.h"

#include "lib/text/contains.h"

namespace tessan::ecosystems::python::env {

namespace {

// Bytes at or above 0x80 count as word bytes, so a UTF-8 identifier is taken whole rather than
// split at its first non-ASCII byte.
bool is_word_char(char c) {
  return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         static_cast<unsigned char>(c) >= 0x80;
}

class LineScanner {
 public:
  explicit LineScanner(std::string_view text) : text_(text) {}

  std::vector<FromImport> run() {
    std::vector<FromImport> out;
    // Only a line whose first word is `from` can start a statement, so the
    // search goes from one `from` to the next rather than line by line.
    for (size_t line = 0; line < text_.size();) {
      const size_t found = text::find(text_, "from", line);
      if (found == std::string_view::npos) break;
      const size_t at = found;
      pos_ = at;
      // A match counts only when nothing but spaces and tabs precede it on its line, so `x =
      // from_y` or a `from` mid-line is skipped.
      if (indentation_end(line_start(line, found)) == at) {
        if (keyword("from")) {
          if (auto import = statement()) out.push_back(std::move(*import));
        }
      }
      // pos_ may have moved several lines past `at` through a parenthesised list; taking the
      // larger of the two resumes after those lines. For a rejected match pos_ equals `at`.
      const size_t next = text_.find('\n', std::max(pos_, at));
      if (next == std::string_view::npos) break;
      line = next + 1;
    }
    return out;
  }

 private:
  /// The start of the line holding `at`, which lies on or after the line
  /// starting at `line`.
  size_t line_start(size_t line, size_t at) const {
    // The backward search covers only the text between `line` and `at`, which has not been passed
    // yet, so no byte is searched twice.
    const size_t newline = text_.substr(line, at - line).rfind('\n');
    return newline == std::string_view::npos ? line : line + newline + 1;
  }

  size_t indentation_end(size_t at) const {
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    return at;
  }

  void blanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // Outside parentheses a newline ends the statement, so it stops the blank run there.
      if (c == ' ' || c == '\t' || (paren_ && (c == '\n' || c == '\r'))) {
        ++pos_;
      } else if (c == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
        pos_ += 2;
      } else if (paren_ && c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else {
        break;
      }
    }
  }

  bool keyword(std::string_view word) {
    // Whole words only: `importlib` fails because the byte after `import` is a word byte. A match
    // also consumes the blanks after it.
    if (!text_.substr(pos_).starts_with(word)) return false;
    const size_t end = pos_ + word.size();
    if (end < text_.size() && is_word_char(text_[end])) return false;
    pos_ = end;
    blanks();
    return true;
  }

  // Returns an empty view when pos_ is not on a word byte; callers treat that as the end of a
  // list.
  std::string_view word() {
    const size_t start = pos_;
    while (pos_ < text_.size() && is_word_char(text_[pos_])) ++pos_;
    const std::string_view out = text_.substr(start, pos_ - start);
    blanks();
    return out;
  }

  std::optional<FromImport> statement() {
    FromImport import;
    // Each leading dot raises the level: `from ..pkg import x` gives level 2 and module "pkg".
    while (pos_ < text_.size() && text_[pos_] == '.') {
      ++import.level;
      ++pos_;
    }
    blanks();
    // Parts are joined by dots, and blanks after a dot are allowed, so `a. b` reads as "a.b"; the
    // loop ends at the first part not followed by a dot.
    for (std::string_view part = word(); !part.empty(); part = word()) {
      if (!import.module.empty()) import.module += '.';
      import.module += part;
      if (pos_ >= text_.size() || text_[pos_] != '.') break;
      ++pos_;
      blanks();
    }
    if ((import.level == 0 && import.module.empty()) || import.module == "import") return std::nullopt;
    if (!keyword("import")) return std::nullopt;
    // A star import sets `star` and returns with `names` left empty.
    if (pos_ < text_.size() && text_[pos_] == '*') {
      ++pos_;
      import.star = true;
      return import;
    }
    // paren_ holds only while the name list is read and is cleared below, so a later statement
    // never inherits it.
    paren_ = pos_ < text_.size() && text_[pos_] == '(';
    if (paren_) {
      ++pos_;
      blanks();
    }
    while (true) {
      const std::string_view name = word();
      if (name.empty()) break;
      std::string_view bound = name;
      // `as` gives the bound name; an `as` with no word after it ends the list.
      if (keyword("as")) bound = word();
      if (bound.empty()) break;
      import.names.emplace_back(name, bound);
      // After a trailing comma before `)`, word() returns empty and the names read so far are
      // kept.
      if (pos_ >= text_.size() || text_[pos_] != ',') break;
      ++pos_;
      blanks();
    }
    paren_ = false;
    if (import.names.empty()) return std::nullopt;
    return import;
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool paren_ = false;
};

// "app.helpers" becomes "app/helpers".
std::string dotted_path(std::string_view dotted) {
  std::string out(dotted);
  for (char& c : out) {
    if (c == '.') c = '/';
  }
  return out;
}

/// `candidate` is scratch space, reused across the directories an import
/// is tried in: a path is copied out only when it names a module.
std::optional<std::string> module_under(std::string_view base, std::string_view relative,
                                        const ModulePaths& modules, std::string& candidate) {
  candidate.assign(base);
  // An empty base is the repository root, so no leading slash is written.
  if (!base.empty()) candidate += '/';
  // An empty relative path names the package itself, through its `__init__.py`.
  if (relative.empty()) {
    candidate += "__init__.py";
    if (modules.contains(candidate)) return candidate;
    return std::nullopt;
  }
  candidate += relative;
  const size_t stem = candidate.size();
  // With base "proj" and relative "app/helpers", this tries "proj/app/helpers.py" and then
  // "proj/app/helpers/__init__.py"; resizing to `stem` drops the previous suffix, and the module
  // file wins over the package.
  for (std::string_view suffix : {".py", "/__init__.py"}) {
    candidate.resize(stem);
    candidate += suffix;
    if (modules.contains(candidate)) return candidate;
  }
  return std::nullopt;
}

// "a/b/c.py" gives "a/b"; a path with no slash gives the empty view, the root.
std::string_view parent_of(std::string_view dir) {
  const size_t slash = dir.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : dir.substr(0, slash);
}

}  // namespace

std::vector<FromImport> from_imports(std::string_view text) { return LineScanner(text).run(); }

std::optional<std::string> resolve_import(std::string_view importer, const FromImport& import, std::string_view root,
                                          const ModulePaths& modules) {
  // "." and "" both mean the root, which the length test below relies on.
  if (root == ".") root = {};
  const std::string relative = dotted_path(import.module);
  std::string candidate;
  std::string_view dir = parent_of(importer);
  if (import.level > 0) {
    // Each level past the first climbs one directory: importer "a/b/c.py" at level 2 gives "a".
    // Climbing above the root fails.
    for (uint32_t up = 1; up < import.level; ++up) {
      if (dir.empty()) return std::nullopt;
      dir = parent_of(dir);
    }
    return module_under(dir, relative, modules, candidate);
  }
  // The nearest directory that holds the first component is the import
  // root the application runs from; bounded by the importer's depth.
  while (true) {
    if (auto found = module_under(dir, relative, modules, candidate)) return found;
    // Stops once the root itself has been tried: for importer "proj/app/settings.py" with root
    // "proj", "proj/app" and then "proj" are tried.
    if (dir.size() <= root.size()) return std::nullopt;
    dir = parent_of(dir);
  }
}

}  // namespace tessan::ecosystems::python::env
