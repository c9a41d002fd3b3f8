// Matching by simulating every state of the automaton at once (a Thompson
// construction run breadth-first): each character of the text is looked at
// once per live state, so no pattern can make matching take more than
// (text length × program size) steps, unlike backtracking.
#include <string_view>

#include "lib/glob/glob.h"
#include "lib/glob/program.h"
#include "lib/text/utf8.h"

namespace tessan::glob {

namespace {

char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char32_t ascii_swap_case(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
  if (c >= 'A' && c <= 'Z') return c + ('a' - 'A');
  return c;
}

/// A set of instruction indices with O(1) insert, test and clear.
class StateSet {
 public:
  void reset(size_t capacity) {
    if (sparse_.size() < capacity) {
      sparse_.resize(capacity);
      dense_.resize(capacity);
    }
    size_ = 0;
  }
  bool contains(uint32_t s) const { return sparse_[s] < size_ && dense_[sparse_[s]] == s; }
  void insert(uint32_t s) {
    sparse_[s] = size_;
    dense_[size_++] = s;
  }
  uint32_t size() const { return size_; }
  uint32_t operator[](uint32_t i) const { return dense_[i]; }
  void clear() { size_ = 0; }

 private:
  std::vector<uint32_t> sparse_;
  std::vector<uint32_t> dense_;
  uint32_t size_ = 0;
};

struct Scratch {
  StateSet current, next;
  std::vector<uint32_t> stack;
};

// This thread's scratch space. Found through a call, so that the caller
// holds its address: in a shared library GCC would otherwise look the
// thread-local variable up again (a call into the dynamic loader) at every
// naming of it in the matching loop.
[[gnu::noinline]] Scratch& thread_scratch() {
  thread_local Scratch scratch;
  return scratch;
}

/// Adds `start` and every state reachable from it without consuming input.
void add_closure(const Program& p, StateSet& set, std::vector<uint32_t>& stack, uint32_t start, bool at_end) {
  stack.clear();
  stack.push_back(start);
  while (!stack.empty()) {
    const uint32_t s = stack.back();
    stack.pop_back();
    if (set.contains(s)) continue;
    set.insert(s);
    const Inst& inst = p.insts[s];
    switch (inst.op) {
      case Op::split:
        stack.push_back(inst.y);
        stack.push_back(inst.x);
        break;
      case Op::jump: stack.push_back(inst.x); break;
      case Op::assert_end:
        if (at_end) stack.push_back(s + 1);
        break;
      default: break;
    }
  }
}

bool accepts(const Program& p, const Inst& inst, char32_t c) {
  switch (inst.op) {
    case Op::literal: return (p.fold_case ? ascii_lower(c) : c) == inst.ch;
    case Op::any_but_slash: return c != '/';
    case Op::any: return true;
    case Op::char_class: return p.classes[inst.x].contains(c);
    default: return false;
  }
}

}  // namespace

bool CharClass::contains(char32_t c) const {
  if (never_slash && c == '/') return false;
  bool in = false;
  for (const Range& r : ranges) {
    if (c >= r.lo && c <= r.hi) {
      in = true;
      break;
    }
    if (fold == ClassFold::either_case && is_ascii_letter(c)) {
      const char32_t other = ascii_swap_case(c);
      if (other >= r.lo && other <= r.hi) {
        in = true;
        break;
      }
    }
    if (fold == ClassFold::letter_ranges && c < 0x80 && is_ascii_letter(r.lo) && is_ascii_letter(r.hi)) {
      const char32_t lc = ascii_lower(c);
      if (lc >= ascii_lower(r.lo) && lc <= ascii_lower(r.hi)) {
        in = true;
        break;
      }
    }
  }
  return in != negated;
}

bool Program::matches(const char* data, size_t size) const {
  Scratch& scratch = thread_scratch();
  const std::string_view text(data, size);
  StateSet& current = scratch.current;
  StateSet& next = scratch.next;
  current.reset(insts.size());
  next.reset(insts.size());
  add_closure(*this, current, scratch.stack, 0, text.empty());
  size_t pos = 0;
  while (pos < text.size()) {
    if (current.size() == 0) return false;
    const char32_t c = text::decode_at(text, pos);
    const bool at_end = pos == text.size();
    next.clear();
    for (uint32_t i = 0; i < current.size(); ++i) {
      const uint32_t s = current[i];
      if (accepts(*this, insts[s], c)) add_closure(*this, next, scratch.stack, s + 1, at_end);
    }
    std::swap(current, next);
  }
  for (uint32_t i = 0; i < current.size(); ++i) {
    if (insts[current[i]].op == Op::match) return true;
  }
  return false;
}

bool Pattern::matches(std::string_view text) const { return program_->matches(text.data(), text.size()); }

}  // namespace tessan::glob
