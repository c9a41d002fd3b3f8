// Test-only probe of the XML reader, driven by the oracle tests in
// tests/python/test_xml_reader_oracle.py.
//
//   tessan_xml_probe   texts on stdin, each as "<byte count>\n<bytes>"
//
// Each line is "ok<TAB>" with the element tree as JSON, every element as
// [name, [[attribute, value], ...], text, [children...]], or "error<TAB>"
// with the error message.
#include <cstdio>
#include <iostream>
#include <string>

#include "lib/xml/xml.h"

namespace {

void write_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  out += '"';
}

void write_element(std::string& out, const tessan::xml::Element& e) {
  out += '[';
  write_string(out, e.name);
  out += ",[";
  for (size_t i = 0; i < e.attributes.size(); ++i) {
    if (i) out += ',';
    out += '[';
    write_string(out, e.attributes[i].first);
    out += ',';
    write_string(out, e.attributes[i].second);
    out += ']';
  }
  out += "],";
  write_string(out, e.text);
  out += ",[";
  for (size_t i = 0; i < e.children.size(); ++i) {
    if (i) out += ',';
    write_element(out, e.children[i]);
  }
  out += "]]";
}

}  // namespace

int main() {
  std::string header;
  while (std::getline(std::cin, header)) {
    const size_t count = std::stoul(header);
    std::string text(count, '\0');
    std::cin.read(text.data(), static_cast<std::streamsize>(count));
    const tessan::xml::Document doc = tessan::xml::parse(text);
    std::string line;
    if (doc.root) {
      line = "ok\t";
      write_element(line, *doc.root);
    } else {
      line = "error\t" + doc.error->message;
    }
    std::cout << line << '\n';
  }
  return 0;
}
