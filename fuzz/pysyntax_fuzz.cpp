// libFuzzer entry point for the Python parser: any bytes must parse without
// a crash, hang or sanitizer report, with errors in source order and every
// range inside the text. Build with fuzz/build_pysyntax_fuzz.sh (clang with
// -fsanitize=fuzzer, or g++ with the standalone driver beside this file).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/pysyntax/line_index.h"
#include "lib/pysyntax/parser.h"
#include "lib/pysyntax/source_coding.h"
#include "lib/text/utf8.h"

namespace ps = tessan::pysyntax;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_body(ps::Body body, uint32_t size, int depth) {
  check(depth < 200);
  for (const ps::Stmt* s : body) {
    check(s->range.begin <= s->range.end && s->range.end <= size);
    if (auto* d = s->as<ps::FunctionDef>()) check_body(d->body, size, depth + 1);
    if (auto* c = s->as<ps::ClassDef>()) check_body(c->body, size, depth + 1);
    if (auto* i = s->as<ps::If>()) {
      for (const ps::IfClause& c : i->clauses) check_body(c.body, size, depth + 1);
      check_body(i->orelse, size, depth + 1);
    }
    if (auto* t = s->as<ps::Try>()) {
      check_body(t->body, size, depth + 1);
      for (const ps::ExceptHandler& h : t->handlers) check_body(h.body, size, depth + 1);
      check_body(t->orelse, size, depth + 1);
      check_body(t->finalbody, size, depth + 1);
    }
    if (auto* b = s->as<ps::Block>()) {
      check_body(b->body, size, depth + 1);
      check_body(b->orelse, size, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ps::Module m = ps::parse_module(text);
  const auto n = static_cast<uint32_t>(size);
  uint32_t last = 0;
  for (const ps::SyntaxError& e : m.errors()) {
    check(e.range.begin <= e.range.end && e.range.end <= n);
    check(e.range.begin >= last);
    check(!e.message.empty());
    last = e.range.begin;
  }
  check_body(m.body(), n, 0);
  // The same bytes as a source file: decoded text is UTF-8 and parses.
  const ps::DecodedSource decoded = ps::decode_source(text);
  check(decoded.text.has_value() != !decoded.problem.empty());
  if (decoded.text) {
    check(tessan::text::is_valid_utf8(*decoded.text));
    ps::parse_module(*decoded.text);
  }
  const ps::LineIndex index(m.text());
  for (const ps::SyntaxError& e : m.errors()) {
    const ps::Position a = index.position(e.range.begin), b = index.position(e.range.end);
    check(a.line >= 1 && a.column >= 1 && (a.line < b.line || (a.line == b.line && a.column <= b.column)));
  }
  return 0;
}
