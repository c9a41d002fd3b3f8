/*
 * Parses ignore-file lines into Rules and matches paths against a RuleSet. add files each rule in
 * one bucket of an Index shared between copies. last_match_in scans those buckets from the latest
 * rule backwards, so the last matching line wins, and match maps that rule to a Verdict.
 * start_walk, descend and match_after keep one state word per incremental pattern, for callers
 * that walk a path one directory at a time.
 */
#include "lib/gitignore/gitignore.h"

#include <algorithm>


#include "lib/gitignore/pattern.h"

namespace tessan::gitignore {

namespace {

// Drops unescaped trailing spaces (only spaces, not tabs), as git does: a
// line ending in "\ " keeps that space, and a line ending in a lone `\`
// keeps everything.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::optional<size_t> last_space;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!last_space) last_space = i;
    } else if (line[i] == '\\') {
      ++i;
      if (i >= line.size()) return line;
      last_space.reset();
    } else {
      last_space.reset();
    }
  }
  return last_space ? line.substr(0, *last_space) : line;
}

}  // namespace

Rule::Rule(std::string text, std::shared_ptr<const Pattern> pattern, bool negated, bool dir_only)
    : text_(std::move(text)), pattern_(std::move(pattern)), negated_(negated), dir_only_(dir_only) {}

bool Rule::matches(std::string_view path, bool is_dir) const {
  if (dir_only_ && !is_dir) return false;
  return pattern_->matches(path);
}

std::variant<std::optional<Rule>, ParseError> parse_line(std::string_view line) {
  // Only "#" in the first column makes a comment. A line of spaces trims to an empty glob, which
  // gives no rule below. "!" is removed before "/", so "!build/" is a negated directory-only rule
  // on "build".
  if (line.empty() || line[0] == '#') return std::optional<Rule>();
  std::string_view glob = trim_trailing_spaces(line);
  bool negated = false;
  if (!glob.empty() && glob[0] == '!') {
    negated = true;
    glob.remove_prefix(1);
  }
  bool dir_only = false;
  if (!glob.empty() && glob.back() == '/') {
    dir_only = true;
    glob.remove_suffix(1);
  }
  // Nothing left ("", "!", "/"): git keeps an empty pattern, which matches
  // no path, so no rule is the same thing.
  if (glob.empty()) return std::optional<Rule>();
  auto compiled = Pattern::compile(glob);
  if (auto* error = std::get_if<std::string>(&compiled)) return ParseError{std::move(*error)};
  auto pattern = std::make_shared<const Pattern>(std::get<Pattern>(std::move(compiled)));
  return std::optional<Rule>(Rule(std::string(line), std::move(pattern), negated, dir_only));
}

RuleSet::RuleSet(std::string root) : root_(std::move(root)) {}

// Every line counts toward the number, blank and comment lines too. A "\r" is dropped only before
// "\n".
RuleSet RuleSet::from_text(std::string root, std::string_view text, std::vector<LineError>* errors) {
  RuleSet set(std::move(root));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // git skips a UTF-8 byte-order mark
  size_t number = 0;
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    auto parsed = parse_line(line);
    if (auto* error = std::get_if<ParseError>(&parsed)) {
      if (errors) errors->push_back(LineError{number, std::move(error->message)});
    } else if (auto& rule = std::get<std::optional<Rule>>(parsed)) {
      set.add(std::move(*rule));
    }
  }
  return set;
}

void RuleSet::add(Rule rule) {
  // Copies of a RuleSet share the Index, so a shared one is copied before it changes; otherwise
  // add would alter the other copies' buckets.
  if (!index_) {
    index_ = std::make_shared<Index>();
  } else if (index_.use_count() > 1) {
    index_ = std::make_shared<Index>(*index_);
  }
  // Each rule goes into exactly one bucket, tried in this order. Because indices are appended in
  // line order, buckets stay ascending, which the backward scans and upper_bound rely on.
  const size_t at = rules_.size();
  if (auto name = rule.pattern().literal_name()) {
    index_->names[std::string(*name)].push_back(at);
  } else if (auto ext = rule.pattern().extension()) {
    index_->extensions[std::string(*ext)].push_back(at);
  } else if (auto last = rule.pattern().last_component()) {
    index_->last_components[std::string(*last)].push_back(at);
  } else if (auto first = rule.pattern().first_component()) {
    index_->first_components[std::string(*first)].push_back(at);
  } else {
    index_->others.push_back(at);
    const NameFilter filter = rule.pattern().name_filter();
    index_->others_gates.push_back(filter.length_gate());
    index_->others_filters.push_back(filter);
  }
  // Incremental patterns get slots 0, 1, 2 and so on; other rules store 0, which is never read for
  // them.
  index_->slot.push_back(rule.pattern().incremental() ? index_->walkers++ : 0);
  if (rule.pattern().incremental()) index_->incremental.push_back(at);
  rules_.push_back(std::move(rule));
}

std::optional<size_t> RuleSet::last_match(std::string_view path, bool is_dir) const {
  return last_match_in(path, is_dir, nullptr);
}

// Each scan starts at a bucket's end and stops below best, so best only moves to later lines. For
// "a.tar.gz" the extension lookup uses ".gz". index_ is set here because every rule came through
// add.
std::optional<size_t> RuleSet::last_match_in(std::string_view path, bool is_dir, const uint64_t* states) const {
  if (rules_.empty()) return std::nullopt;
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::optional<size_t> best;
  // Within a bucket the name already matched; only the directory
  // restriction is left to test, from the last line back.
  const auto last_in = [&](const std::vector<size_t>& bucket) {
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
      if (best && *it < *best) return;
      if (!rules_[*it].dir_only() || is_dir) {
        best = *it;
        return;
      }
    }
  };
  if (const auto* bucket = index_->names.find(name)) last_in(*bucket);
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    if (const auto* bucket = index_->extensions.find(name.substr(dot))) last_in(*bucket);
  }
  // Elsewhere the whole pattern is tested, from the last line back.
  const auto matches = [&](size_t index) {
    const Rule& rule = rules_[index];
    return states && rule.pattern().incremental()
               ? (!rule.dir_only() || is_dir) && rule.pattern().matches_after(states[index_->slot[index]], name)
               : rule.matches(path, is_dir);
  };
  const auto last_matching = [&](const std::vector<size_t>& bucket) {
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
      if (best && *it < *best) return;
      if (matches(*it)) {
        best = *it;
        return;
      }
    }
  };
  if (const auto* bucket = index_->last_components.find(name)) last_matching(*bucket);
  // Without a "/", the first component is the whole path.
  const std::string_view first = path.substr(0, path.find('/'));
  if (const auto* bucket = index_->first_components.find(first)) last_matching(*bucket);
  const std::vector<size_t>& others = index_->others;
  if (others.empty() || (best && others.back() < *best)) return best;
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const uint64_t* gates = index_->others_gates.data();
  const NameFilter* filters = index_->others_filters.data();
  // Lines before the best match so far cannot win.
  const auto first_later = best ? std::upper_bound(others.begin(), others.end(), *best) : others.begin();
  const auto stop = static_cast<size_t>(first_later - others.begin());
  for (size_t k = others.size(); k-- > stop;) {
    if (!NameFilter::gate_admits(gates[k], name.size(), ascii)) continue;
    if (filters[k].admits(name, ascii) && matches(others[k])) {
      best = others[k];
      break;
    }
  }
  return best;
}

Verdict RuleSet::match(std::string_view path, bool is_dir) const {
  const auto index = last_match(path, is_dir);
  if (!index) return Verdict::none;
  return rules_[*index].negated() ? Verdict::whitelist : Verdict::ignore;
}

// states must hold walk_width() words.
void RuleSet::start_walk(uint64_t* states) const {
  if (!index_) return;
  for (size_t i : index_->incremental) states[index_->slot[i]] = rules_[i].pattern().start_state();
}

void RuleSet::descend(const uint64_t* from, std::string_view component, uint64_t* to) const {
  if (!index_) return;
  for (size_t i : index_->incremental) {
    const uint32_t slot = index_->slot[i];
    // A zero state is copied as zero without calling step.
    to[slot] = from[slot] == 0 ? 0 : rules_[i].pattern().step(from[slot], component);
  }
}

Verdict RuleSet::match_after(const uint64_t* states, std::string_view path, bool is_dir) const {
  const auto index = last_match_in(path, is_dir, states);
  if (!index) return Verdict::none;
  return rules_[*index].negated() ? Verdict::whitelist : Verdict::ignore;
}

// With root "src", "src/a/b" is matched as "a/b"; "src" itself and "srcx/a" give none.
Verdict RuleSet::match_from_repository(std::string_view path, bool is_dir) const {
  if (root_.empty() || root_ == ".") return match(path, is_dir);
  if (path.size() <= root_.size() || !path.starts_with(root_) || path[root_.size()] != '/') return Verdict::none;
  return match(path.substr(root_.size() + 1), is_dir);
}

}  // namespace tessan::gitignore
