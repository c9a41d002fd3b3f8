/*
 * Writes a result as JSON by walking each record's field table at compile time. write_value picks
 * the form from a field's C++ type and hands any other type to write_record, which recurses into
 * that record's fields, so the nesting follows the records. Strings go through append_json_string,
 * which swaps ill-formed UTF-8 for U+FFFD before escaping.
 */
#include "model/json_writer.h"

#include <charconv>
#include <optional>
#include <type_traits>
#include <vector>

#include "lib/text/utf8.h"
#include "model/field_types.h"

namespace tessan::model {

namespace {

// Declared ahead because write_record and write_value call each other.
template <class T>
void write_value(std::string& out, const T& value, const JsonOptions& options);

template <class R>
void write_record(std::string& out, const R& record, const JsonOptions& options) {
  out += '{';
  bool first = true;
  for_each_field<R>([&](const auto& f) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, f.name);
    out += ':';
    using V = typename std::decay_t<decltype(f)>::value_type;
    // With evidence off the list is written as `[]`, so the key is still present.
    if constexpr (std::is_same_v<V, std::vector<Evidence>>) {
      if (!options.evidence) {
        out += "[]";
        return;
      }
    }
    write_value(out, record.*(f.member), options);
  });
  out += '}';
}

template <class T>
void write_value(std::string& out, const T& value, const JsonOptions& options) {
  if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    // 16 bytes hold the widest uint32_t, 4294967295, which has ten digits.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
  } else if constexpr (std::is_same_v<T, std::string>) {
    append_json_string(out, value);
  } else if constexpr (IsOptional<T>::value) {
    if (value) {
      write_value(out, *value, options);
    } else {
      out += "null";
    }
  } else if constexpr (IsVector<T>::value) {
    out += '[';
    for (size_t i = 0; i < value.size(); ++i) {
      if (i) out += ',';
      write_value(out, value[i], options);
    }
    out += ']';
  } else {
    // Any type not matched above is treated as a record with a field table.
    write_record(out, value, options);
  }
}

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

namespace {

// Escapes well-formed UTF-8; only bytes below 0x80 can need an escape, so
// runs of other bytes are copied whole.
void append_escaped(std::string& out, std::string_view text) {
  // `run` marks the first byte not yet copied. For the text a, newline, b, it copies a, writes \n,
  // and the final append copies b.
  size_t run = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    // DEL (0x7F) and every byte at or above 0x80 pass through unchanged.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, pos - run));
    run = pos + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.substr(run));
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  // Well-formed text is escaped directly; only ill-formed text pays for the lossy copy.
  if (text::is_valid_utf8(text)) {
    append_escaped(out, text);
  } else {
    append_escaped(out, text::lossy_utf8(text));
  }
  out += '"';
}

std::string to_json(const ScanResult& result, const JsonOptions& options) {
  std::string out;
  out.reserve(1024);
  write_value(out, result, options);
  return out;
}

}  // namespace tessan::model
