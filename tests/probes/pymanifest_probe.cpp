// Test-only probe of the TOML reader, the pyproject mapping, the PEP 440
// engine and requirement splitting, driven by the oracle tests in
// tests/python/test_toml*.py, test_pep440*.py and test_requirements*.py.
//
//   tessan_pymanifest_probe MODE FILE...   one line per file
//   tessan_pymanifest_probe MODE -         texts on stdin, each "<byte count>\n<bytes>"
//
// MODE is one of
//   toml       "ok" or "error<TAB>description"
//   pyproject  "ok" or "error<TAB>description"
//   version    "ok<TAB>normal form" or "error"
//   contains   input "specifiers<US>version": "ok<TAB>true|false", or
//              "error<TAB>specifier|version"; without <US>, only the
//              specifier set is parsed ("ok" or "error<TAB>specifier")
//   split      "ok<TAB>name<TAB>rest<TAB>extra..." or "none"
// Fields are escaped: backslash, tab, line feed and carriage return as
// \\ \t \n \r.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ecosystems/python/manifest.h"
#include "ecosystems/python/norm.h"
#include "lib/pep440/pep440.h"

namespace {

namespace manifest = tessan::ecosystems::python::manifest;
namespace norm = tessan::ecosystems::python::norm;
namespace pep440 = tessan::pep440;

std::string escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string line(std::vector<std::string> fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '\t';
    out += i == 0 ? fields[i] : escaped(fields[i]);
  }
  return out;
}

std::string run(std::string_view mode, const std::string& text) {
  if (mode == "toml" || mode == "pyproject") {
    std::optional<std::string> error;
    if (mode == "toml") {
      auto parsed = manifest::parse_toml(text);
      if (auto* e = std::get_if<std::string>(&parsed)) error = *e;
    } else {
      auto parsed = manifest::parse_pyproject(text);
      if (auto* e = std::get_if<std::string>(&parsed)) error = *e;
    }
    return error ? line({"error", *error}) : "ok";
  }
  if (mode == "version") {
    auto v = pep440::parse_version(text);
    return v ? line({"ok", v->to_string()}) : "error";
  }
  if (mode == "contains") {
    const size_t us = text.find('\x1f');
    auto set = pep440::parse_specifier_set(std::string_view(text).substr(0, us));
    if (!set) return line({"error", "specifier"});
    if (us == std::string::npos) return "ok";
    auto v = pep440::parse_version(std::string_view(text).substr(us + 1));
    if (!v) return line({"error", "version"});
    return line({"ok", set->contains(*v) ? "true" : "false"});
  }
  if (mode == "split") {
    auto split = norm::split_requirement(text);
    if (!split) return "none";
    std::vector<std::string> fields{"ok", split->name, split->rest};
    for (const std::string& extra : split->extras) fields.push_back(extra);
    return line(std::move(fields));
  }
  return "error\tunknown mode";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: tessan_pymanifest_probe MODE (FILE...|-)\n";
    return 2;
  }
  const std::string_view mode = argv[1];
  std::string out;
  if (std::string_view(argv[2]) == "-") {
    std::string count;
    while (std::getline(std::cin, count)) {
      std::string text(std::stoul(count), '\0');
      std::cin.read(text.data(), static_cast<std::streamsize>(text.size()));
      out += run(mode, text) + "\n";
    }
  } else {
    for (int i = 2; i < argc; ++i) {
      std::ifstream in(argv[i], std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      out += run(mode, text) + "\n";
    }
  }
  std::cout << out;
  return 0;
}
