// A TOML document as plain values, so that the manifest readers can map it
// onto their records without depending on the TOML library.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessan::ecosystems::python::manifest {

/// One TOML value. Tables are ordered byte-wise by key.
struct TomlValue {
  enum class Type { string, integer, floating, boolean, date_time, array, table };
  using Array = std::vector<TomlValue>;
  using Table = std::map<std::string, TomlValue, std::less<>>;

  Type type = Type::table;
  std::string text;  ///< a string, or a date/time in its TOML notation
  int64_t integer = 0;
  double floating = 0;
  bool boolean = false;
  Array array;
  Table table;

  bool is_string() const { return type == Type::string; }
  bool is_array() const { return type == Type::array; }
  bool is_table() const { return type == Type::table; }
  /// The table entry `key`, or null when this is not a table or lacks it.
  const TomlValue* find(std::string_view key) const;
};

/// The TOML name of a value type, as error texts use it ("string", "array", ...).
std::string_view type_name(TomlValue::Type type);

/// The deepest nesting of tables and arrays a document may have. Deeper
/// documents are refused before parsing, so no reader recursion can exhaust
/// the stack.
inline constexpr size_t kMaxTomlDepth = 128;

/// Parses a TOML 1.0 document into its root table, or describes the first
/// error as one text ("... at line L, column C").
std::variant<TomlValue, std::string> parse_toml(std::string_view text);

}  // namespace tessan::ecosystems::python::manifest
