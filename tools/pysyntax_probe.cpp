// Test-only driver for the Python parser, used by the oracle tests and the
// benchmark (built with -DTESSAN_TESTS=ON). Modes, all reading stdin:
//   snippets     records "<byte length>\n<bytes>"; per record one line
//                "<error count>\t<first error begin>\t<first error message>"
//   files        one path per line; per file one JSON line with the errors
//                and the module-level facts of the tree
//   bench N      one path per line; parses every file N times and prints
//                one JSON object with the counts and the best time
#include <chrono>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/pysyntax/parser.h"

namespace ps = tessan::pysyntax;

namespace {

// Concatenation by appending (GCC 12 warns falsely on `"..." + std::string`).
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}

// Same escaping as the other probes: quote, backslash and bytes below 0x20 are escaped, and
// everything else is copied byte for byte.
std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Name, attribute chains and calls spelled out; anything else is "?".
std::string describe(const ps::Expr* e, int depth = 0) {
  // Spells out names, attribute chains and calls with their arguments dropped. For example,
  // `a.b.c` gives "a.b.c" and `f(x).y` gives "f().y". Past 50 levels of nesting, the remaining
  // part becomes "?".
  if (!e || depth > 50) return "?";
  if (auto* n = e->as<ps::Name>()) return std::string(n->id);
  if (auto* a = e->as<ps::Attribute>()) return cat({describe(a->value, depth + 1), ".", a->attr});
  if (auto* c = e->as<ps::Call>()) return describe(c->func, depth + 1) + "()";
  return "?";
}

// `bound` holds bare names, which are quoted later by `join(..., true)`. Every other vector holds
// entries that are already JSON text and are joined unquoted.
struct Facts {
  std::vector<std::string> bound, from_imports, imports, calls, stmts, defs;
};

// Collects module-level bindings from defs, classes, plain-name assignment targets and imports. It
// descends into every if/elif/else branch and every part of a try, but not into loops, `with`,
// `match` or function bodies.
void collect_bound(ps::Body body, Facts& f) {
  for (const ps::Stmt* s : body) {
    if (auto* d = s->as<ps::FunctionDef>()) {
      f.bound.push_back(std::string(d->name));
    } else if (auto* c = s->as<ps::ClassDef>()) {
      f.bound.push_back(std::string(c->name));
    } else if (auto* a = s->as<ps::Assign>()) {
      for (const ps::Expr* t : a->targets) {
        if (auto* n = t->as<ps::Name>()) f.bound.push_back(std::string(n->id));
      }
    } else if (auto* a = s->as<ps::AnnAssign>()) {
      if (auto* n = a->target->as<ps::Name>()) f.bound.push_back(std::string(n->id));
    } else if (auto* i = s->as<ps::Import>()) {
      for (const ps::Alias& al : i->names) {
        // `import a.b.c` binds "a". When there is no dot, `find` returns npos and the whole name
        // is kept. An `as` name always wins.
        f.bound.push_back(std::string(!al.asname.empty() ? al.asname : al.name.substr(0, al.name.find('.'))));
      }
    } else if (auto* i = s->as<ps::ImportFrom>()) {
      for (const ps::Alias& al : i->names) {
        // A star import binds no listed name, so it is skipped.
        if (al.name != "*") f.bound.push_back(std::string(!al.asname.empty() ? al.asname : al.name));
      }
    } else if (auto* i = s->as<ps::If>()) {
      for (const ps::IfClause& c : i->clauses) collect_bound(c.body, f);
      collect_bound(i->orelse, f);
    } else if (auto* t = s->as<ps::Try>()) {
      collect_bound(t->body, f);
      for (const ps::ExceptHandler& h : t->handlers) collect_bound(h.body, f);
      collect_bound(t->orelse, f);
      collect_bound(t->finalbody, f);
    }
  }
}

// The array must list the kinds in `StmtKind` order, because the enum value indexes it directly.
const char* kind_name(ps::StmtKind k) {
  static const char* names[] = {"FunctionDef", "ClassDef", "Assign", "AnnAssign", "AugAssign", "If", "Try",
                                "Import", "ImportFrom", "Return", "Expr", "For", "While", "With", "Match",
                                "Pass", "Break", "Continue", "Delete", "Global", "Nonlocal", "Raise",
                                "Assert", "TypeAlias", "Error"};
  return names[static_cast<int>(k)];
}

// Only top-level statements feed `stmts`, `imports`, `calls` and `defs`, whereas `bound` also
// reaches into if and try bodies.
Facts facts(const ps::Module& m) {
  Facts f;
  collect_bound(m.body(), f);
  for (const ps::Stmt* s : m.body()) {
    f.stmts.push_back(cat({"[", json_string(kind_name(s->kind)), ",", std::to_string(s->range.begin), ",",
                           std::to_string(s->range.end), "]"}));
    if (auto* i = s->as<ps::ImportFrom>()) {
      for (const ps::Alias& al : i->names) {
        // Each entry is [module, level, name, asname]. A plain string, such as an empty asname, is
        // written as "".
        f.from_imports.push_back(cat({"[", json_string(i->module), ",", std::to_string(i->level), ",",
                                      json_string(al.name), ",", json_string(al.asname), "]"}));
      }
    } else if (auto* i = s->as<ps::Import>()) {
      for (const ps::Alias& al : i->names) {
        f.imports.push_back(cat({"[", json_string(al.name), ",", json_string(al.asname), "]"}));
      }
    } else if (auto* a = s->as<ps::Assign>()) {
      // Only an assignment whose value is directly a call counts. `x = f()` is recorded, but `x =
      // f().y` is not, because its value is an attribute. The range is that of the callee
      // expression.
      if (auto* c = a->value->as<ps::Call>()) {
        std::string targets;
        for (const ps::Expr* t : a->targets) targets.append(targets.empty() ? "" : ",").append(json_string(describe(t)));
        f.calls.push_back(cat({"[[", targets, "],", json_string(describe(c->func)), ",",
                               std::to_string(c->func->range.begin), ",", std::to_string(c->func->range.end), "]"}));
      }
    } else if (auto* d = s->as<ps::FunctionDef>()) {
      std::string returns;
      // Only `return` statements sitting directly in the function body are listed; returns nested
      // in if, loop or try blocks are not. A bare `return` is written as "".
      for (const ps::Stmt* b : d->body) {
        if (auto* r = b->as<ps::Return>()) {
          returns.append(returns.empty() ? "" : ",").append(json_string(r->value ? describe(r->value) : ""));
        }
      }
      // Entry: [name, described return annotation or "", [returns], is_async].
      f.defs.push_back(cat({"[", json_string(d->name), ",", json_string(d->returns ? describe(d->returns) : ""), ",[",
                            returns, "],", d->is_async ? "true" : "false", "]"}));
    }
  }
  return f;
}

std::string join(const std::vector<std::string>& items, bool quote) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ",";
    out += quote ? json_string(items[i]) : items[i];
  }
  return out + "]";
}

// Each error becomes [message, begin, end], in the parser's order.
std::string errors_json(const ps::Module& m) {
  std::string out = "[";
  for (size_t i = 0; i < m.errors().size(); ++i) {
    const auto& e = m.errors()[i];
    if (i) out += ",";
    out += cat({"[", json_string(e.message), ",", std::to_string(e.range.begin), ",", std::to_string(e.range.end), "]"});
  }
  return out + "]";
}

// Fails only when the file cannot be opened, and then leaves `out` untouched.
bool read_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

int snippets() {
  std::string header;
  while (std::getline(std::cin, header)) {
    const size_t n = std::stoul(header);
    std::string text(n, '\0');
    std::cin.read(text.data(), static_cast<std::streamsize>(n));
    const ps::Module m = ps::parse_module(text);
    if (m.errors().empty()) {
      // No errors: a count of 0, a begin of -1 and an empty message.
      std::cout << "0\t-1\t\n";
    } else {
      std::string msg = m.errors()[0].message;
      // Newlines and tabs in the message become spaces, so each record stays one line with exactly
      // three fields.
      for (char& c : msg) if (c == '\n' || c == '\t') c = ' ';
      std::cout << m.errors().size() << "\t" << m.errors()[0].range.begin << "\t" << msg << "\n";
    }
    // Flushing after every record lets a driver that writes a record and then waits for the answer
    // proceed line by line.
    std::cout.flush();
  }
  return 0;
}

int files() {
  std::string path, text;
  while (std::getline(std::cin, path)) {
    if (!read_file(path, text)) {
      // An unreadable path still yields a line, so each input path gets exactly one output line.
      std::cout << "{\"path\":" << json_string(path) << ",\"unreadable\":true}\n";
      continue;
    }
    const ps::Module m = ps::parse_module(text);
    const Facts f = facts(m);
    std::cout << "{\"path\":" << json_string(path) << ",\"errors\":" << errors_json(m)
              << ",\"bound\":" << join(f.bound, true) << ",\"from_imports\":" << join(f.from_imports, false)
              << ",\"imports\":" << join(f.imports, false) << ",\"calls\":" << join(f.calls, false)
              << ",\"defs\":" << join(f.defs, false) << ",\"stmts\":" << join(f.stmts, false) << "}\n";
  }
  return 0;
}

// Every file is read before any timing starts, so disk reads stay out of the measured seconds.
// Unreadable paths are skipped silently.
int bench(int repeat) {
  std::vector<std::string> texts;
  std::vector<std::string> paths;
  std::string path, text;
  size_t bytes = 0;
  while (std::getline(std::cin, path)) {
    if (!read_file(path, text)) continue;
    bytes += text.size();
    texts.push_back(text);
    paths.push_back(path);
  }
  // Starting at 1e30 lets the first round always become the best. With `repeat` 0 it stays at
  // 1e30.
  double best = 1e30;
  std::vector<std::string> with_errors;
  for (int r = 0; r < repeat; ++r) {
    // Cleared each round, so the printed list comes from the last round only.
    with_errors.clear();
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < texts.size(); ++i) {
      const ps::Module m = ps::parse_module(texts[i]);
      if (!m.errors().empty()) with_errors.push_back(paths[i]);
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The fastest whole round is kept, not an average.
    best = std::min(best, s);
  }
  std::cout << "{\"files\":" << texts.size() << ",\"bytes\":" << bytes << ",\"seconds\":" << best
            << ",\"error_files\":" << join(with_errors, true) << "}\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Unsyncing speeds up the iostream output. C stdio is only used here to format into buffers, so
  // output order is unaffected.
  std::ios::sync_with_stdio(false);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "snippets") return snippets();
  if (mode == "files") return files();
  // `atoi` gives 0 for a non-numeric N, which runs no rounds.
  if (mode == "bench") return bench(argc > 2 ? std::atoi(argv[2]) : 1);
  std::cerr << "usage: pysyntax_probe snippets|files|bench [N]\n";
  return 2;
}
