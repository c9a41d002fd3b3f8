/*
 * Parses a UTF-8 XML document into a tree of Element values. run checks every byte for control
 * characters, then reads the prolog, the document element with all it holds, and the epilog, in
 * that order. Each step returns false at the first error, which fail stores with its byte offset;
 * run then drops the root and returns that error. Elements being read wait on the stack open_, and
 * each finished one moves into its parent's children or, last of all, becomes the root. Namespace
 * scope follows the same stack: declared_ grows and shrinks with open_, and prefixes_ counts the
 * open elements declaring each prefix.
 */
#include "lib/xml/xml.h"

#include <cstdint>
#include <map>

namespace tessan::xml {

namespace {

// Messages of the reader, one place for each text.
constexpr std::string_view kUnexpectedEnd = "unexpected end of document";
constexpr std::string_view kNotWellFormed = "not well-formed";
constexpr std::string_view kMismatchedTag = "mismatched end tag";
constexpr std::string_view kUndefinedEntity = "entity reference not expanded";
constexpr std::string_view kBadCharRef = "invalid character reference";
constexpr std::string_view kDuplicateAttribute = "duplicate attribute";
constexpr std::string_view kJunkAfterRoot = "content after the document element";
constexpr std::string_view kNoRoot = "no element found";
constexpr std::string_view kTooDeep = "elements nested too deeply";
constexpr std::string_view kInvalidChar = "invalid character";
constexpr std::string_view kBadDeclaration = "malformed XML declaration";
constexpr std::string_view kUnboundPrefix = "unbound namespace prefix";

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_start(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Any byte from 0x80 up is accepted, so non-ASCII names pass without checking which characters
  // their UTF-8 spells.
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool is_name_char(char c) {
  return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The Char production of XML 1.0: tab, line feed, carriage return, and ranges that leave out the
// other controls, the surrogates, U+FFFE and U+FFFF.
bool is_xml_char(uint32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) || (cp >= 0xE000 && cp <= 0xFFFD) ||
         (cp >= 0x10000 && cp <= 0x10FFFF);
}

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

/// A version number or encoding name as the declaration spells them; an
/// encoding name starts with a letter.
bool declaration_word(std::string_view value, bool encoding) {
  if (value.empty()) return false;
  if (encoding && !((value[0] >= 'a' && value[0] <= 'z') || (value[0] >= 'A' && value[0] <= 'Z'))) return false;
  for (char c : value) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-' || (!encoding && c == ':');
    if (!ok) return false;
  }
  return true;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  Document run() {
    Document doc;
    // Only a UTF-8 byte-order mark is skipped here; error offsets still count its three bytes,
    // since pos_ indexes the whole text.
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    // The short-circuit keeps the order: a step runs only when every earlier step succeeded, so
    // error_ holds the first failure.
    if (!check_characters() || !prolog() || !elements(doc) || !epilog()) {
      doc.root.reset();
      doc.error = error_;
    }
    return doc;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  Error error_;
  // Elements started but not yet ended, innermost last; its size is the nesting depth checked
  // against kMaxDepth.
  std::vector<Element> open_;
  bool doctype_seen_ = false;
  // Namespace prefixes in scope, with how many open elements declare each,
  // and the prefixes each open element declared.
  std::map<std::string, size_t, std::less<>> prefixes_;
  std::vector<std::vector<std::string>> declared_;

  bool fail(std::string_view message) {
    error_ = Error{std::string(message), pos_};
    return false;
  }
  bool at_end() const { return pos_ >= text_.size(); }
  bool looking_at(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
  void skip_space() {
    while (!at_end() && is_space(text_[pos_])) ++pos_;
  }

  // Control characters other than tab and line ends are never XML.
  bool check_characters() {
    for (size_t i = 0; i < text_.size(); ++i) {
      const auto u = static_cast<unsigned char>(text_[i]);
      // The whole text is scanned before any parsing, so this error and its offset win even over a
      // syntax error that comes earlier in the text.
      if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') {
        pos_ = i;
        return fail(kInvalidChar);
      }
    }
    return true;
  }

  bool skip_past(std::string_view terminator) {
    const size_t end = text_.find(terminator, pos_);
    if (end == std::string_view::npos) {
      pos_ = text_.size();
      return fail(kUnexpectedEnd);
    }
    pos_ = end + terminator.size();
    return true;
  }

  bool comment() {
    pos_ += 4;  // "<!--"
    // The first "--" must end the comment: "<!-- a -- b -->" fails as not well-formed at the inner
    // "--".
    const size_t end = text_.find("--", pos_);
    if (end == std::string_view::npos) {
      pos_ = text_.size();
      return fail(kUnexpectedEnd);
    }
    pos_ = end;
    if (!looking_at("-->")) return fail(kNotWellFormed);
    pos_ += 3;
    return true;
  }

  bool processing_instruction() {
    pos_ += 2;
    std::string target;
    if (!name(target)) return false;
    // A target spelled "xml" in any case is reserved for the declaration.
    if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l') {
      return fail(kNotWellFormed);
    }
    // The target must be followed by white space or "?>"; at the end of the text, skip_past
    // reports the unexpected end.
    if (!at_end() && !is_space(text_[pos_]) && !looking_at("?>")) return fail(kNotWellFormed);
    return skip_past("?>");
  }

  // <?xml version="..." encoding="..." standalone="yes|no"?> (XML 1.0
  // section 2.8).
  bool declaration() {
    pos_ += 5;  // "<?xml"
    const std::string_view keys[] = {"version", "encoding", "standalone"};
    size_t next_key = 0;
    bool has_version = false;
    for (;;) {
      const size_t before = pos_;
      skip_space();
      if (looking_at("?>")) {
        pos_ += 2;
        return has_version ? true : fail(kBadDeclaration);
      }
      // Each pseudo-attribute must follow white space, so `version="1.0"encoding="x"` fails here.
      if (pos_ == before) return fail(kBadDeclaration);
      std::string key;
      if (!name(key)) return fail(kBadDeclaration);
      while (next_key < 3 && keys[next_key] != key) ++next_key;
      // Version must come first: in `<?xml encoding="x" version="1.0"?>`, encoding matches at 1
      // with no version yet, and the declaration fails.
      if (next_key == 3 || (next_key > 0 && !has_version)) return fail(kBadDeclaration);
      skip_space();
      if (at_end() || text_[pos_] != '=') return fail(kBadDeclaration);
      ++pos_;
      skip_space();
      if (at_end() || (text_[pos_] != '"' && text_[pos_] != '\'')) return fail(kBadDeclaration);
      const char quote = text_[pos_++];
      const size_t close = text_.find(quote, pos_);
      if (close == std::string_view::npos) return fail(kBadDeclaration);
      const std::string_view value = text_.substr(pos_, close - pos_);
      pos_ = close + 1;
      // The text is UTF-8 whatever the declaration names, as it is when
      // etree reads a decoded string; only the spelling is checked.
      if (next_key < 2) {
        if (!declaration_word(value, next_key == 1)) return fail(kBadDeclaration);
        has_version = true;
      } else if (value != "yes" && value != "no") {
        return fail(kBadDeclaration);
      }
      ++next_key;
    }
  }

  // The document type is skipped, internal subset included: declarations
  // in it are never acted on.
  bool doctype() {
    if (doctype_seen_) return fail(kNotWellFormed);
    doctype_seen_ = true;
    pos_ += 9;  // "<!DOCTYPE"
    size_t depth = 0;
    char quote = 0;
    // Brackets count the nesting of the internal subset, and quotes hide brackets and '>' alike,
    // so only a '>' outside quotes at depth 0 ends the declaration.
    for (; !at_end(); ++pos_) {
      const char c = text_[pos_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        if (depth == 0) return fail(kNotWellFormed);
        --depth;
      } else if (c == '>' && depth == 0) {
        ++pos_;
        return true;
      }
    }
    return fail(kUnexpectedEnd);
  }

  // Whitespace, comments and processing instructions; `allow_doctype`
  // before the document element only.
  bool misc(bool allow_doctype) {
    for (;;) {
      skip_space();
      if (looking_at("<!--")) {
        if (!comment()) return false;
      } else if (looking_at("<?")) {
        if (!processing_instruction()) return false;
      } else if (allow_doctype && looking_at("<!DOCTYPE")) {
        if (!doctype()) return false;
      } else {
        return true;
      }
    }
  }

  bool prolog() {
    // The declaration is recognized only at the start (after a byte-order mark) and only when
    // "<?xml" is followed by white space. Otherwise, as with "<?xml?>", misc reads it as a
    // processing instruction, which fails on the reserved target.
    if (looking_at("<?xml") && pos_ + 5 < text_.size() && is_space(text_[pos_ + 5]) && !declaration()) return false;
    if (!misc(true)) return false;
    // No content after the prolog means no root; text before the document element, as in
    // "hello<a/>", is not well-formed.
    if (at_end()) return fail(kNoRoot);
    if (text_[pos_] != '<') return fail(kNotWellFormed);
    return true;
  }

  bool epilog() {
    if (!misc(false)) return false;
    // After the root only comments, processing instructions and white space may follow; a second
    // element or any text fails.
    if (!at_end()) return fail(kJunkAfterRoot);
    return true;
  }

  bool name(std::string& out) {
    if (at_end()) return fail(kUnexpectedEnd);
    if (!is_name_start(text_[pos_])) return fail(kNotWellFormed);
    const size_t start = pos_;
    while (!at_end() && is_name_char(text_[pos_])) ++pos_;
    out.assign(text_.substr(start, pos_ - start));
    return true;
  }

  // A reference at `pos_` (on the '&'), decoded into `out`.
  bool reference(std::string& out) {
    const size_t start = pos_;
    // The reference ends at the next ';' anywhere ahead; with none, the text ends unexpectedly.
    const size_t semicolon = text_.find(';', pos_);
    if (semicolon == std::string_view::npos) {
      pos_ = text_.size();
      return fail(kUnexpectedEnd);
    }
    const std::string_view body = text_.substr(start + 1, semicolon - start - 1);
    if (body.starts_with('#')) {
      uint32_t cp = 0;
      // Only a lower-case 'x' marks hex: in "&#X41;" the 'X' fails as a bad digit.
      const bool hex = body.size() > 1 && body[1] == 'x';
      const std::string_view digits = body.substr(hex ? 2 : 1);
      if (digits.empty()) return fail(kBadCharRef);
      for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9') {
          d = static_cast<uint32_t>(c - '0');
        } else if (hex && c >= 'a' && c <= 'f') {
          d = static_cast<uint32_t>(c - 'a' + 10);
        } else if (hex && c >= 'A' && c <= 'F') {
          d = static_cast<uint32_t>(c - 'A' + 10);
        } else {
          return fail(kBadCharRef);
        }
        cp = cp * (hex ? 16 : 10) + d;
        // Checking after every digit keeps cp at most 0x10FFFF before the next multiply, so the
        // uint32_t never overflows.
        if (cp > 0x10FFFF) return fail(kBadCharRef);
      }
      // Values outside the Char production fail, such as "&#0;" and "&#xD800;", while "&#x41;"
      // appends 'A'.
      if (!is_xml_char(cp)) return fail(kBadCharRef);
      append_utf8(out, cp);
    } else if (body == "lt") {
      out.push_back('<');
    } else if (body == "gt") {
      out.push_back('>');
    } else if (body == "amp") {
      out.push_back('&');
    } else if (body == "apos") {
      out.push_back('\'');
    } else if (body == "quot") {
      out.push_back('"');
    } else {
      // Only the five predefined entities are known; any other name fails, including one the
      // document type declares, since that is skipped unread.
      return fail(kUndefinedEntity);
    }
    pos_ = semicolon + 1;
    return true;
  }

  // A line end of either convention becomes one "\n" (XML 1.0 section 2.11).
  void line_end(std::string& out) {
    // CR LF is consumed as one line end, and a lone CR becomes '\n' too: "a\r\nb" and "a\rb" both
    // give "a\nb".
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    out.push_back('\n');
  }

  bool attribute_value(std::string& out) {
    if (at_end()) return fail(kUnexpectedEnd);
    const char quote = text_[pos_];
    if (quote != '"' && quote != '\'') return fail(kNotWellFormed);
    ++pos_;
    for (;;) {
      if (at_end()) return fail(kUnexpectedEnd);
      const char c = text_[pos_];
      if (c == quote) {
        ++pos_;
        return true;
      }
      if (c == '<') return fail(kNotWellFormed);
      if (c == '&') {
        // Characters from references are appended as they are and escape the normalization below,
        // so "&#10;" stays a line feed.
        if (!reference(out)) return false;
      } else if (is_space(c)) {
        // Attribute-value normalisation: each white-space character is a space.
        if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        out.push_back(' ');
      } else {
        out.push_back(c);
        ++pos_;
      }
    }
  }

  // A start tag at `pos_` (on the '<'); an element that closes itself is
  // finished at once.
  bool start_tag(Document& doc) {
    // The depth check comes before any byte is consumed, so the error offset points at the '<' of
    // the element that is too deep.
    if (open_.size() >= kMaxDepth) return fail(kTooDeep);
    ++pos_;
    Element element;
    if (!name(element.name)) return false;
    for (;;) {
      const size_t before = pos_;
      skip_space();
      if (at_end()) return fail(kUnexpectedEnd);
      if (looking_at("/>")) {
        pos_ += 2;
        // A self-closing element goes through the same open and close steps as one with an end
        // tag, so its namespace scope is pushed and popped in pairs.
        if (!open_scope(element)) return false;
        open_.push_back(std::move(element));
        return close(doc);
      }
      if (text_[pos_] == '>') {
        ++pos_;
        if (!open_scope(element)) return false;
        open_.push_back(std::move(element));
        return true;
      }
      // Without white space after the name or the previous value, as in `<a b="1"c="2">`, the next
      // name is not taken as an attribute.
      if (pos_ == before) return fail(kNotWellFormed);  // attributes are separated by space
      std::string key;
      if (!name(key)) return false;
      skip_space();
      if (at_end()) return fail(kUnexpectedEnd);
      if (text_[pos_] != '=') return fail(kNotWellFormed);
      ++pos_;
      skip_space();
      std::string value;
      if (!attribute_value(value)) return false;
      // Duplicates are compared by the name as written, so the same local name under two prefixes
      // does not clash here.
      for (const auto& [k, v] : element.attributes) {
        if (k == key) return fail(kDuplicateAttribute);
      }
      element.attributes.emplace_back(std::move(key), std::move(value));
    }
  }

  // A name is a local name or prefix:local, and its prefix must be in
  // scope (Namespaces in XML 1.0, sections 3 and 5); etree reads documents
  // the same way.
  bool prefix_bound(std::string_view qualified) const {
    const size_t colon = qualified.find(':');
    if (colon == std::string_view::npos) return true;
    if (colon == 0 || colon + 1 == qualified.size() || qualified.find(':', colon + 1) != std::string_view::npos) {
      return false;
    }
    const std::string_view prefix = qualified.substr(0, colon);
    return prefix == "xml" || prefixes_.find(prefix) != prefixes_.end();
  }

  bool open_scope(const Element& element) {
    std::vector<std::string> declared;
    // The element's own declarations are registered before its name and attributes are checked, so
    // `<p:a xmlns:p="u">` is bound.
    for (const auto& [key, value] : element.attributes) {
      if (!key.starts_with("xmlns:")) continue;
      const std::string prefix = key.substr(6);
      // Undeclaring a prefix with an empty value fails, and so does declaring an empty prefix or
      // one that holds a colon.
      if (value.empty() || prefix.empty() || prefix.find(':') != std::string::npos) return fail(kUnboundPrefix);
      // A count rather than a flag: when an inner element redeclares p, closing it drops the count
      // from 2 to 1, and p stays in scope.
      ++prefixes_[prefix];
      declared.push_back(prefix);
    }
    // Pushed even when the element declares nothing, so declared_ stays as long as open_ and
    // close_scope pops the matching list.
    declared_.push_back(std::move(declared));
    if (!prefix_bound(element.name)) return fail(kUnboundPrefix);
    for (const auto& [key, value] : element.attributes) {
      if (key != "xmlns" && !key.starts_with("xmlns:") && !prefix_bound(key)) return fail(kUnboundPrefix);
    }
    return true;
  }

  void close_scope() {
    for (const std::string& prefix : declared_.back()) {
      auto it = prefixes_.find(prefix);
      if (--it->second == 0) prefixes_.erase(it);
    }
    declared_.pop_back();
  }

  bool close(Document& doc) {
    // Must run while the element is still innermost, because it undoes what open_scope pushed for
    // that element.
    close_scope();
    Element done = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) {
      doc.root = std::move(done);
    } else {
      open_.back().children.push_back(std::move(done));
    }
    return true;
  }

  bool end_tag(Document& doc) {
    pos_ += 2;
    std::string closing;
    if (!name(closing)) return false;
    skip_space();
    if (at_end()) return fail(kUnexpectedEnd);
    if (text_[pos_] != '>') return fail(kNotWellFormed);
    // The name must equal the innermost open element's as written, prefix included. The '>' is
    // checked first, so "</a" at the end of the text reports an unexpected end rather than a
    // mismatch.
    if (closing != open_.back().name) return fail(kMismatchedTag);
    ++pos_;
    return close(doc);
  }

  bool character_data(std::string& out) {
    // Text is appended to the innermost open element whether it comes before, between or after its
    // children, so all of it ends up in one string.
    while (!at_end() && text_[pos_] != '<') {
      const char c = text_[pos_];
      if (c == '&') {
        if (!reference(out)) return false;
      } else if (c == '\r') {
        line_end(out);
      } else {
        // "]]>" may not appear in character data; the check looks back at the two raw bytes before
        // this '>'.
        if (c == '>' && pos_ >= 2 && text_.substr(pos_ - 2, 3) == "]]>") return fail(kNotWellFormed);
        out.push_back(c);
        ++pos_;
      }
    }
    return true;
  }

  bool cdata(std::string& out) {
    pos_ += 9;  // "<![CDATA["
    const size_t end = text_.find("]]>", pos_);
    if (end == std::string_view::npos) {
      pos_ = text_.size();
      return fail(kUnexpectedEnd);
    }
    // CDATA content is copied as it stands, with '&' and '<' included, and only line ends are
    // normalized.
    while (pos_ < end) {
      if (text_[pos_] == '\r') {
        line_end(out);
      } else {
        out.push_back(text_[pos_++]);
      }
    }
    pos_ = end + 3;
    return true;
  }

  // The document element and everything inside it. Every branch moves
  // `pos_` forward or fails, so the loop ends.
  bool elements(Document& doc) {
    if (!start_tag(doc)) return false;
    while (!open_.empty()) {
      if (at_end()) return fail(kUnexpectedEnd);
      if (text_[pos_] != '<') {
        if (!character_data(open_.back().text)) return false;
      } else if (looking_at("</")) {
        if (!end_tag(doc)) return false;
      } else if (looking_at("<!--")) {
        if (!comment()) return false;
      } else if (looking_at("<![CDATA[")) {
        if (!cdata(open_.back().text)) return false;
      } else if (looking_at("<?")) {
        if (!processing_instruction()) return false;
      } else if (looking_at("<!")) {
        return fail(kNotWellFormed);
      } else if (!start_tag(doc)) {
        return false;
      }
    }
    return true;
  }
};

}  // namespace

std::string_view Element::local_name() const {
  const std::string_view n = name;
  const size_t colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

const Element* Element::child(std::string_view local) const {
  for (const Element& c : children) {
    // Matches by local name alone, so a child with any prefix counts. The first match in document
    // order wins, and the result is null when none matches.
    if (c.local_name() == local) return &c;
  }
  return nullptr;
}

Document parse(std::string_view text) { return Reader(text).run(); }

}  // namespace tessan::xml
