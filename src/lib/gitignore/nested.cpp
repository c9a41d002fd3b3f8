#include "lib/gitignore/nested.h"

#include <algorithm>

#include "lib/gitignore/pattern.h"

namespace tessan::gitignore {

Nested::Nested() { dirs_.emplace_back(); }

// The keys under which a file's lines wait for an entry: a line of a name
// or extension bucket, or an anchored one ending in a plain name, can only
// match an entry of that name (an extension key begins with its dot).
template <typename F>
void Nested::for_each_key(const RuleSet& rules, F&& f) {
  for (const RuleSet::Buckets* buckets :
       {&rules.index_->names, &rules.index_->extensions, &rules.index_->last_components}) {
    for (const auto& [key, indices] : *buckets) f(std::string_view(key));
  }
}

void Nested::enter(std::string_view name) {
  const uint32_t parent_depth = static_cast<uint32_t>(dirs_.size() - 1);
  Dir dir;
  dir.offset = dirs_.back().offset + name.size() + 1;
  dir.generic_before = generic_.size();
  dir.removed_before = removed_.size();
  dir.changes_before = changes_.size();
  // An anchored line whose first component is plain applies below the
  // directory of that name only.
  const RuleSet* parent = dirs_.back().rules;
  if (parent && !parent->empty() && parent->index_->first_components.contains(name)) {
    if (generic_.empty() || generic_.back() != parent_depth) generic_.push_back(parent_depth);
  }
  // Every live `**` line takes one step; a dead one leaves the walk until
  // the walk comes back up.
  for (size_t i = 0; i < alive_.size();) {
    const Alive item = alive_[i];
    Dir& owner = dirs_[item.depth];
    const uint64_t old = owner.states[item.slot];
    const RuleSet::Index& index = *owner.rules->index_;
    const uint64_t next = owner.rules->rules_[index.incremental[item.slot]].pattern().step(old, name);
    if (next != old) {
      changes_.push_back({item.depth, item.slot, old});
      owner.states[item.slot] = next;
    }
    if (next == 0) {
      removed_.push_back({i, item});
      alive_[i] = alive_.back();
      alive_.pop_back();
    } else {
      ++i;
    }
  }
  dirs_.push_back(std::move(dir));
}

void Nested::register_keys(uint32_t depth) {
  Dir& dir = dirs_[depth];
  for_each_key(*dir.rules, [&](std::string_view key) {
    std::vector<uint32_t>& depths = keyed_[key];
    if (depths.empty() || depths.back() != depth) depths.push_back(depth);
  });
  dir.keyed = true;
  ++keyed_dirs_;
}

void Nested::adopt(const RuleSet& rules) {
  const uint32_t depth = static_cast<uint32_t>(dirs_.size() - 1);
  Dir& dir = dirs_.back();
  dir.rules = &rules;
  if (rules.empty()) return;
  // Keys pay off only once two files are in force: a single file (a
  // repository with one `.gitignore`, however long) is tested whole.
  if (lone_ < 0 && keyed_dirs_ == 0) {
    lone_ = depth;
  } else {
    if (lone_ >= 0) {
      register_keys(static_cast<uint32_t>(lone_));
      lone_ = -1;
    }
    register_keys(depth);
  }
  // Lines of no bucket wait for any entry. (Those with a plain first
  // component are left to `match` for the entries of this directory
  // itself, and to `enter` below it.)
  if (!rules.index_->others.empty() && (generic_.empty() || generic_.back() != depth)) generic_.push_back(depth);
  dir.states.assign(rules.walk_width(), 0);
  rules.start_walk(dir.states.data());
  for (uint32_t slot = 0; slot < dir.states.size(); ++slot) {
    if (dir.states[slot] == 0) continue;
    alive_.push_back({depth, slot});
    ++dir.alive_added;
  }
}

void Nested::leave() {
  if (dirs_.size() == 1) return;
  const uint32_t depth = static_cast<uint32_t>(dirs_.size() - 1);
  Dir& dir = dirs_.back();
  if (dir.keyed) {
    for_each_key(*dir.rules, [&](std::string_view key) {
      auto it = keyed_.find(key);
      if (it != keyed_.end() && !it->second.empty() && it->second.back() == depth) it->second.pop_back();
    });
    --keyed_dirs_;
  }
  if (lone_ == static_cast<int64_t>(depth)) lone_ = -1;
  alive_.resize(alive_.size() - dir.alive_added);
  generic_.resize(dir.generic_before);
  while (removed_.size() > dir.removed_before) {
    const Removed& r = removed_.back();
    alive_.push_back(alive_[r.position]);
    alive_[r.position] = r.item;
    removed_.pop_back();
  }
  while (changes_.size() > dir.changes_before) {
    const Change& c = changes_.back();
    dirs_[c.depth].states[c.slot] = c.old;
    changes_.pop_back();
  }
  dirs_.pop_back();
}

Verdict Nested::match(std::string_view path, bool is_dir) const {
  const size_t top = dirs_.size() - 1;
  const std::string_view name = path.substr(dirs_.back().offset);
  // The candidate files, deepest first: the current directory's own when
  // a line's plain first component is the entry's name, the lone file in
  // force, those keyed by the name or its extension, and those with lines
  // no key narrows.
  const std::vector<uint32_t>* lists[3] = {nullptr, nullptr, &generic_};
  size_t ends[3] = {0, 0, generic_.size()};
  if (auto it = keyed_.find(name); it != keyed_.end()) {
    lists[0] = &it->second;
    ends[0] = it->second.size();
  }
  if (const size_t dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) {
    if (auto it = keyed_.find(name.substr(dot)); it != keyed_.end()) {
      lists[1] = &it->second;
      ends[1] = it->second.size();
    }
  }
  const RuleSet* own = dirs_.back().rules;
  bool top_pending = own && !own->empty() && own->index_->first_components.contains(name);
  int64_t lone = lone_;
  while (true) {
    int64_t depth = std::max(top_pending ? static_cast<int64_t>(top) : -1, lone);
    for (size_t k = 0; k < 3; ++k) {
      if (ends[k] > 0) depth = std::max<int64_t>(depth, (*lists[k])[ends[k] - 1]);
    }
    if (depth < 0) return Verdict::none;
    const Dir& dir = dirs_[static_cast<size_t>(depth)];
    if (dir.rules) {
      const Verdict v = dir.rules->match_after(dir.states.data(), path.substr(dir.offset), is_dir);
      if (v != Verdict::none) return v;
    }
    if (static_cast<size_t>(depth) == top) top_pending = false;
    if (depth == lone) lone = -1;
    for (size_t k = 0; k < 3; ++k) {
      while (ends[k] > 0 && (*lists[k])[ends[k] - 1] >= depth) --ends[k];
    }
  }
}

}  // namespace tessan::gitignore
