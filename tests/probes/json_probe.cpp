// Test-only probe of the JSON reader, driven by the oracle tests in
// tests/python/test_json_reader*.py.
//
//   tessan_json_probe FILE...   one line per file
//   tessan_json_probe -         texts on stdin, each as "<byte count>\n<bytes>"
//
// Each line is "ok<TAB>" with the value written back as compact JSON (keys in
// the reader's order, numbers as their source text, every non-ASCII character
// escaped), or "error<TAB>" with the error description.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "lib/json/json.h"
#include "lib/text/utf8.h"

namespace {

using tessan::json::Value;

void write_string(std::string& out, std::string_view s) {
  out += '"';
  size_t pos = 0;
  while (pos < s.size()) {
    const char32_t cp = tessan::text::decode_at(s, pos);
    char buf[16];
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp >= 0x20 && cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (cp < 0x10000) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
      out += buf;
    } else {
      const char32_t v = cp - 0x10000;
      std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", static_cast<unsigned>(0xD800 + (v >> 10)),
                    static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
      out += buf;
    }
  }
  out += '"';
}

void write_value(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::null: out += "null"; break;
    case Value::Kind::boolean: out += v.as_bool() ? "true" : "false"; break;
    case Value::Kind::number: out += v.text(); break;
    case Value::Kind::string: write_string(out, v.text()); break;
    case Value::Kind::array: {
      out += '[';
      for (size_t i = 0; i < v.items().size(); ++i) {
        if (i) out += ',';
        write_value(out, v.items()[i]);
      }
      out += ']';
      break;
    }
    case Value::Kind::object: {
      out += '{';
      for (size_t i = 0; i < v.members().size(); ++i) {
        if (i) out += ',';
        write_string(out, v.members()[i].key);
        out += ':';
        write_value(out, v.members()[i].value);
      }
      out += '}';
      break;
    }
  }
}

void report(std::string_view text) {
  const tessan::json::ParseResult result = tessan::json::parse(text);
  std::string line;
  if (result.ok()) {
    line = "ok\t";
    write_value(line, result.value);
  } else {
    line = "error\t" + result.error->describe();
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "-") {
    std::string header;
    while (std::getline(std::cin, header)) {
      std::string text(std::stoul(header), '\0');
      std::cin.read(text.data(), static_cast<std::streamsize>(text.size()));
      report(text);
    }
    return 0;
  }
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    report(buffer.str());
  }
  return 0;
}
