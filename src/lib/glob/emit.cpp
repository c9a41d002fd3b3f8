/*
 * Translates tokens into a Program by appending instructions in token order and ending with a
 * `match`. Branching tokens push a `split` or `jump` before their targets exist, then patch its
 * `x` or `y` once `here()` gives the target index. `?` and `*` consume through `any_but_slash`.
 * `any`, which also crosses `/`, appears only in recursive tokens and in the lone-`**` case.
 */
#include "lib/glob/tokens.h"

namespace tessan::glob {

namespace {

char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

class Emitter {
 public:
  explicit Emitter(bool fold_case) : fold_case_(fold_case) {}

  void tokens(const std::vector<Token>& list) {
    for (const Token& t : list) token(t);
  }

  void token(const Token& t) {
    switch (t.kind) {
      case TokenKind::literal: literal(t.ch); break;
      case TokenKind::any_char: push(Op::any_but_slash); break;
      case TokenKind::any_run: loop(Op::any_but_slash); break;
      case TokenKind::recursive_prefix: {
        // "" or "/" ; or anything followed by "/"
        const uint32_t outer = push(Op::split);
        program_.insts[outer].x = here();
        const uint32_t optional_slash = push(Op::split);
        program_.insts[optional_slash].x = here();
        literal('/');
        const uint32_t done = push(Op::jump);
        program_.insts[outer].y = here();
        loop(Op::any);
        literal('/');
        program_.insts[done].x = here();
        program_.insts[optional_slash].y = here();
        break;
      }
      case TokenKind::recursive_suffix:
        literal('/');
        loop(Op::any);
        break;
      case TokenKind::recursive_middle: {
        // "/" ; or "/" anything "/"
        literal('/');
        const uint32_t s = push(Op::split);
        program_.insts[s].x = here();
        loop(Op::any);
        literal('/');
        program_.insts[s].y = here();
        break;
      }
      case TokenKind::recursive_component: {
        // nothing, or anything ending in "/" ; or everything up to the end
        const uint32_t outer = push(Op::split);
        program_.insts[outer].x = here();
        const uint32_t optional_dirs = push(Op::split);
        program_.insts[optional_dirs].x = here();
        loop(Op::any);
        literal('/');
        const uint32_t done = push(Op::jump);
        program_.insts[outer].y = here();
        loop(Op::any);
        push(Op::assert_end);
        program_.insts[done].x = here();
        program_.insts[optional_dirs].y = here();
        break;
      }
      case TokenKind::recursive_tail: {
        // nothing (zero further components) ; or "/" then anything
        const uint32_t s = push(Op::split);
        program_.insts[s].x = here();
        const uint32_t done = push(Op::jump);
        program_.insts[s].y = here();
        literal('/');
        loop(Op::any);
        program_.insts[done].x = here();
        break;
      }
      case TokenKind::char_class: {
        const uint32_t i = push(Op::char_class);
        program_.insts[i].x = t.class_index;
        break;
      }
      case TokenKind::alternatives: {
        std::vector<uint32_t> to_end;
        // Each alternative but the last sits behind a split whose `y` falls to the next split, and
        // ends in a jump later patched to the exit: `{a,b,c}` is split→a,jump; split→b,jump; c.
        for (size_t i = 0; i < t.alternatives.size(); ++i) {
          if (i + 1 == t.alternatives.size()) {
            tokens(t.alternatives[i]);
            break;
          }
          const uint32_t s = push(Op::split);
          program_.insts[s].x = here();
          tokens(t.alternatives[i]);
          to_end.push_back(push(Op::jump));
          program_.insts[s].y = here();
        }
        for (uint32_t j : to_end) program_.insts[j].x = here();
        break;
      }
    }
  }

  /// Zero or more characters accepted by `op`.
  void loop(Op op) {
    const uint32_t head = push(Op::split);
    // The split comes first so that zero repetitions are possible; its `y`, patched last, exits
    // past the jump back.
    program_.insts[head].x = head + 1;
    push(op);
    program_.insts[push(Op::jump)].x = head;
    program_.insts[head].y = here();
  }

  void literal(char32_t c) {
    const uint32_t i = push(Op::literal);
    // Stored lowered when folding; the matcher lowers each text character the same way before
    // comparing.
    program_.insts[i].ch = fold_case_ ? ascii_lower(c) : c;
  }

  uint32_t push(Op op) {
    Inst inst;
    inst.op = op;
    program_.insts.push_back(inst);
    return static_cast<uint32_t>(program_.insts.size() - 1);
  }
  uint32_t here() const { return static_cast<uint32_t>(program_.insts.size()); }

  Program finish(std::vector<CharClass> classes) {
    // The matcher succeeds when, at the end of the text, a live state is this instruction.
    push(Op::match);
    program_.classes = std::move(classes);
    program_.fold_case = fold_case_;
    return std::move(program_);
  }

 private:
  bool fold_case_;
  Program program_;
};

}  // namespace

Program emit_program(Parsed parsed, bool fold_case, bool whole_match_all) {
  Emitter e(fold_case);
  // Alone, `**` would match only "", "/" or texts ending in `/`; as one `any` loop it matches
  // every text, such as "a/b".
  if (whole_match_all && parsed.tokens.size() == 1 && parsed.tokens[0].kind == TokenKind::recursive_prefix) {
    e.loop(Op::any);
  } else {
    e.tokens(parsed.tokens);
  }
  return e.finish(std::move(parsed.classes));
}

}  // namespace tessan::glob
