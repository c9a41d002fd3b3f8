/*
 * Turns parsed Python expressions into the plain strings an environment-variable scan can use.
 * `string_value` re-tokenizes a string expression's source and joins the pieces that
 * `string_literal_value` accepts, refusing anything it cannot take verbatim.
 * `module_string_constants` walks the module body, through `if` and `try` blocks, and records each
 * single-name assignment of such a string. `is_literal` tells constant defaults apart from
 * computed ones.
 */
#include "ecosystems/python/env/literals.h"

#include <vector>

#include "lib/pysyntax/tokenizer.h"

namespace tessan::ecosystems::python::env {

namespace {

using pysyntax::Expr;

std::string_view text_of(const pysyntax::Module& module, pysyntax::Range range) {
  return module.text().substr(range.begin, range.end - range.begin);
}

// Branch statements themselves yield an empty binding and fall through to `continue`. Because
// `emplace` never overwrites, the first string bound to a name is the one kept.
void collect_constants(const pysyntax::Module& module, pysyntax::Body body, StringConstants& out) {
  for (const pysyntax::Stmt* stmt : body) {
    if (const auto* branch = stmt->as<pysyntax::If>()) {
      for (const auto& clause : branch->clauses) collect_constants(module, clause.body, out);
      collect_constants(module, branch->orelse, out);
    } else if (const auto* attempt = stmt->as<pysyntax::Try>()) {
      collect_constants(module, attempt->body, out);
      for (const auto& handler : attempt->handlers) collect_constants(module, handler.body, out);
    }
    const NameBinding binding = name_binding(stmt);
    if (!binding.name) continue;
    if (auto text = string_value(module, binding.value)) out.emplace(std::string(binding.name->id), std::move(*text));
  }
}

}  // namespace

// Only a lone plain-name target counts: `a = b = "x"` and `obj.attr = "x"` give an empty binding.
// A bare annotation like `x: str` gives a null value.
NameBinding name_binding(const pysyntax::Stmt* stmt) {
  const Expr* target = nullptr;
  const Expr* value = nullptr;
  if (const auto* assign = stmt->as<pysyntax::Assign>(); assign && assign->targets.size() == 1) {
    target = assign->targets[0];
    value = assign->value;
  } else if (const auto* ann = stmt->as<pysyntax::AnnAssign>()) {
    target = ann->target;
    value = ann->value;
  }
  const auto* name = target ? target->as<pysyntax::Name>() : nullptr;
  return name ? NameBinding{name, value} : NameBinding{};
}

// Accepts at most two prefix letters from r/R/u/U. Traces: `r"A\B"` gives quote 1, raw, delimiter
// 1, body `A\B`; `'''X'''` gives delimiter 3, body `X`.
std::optional<std::string> string_literal_value(std::string_view token) {
  size_t quote = 0;
  bool raw = false;
  while (quote < token.size() && token[quote] != '\'' && token[quote] != '"') {
    const char c = token[quote];
    if (c == 'r' || c == 'R') {
      raw = true;
    } else if (c != 'u' && c != 'U') {
      return std::nullopt;  // b'' and f'' are no names
    }
    ++quote;
  }
  if (quote > 2 || token.size() < quote + 2) return std::nullopt;
  const char q = token[quote];
  // The six-character minimum keeps `""` (size 2) from being read as a triple-quote opening; it
  // becomes delimiter 1 with an empty body.
  const size_t delimiter = token.size() >= quote + 6 && token[quote + 1] == q && token[quote + 2] == q ? 3 : 1;
  if (token.size() < quote + 2 * delimiter || token.back() != q) return std::nullopt;  // unterminated
  const std::string_view body = token.substr(quote + delimiter, token.size() - quote - 2 * delimiter);
  // Escapes are not decoded, so a non-raw body containing a backslash is refused rather than
  // returned wrong.
  if (!raw && body.find('\\') != std::string_view::npos) return std::nullopt;
  return std::string(body);
}

std::optional<std::string> string_value(const pysyntax::Module& module, const Expr* expression) {
  const auto* string = expression ? expression->as<pysyntax::String>() : nullptr;
  if (!string || string->is_bytes || string->has_fstring) return std::nullopt;
  // Adjacent literals: split the range into its string tokens.
  std::vector<pysyntax::SyntaxError> errors;
  // Only the expression's own text is tokenized, so token offsets are relative and must be shifted
  // by `range.begin` below.
  const auto tokens = pysyntax::tokenize(text_of(module, string->range), errors);
  if (!errors.empty()) return std::nullopt;
  std::string out;
  for (const auto& token : tokens) {
    if (token.kind == pysyntax::Tok::String) {
      auto part = string_literal_value(text_of(module, {string->range.begin + token.begin,
                                                        string->range.begin + token.end}));
      if (!part) return std::nullopt;
      out += *part;
    } else if (token.kind != pysyntax::Tok::Newline && token.kind != pysyntax::Tok::EndMarker) {
      return std::nullopt;
    }
  }
  return out;
}

StringConstants module_string_constants(const pysyntax::Module& module) {
  StringConstants out;
  collect_constants(module, module.body(), out);
  return out;
}

bool is_literal(const pysyntax::Module& module, const Expr* expression) {
  if (!expression) return false;
  switch (expression->kind) {
    case pysyntax::ExprKind::Number:
    case pysyntax::ExprKind::True:
    case pysyntax::ExprKind::False:
    case pysyntax::ExprKind::None:
      return true;
    case pysyntax::ExprKind::String: {
      const auto* s = expression->as<pysyntax::String>();
      return !s->has_fstring;
    }
    // Accepts negated plain numbers: `-1_000.5` passes, while `-x` or `-1e3` fail because the
    // characters fall outside the set.
    case pysyntax::ExprKind::UnaryOp: {
      const std::string_view text = text_of(module, expression->range);
      return text.size() >= 2 && text.front() == '-' &&
             text.find_first_not_of("-0123456789._ ") == std::string_view::npos;
    }
    default:
      break;
  }
  // A display counts only when every element is literal; an empty one counts.
  if (const auto* seq = expression->as<pysyntax::Sequence>()) {
    // Nesting of displays is bounded by the parser.
    for (const Expr* e : seq->elts) {
      if (!is_literal(module, e)) return false;
    }
    return true;
  }
  return false;
}

}  // namespace tessan::ecosystems::python::env
