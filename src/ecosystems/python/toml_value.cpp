// The one translation unit that includes the TOML library (it is slow to
// compile); everything else sees TomlValue.
#include "ecosystems/python/toml_value.h"

#include <optional>
#include <sstream>

#include <toml++/toml.h>

namespace tessan::ecosystems::python::manifest {

namespace {

// Nesting bound check, run before the TOML library sees the text. It follows
// the TOML lexical rules (comments, the four string forms) far enough to
// tell keys from values, and counts the tables and arrays that table
// headers, dotted keys, inline tables and arrays open. A valid document's
// count is never lower than its real depth, so nothing deeper than the bound
// reaches a recursive reader.
class DepthScan {
 public:
  explicit DepthScan(std::string_view text) : s_(text) {}

  // The line (1-based) where the bound is first exceeded, or nothing.
  std::optional<size_t> first_excess(size_t limit) {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') ++line_;
      if (c == '"' || c == '\'') {
        skip_string(c);
        continue;
      }
      if (c == '#') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        continue;
      }
      step(c);
      if (header_ + depth_ > limit) return line_;
      ++i_;
    }
    return std::nullopt;
  }

 private:
  enum class Mode { statement_start, header, key, value };

  void step(char c) {
    switch (mode_) {
      case Mode::statement_start:
        if (c == '[' && stack_.empty()) {
          mode_ = Mode::header;
          header_ = 1;
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '[') {
            ++header_;  // an array of tables adds the array level
            ++i_;
          }
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
          mode_ = Mode::key;
          depth_ = 1;
          key_dots(c);
        }
        break;
      case Mode::header:
        if (c == '.') ++header_;
        if (c == '\n') mode_ = Mode::statement_start;
        break;
      case Mode::key:
        key_dots(c);
        if (c == '=') mode_ = Mode::value;
        break;
      case Mode::value:
        value_char(c);
        break;
    }
  }

  void key_dots(char c) {
    if (c == '.') ++depth_;
    if (c == '=') mode_ = Mode::value;
    if (c == '}') close();
  }

  void value_char(char c) {
    if (c == '[' || c == '{') {
      stack_.push_back(Frame{c, depth_});
      ++depth_;
      if (c == '{') mode_ = Mode::key;
    } else if (c == ']' || c == '}') {
      close();
    } else if (c == ',' && !stack_.empty() && stack_.back().open == '{') {
      depth_ = stack_.back().depth + 1;
      mode_ = Mode::key;
    } else if (c == '\n' && stack_.empty()) {
      mode_ = Mode::statement_start;
      depth_ = 0;
    }
  }

  void close() {
    if (stack_.empty()) return;
    depth_ = stack_.back().depth;
    stack_.pop_back();
    mode_ = Mode::value;
  }

  void skip_string(char quote) {
    if (mode_ == Mode::statement_start) {
      mode_ = Mode::key;
      depth_ = 1;
    }
    const bool basic = quote == '"';
    const bool multi = s_.substr(i_, 3) == std::string_view(basic ? "\"\"\"" : "'''");
    i_ += multi ? 3 : 1;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        if (!multi) return;  // unterminated; the parser reports it
      }
      if (basic && c == '\\') {
        i_ += 2;
        continue;
      }
      if (c == quote && (!multi || s_.substr(i_, 3) == std::string_view(basic ? "\"\"\"" : "'''"))) {
        i_ += multi ? 3 : 1;
        return;
      }
      ++i_;
    }
  }

  struct Frame {
    char open;
    size_t depth;
  };
  std::string_view s_;
  size_t i_ = 0;
  size_t line_ = 1;
  Mode mode_ = Mode::statement_start;
  size_t header_ = 0;  // levels opened by the current table header
  size_t depth_ = 0;   // levels opened within the current statement
  std::vector<Frame> stack_;
};

TomlValue convert(const toml::node& node);

TomlValue convert_table(const toml::table& table) {
  TomlValue out;
  out.type = TomlValue::Type::table;
  for (const auto& [key, child] : table) out.table.emplace(std::string(key.str()), convert(child));
  return out;
}

TomlValue convert(const toml::node& node) {
  TomlValue out;
  switch (node.type()) {
    case toml::node_type::table:
      return convert_table(*node.as_table());
    case toml::node_type::array:
      out.type = TomlValue::Type::array;
      for (const toml::node& item : *node.as_array()) out.array.push_back(convert(item));
      break;
    case toml::node_type::string:
      out.type = TomlValue::Type::string;
      out.text = node.as_string()->get();
      break;
    case toml::node_type::integer:
      out.type = TomlValue::Type::integer;
      out.integer = node.as_integer()->get();
      break;
    case toml::node_type::floating_point:
      out.type = TomlValue::Type::floating;
      out.floating = node.as_floating_point()->get();
      break;
    case toml::node_type::boolean:
      out.type = TomlValue::Type::boolean;
      out.boolean = node.as_boolean()->get();
      break;
    default: {
      out.type = TomlValue::Type::date_time;
      std::ostringstream text;
      node.visit([&](const auto& value) { text << value; });
      out.text = text.str();
      break;
    }
  }
  return out;
}

std::string at_position(std::string_view what, size_t line, size_t column) {
  std::string text(what);
  text += " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
  return text;
}

}  // namespace

const TomlValue* TomlValue::find(std::string_view key) const {
  if (type != Type::table) return nullptr;
  const auto it = table.find(key);
  return it == table.end() ? nullptr : &it->second;
}

std::string_view type_name(TomlValue::Type type) {
  switch (type) {
    case TomlValue::Type::string: return "string";
    case TomlValue::Type::integer: return "integer";
    case TomlValue::Type::floating: return "float";
    case TomlValue::Type::boolean: return "boolean";
    case TomlValue::Type::date_time: return "date-time";
    case TomlValue::Type::array: return "array";
    case TomlValue::Type::table: return "table";
  }
  return "value";
}

std::variant<TomlValue, std::string> parse_toml(std::string_view text) {
  // TOML 1.0 documents start with their first statement; a byte order mark
  // is refused, as Python's tomllib (which pip and build tools use) does.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return at_position("Unexpected byte order mark", 1, 1);
  if (const auto line = DepthScan(text).first_excess(kMaxTomlDepth)) {
    return at_position("Tables and arrays nested deeper than " + std::to_string(kMaxTomlDepth) + " levels", *line, 1);
  }
  toml::parse_result result = toml::parse(text);
  if (!result) {
    const toml::source_position begin = result.error().source().begin;
    return at_position(result.error().description(), begin.line, begin.column);
  }
  return convert_table(result.table());
}

}  // namespace tessan::ecosystems::python::manifest
