/*
 * Merges the environment-variable records of one application into one record per variable. Records
 * are first ordered so that code reads come before deploy-file expectations and example entries. A
 * union-find over record indices then joins records that share a name, exactly or with ASCII
 * letters folded, and the lowest index leads each group, so the leader is the group's origin
 * record. Names are gathered per group, merge_group builds each merged record from its members,
 * and the result is ordered by names.
 */
#include "ecosystems/assembly/env_merge.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <tuple>

#include "ecosystems/env/vocabulary.h"
#include "lib/text/utf8.h"

namespace tessan::ecosystems::assembly {

namespace {

using model::EnvVar;

using ecosystems::env::kExampleSuffix;
constexpr std::string_view kExampleSource = ecosystems::env::kSourceExample;

bool is_example(const EnvVar& v) { return v.source == kExampleSource; }

// Only ASCII letters fold; other bytes, including multi-byte UTF-8, stay as they are.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = text::ascii_lower(c);
  return out;
}

// An unrecognised confidence ranks 0, below "low"; when every record of a group ranks 0, the label
// loop in merge_group matches nothing and the origin's confidence stands.
int confidence_rank(std::string_view c) { return c == "high" ? 3 : c == "medium" ? 2 : c == "low" ? 1 : 0; }

/// Code reads first, then what deploy files expect, then example entries,
/// each in (path, line, column) order: a variable the code reads keeps the
/// code's origin however a deploy file spells it.
auto origin_key(const EnvVar& v) {
  const uint32_t line = v.origin_span ? v.origin_span->start_line : 0;
  const uint32_t col = v.origin_span ? v.origin_span->start_col : 0;
  const int rank = is_example(v) ? 2 : v.source == ecosystems::env::kSourceDeployFile ? 1 : 0;
  return std::make_tuple(rank, std::string_view(v.origin_path), line, col);
}

// Union-find over record indices: find halves the path as it walks, and unite hangs the larger
// root under the smaller, so each root is the lowest index in its set, which after the sort is the
// record first in origin order.
class Groups {
 public:
  explicit Groups(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), size_t{0}); }
  size_t find(size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void unite(size_t a, size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);  // the earliest record leads
  }

 private:
  std::vector<size_t> parent_;
};

/// A name as one record gave it.
struct GivenName {
  std::string name;
  bool case_sensitive;
  size_t record;
};

// The stable sort puts names in byte order, so among loose names that fold alike the byte-smallest
// is kept: loose "Foo" and "foo" keep "Foo"; add an exact "FOO" and both loose ones drop, leaving
// "FOO".
std::vector<std::string> merged_names(std::vector<const GivenName*> given) {
  std::stable_sort(given.begin(), given.end(),
                   [](const GivenName* a, const GivenName* b) { return a->name < b->name; });
  std::map<std::string, bool> firm;  // folded name → some exact reader gave it
  for (const GivenName* g : given) {
    if (g->case_sensitive) firm[folded(g->name)] = true;
  }
  std::vector<std::string> out;
  std::map<std::string, bool> loose_kept;
  for (const GivenName* g : given) {
    // Equal neighbours after the sort are one name; the closing sort and unique remove any repeat
    // still left.
    if (!out.empty() && out.back() == g->name) continue;
    if (!g->case_sensitive) {
      const std::string key = folded(g->name);
      if (firm.contains(key) || !loose_kept.emplace(key, true).second) continue;
    }
    out.push_back(g->name);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

EnvVar merge_group(const std::vector<EnvVar>& records, const std::vector<size_t>& members,
                   const std::vector<GivenName>& names) {
  // Member lists are built in ascending index order, so the front is the group's leader.
  EnvVar out = records[members.front()];  // the origin
  bool any_code = false, any_example = false, required = false, exact = false, has_default = false,
       computed = false;
  std::string specific_kind;
  int best = 0;
  for (size_t i : members) {
    const EnvVar& v = records[i];
    const bool example = is_example(v);
    // A record that already carries the suffix came from an earlier merge with an example file,
    // and counts as example evidence again.
    any_example = any_example || example || v.source.ends_with(kExampleSuffix);
    if (!example) {
      any_code = true;
      required = required || v.required;
      exact = exact || v.case_sensitive;
      if (specific_kind.empty() && v.value_kind != "string" && v.value_kind != "unknown") specific_kind = v.value_kind;
    }
    best = std::max(best, confidence_rank(v.confidence));
  }
  // An example file's value shows what to set, not what the code falls back
  // to: it counts as a default only when no code reads the variable.
  for (size_t i : members) {
    const EnvVar& v = records[i];
    if (any_code && is_example(v)) continue;
    has_default = has_default || v.has_default;
    computed = computed || (v.has_default && v.default_is_computed);
  }
  std::vector<const GivenName*> given;
  for (const GivenName& g : names) given.push_back(&g);
  out.names = merged_names(std::move(given));
  out.required = required;
  // With only example entries there is no reader that could match loosely, so the names count as
  // exact.
  out.case_sensitive = any_code ? exact : true;
  out.has_default = has_default;
  out.default_is_computed = computed;
  out.value_kind = !specific_kind.empty() ? specific_kind : any_code ? "string" : "unknown";
  if (any_code && any_example && !out.source.ends_with(kExampleSuffix)) out.source += kExampleSuffix;
  for (std::string_view c : {"high", "medium", "low"}) {
    if (confidence_rank(c) == best) out.confidence = std::string(c);
  }
  out.exposure = std::string(ecosystems::env::kExposureServer);
  out.secret = out.value_kind == ecosystems::env::kKindSecret;
  for (size_t i : members) {
    const EnvVar& v = records[i];
    if (v.exposure == ecosystems::env::kExposureClient) out.exposure = std::string(ecosystems::env::kExposureClient);
    out.secret = out.secret || v.secret;
  }
  // A name that reads as a credential marks the variable secret whatever its value kind.
  for (const std::string& name : out.names) out.secret = out.secret || ecosystems::env::names_credential(name);
  return out;
}

}  // namespace

std::vector<EnvVar> merge_env_vars(std::vector<EnvVar> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const EnvVar& a, const EnvVar& b) { return origin_key(a) < origin_key(b); });
  Groups groups(records.size());
  // Folded name → each distinct (name, exactness) given under that folding,
  // with the first record that gave it: later records giving the same pair
  // join that record's group, so a name read many times costs one entry.
  std::map<std::string, std::vector<GivenName>, std::less<>> by_folded;
  for (size_t i = 0; i < records.size(); ++i) {
    // Example entries spell a name as written, so they count as exact.
    const bool exact = records[i].case_sensitive || is_example(records[i]);
    for (const auto& name : records[i].names) {
      auto& bucket = by_folded[folded(name)];
      bool present = false;
      for (const GivenName& other : bucket) {
        // Two records join unless both are exact and spell the name differently: exact "Foo" and
        // exact "FOO" stay apart, but a loose "foo" unites with both, merging all three into one
        // group.
        if (!exact || !other.case_sensitive || other.name == name) groups.unite(i, other.record);
        present = present || (other.name == name && other.case_sensitive == exact);
      }
      if (!present) bucket.push_back(GivenName{name, exact, i});
    }
  }
  std::map<size_t, std::vector<size_t>> members;
  // Indices are visited in order, so each member list is ascending with the leader first, as
  // merge_group expects.
  for (size_t i = 0; i < records.size(); ++i) members[groups.find(i)].push_back(i);
  std::map<size_t, std::vector<GivenName>> names;
  for (auto& [key, bucket] : by_folded) {
    for (GivenName& g : bucket) names[groups.find(g.record)].push_back(std::move(g));
  }

  std::vector<EnvVar> out;
  out.reserve(members.size());
  for (const auto& [leader, list] : members) {
    // A record with no names never enters a bucket, so it stays alone in its group and is dropped
    // here.
    if (records[leader].names.empty()) continue;
    out.push_back(merge_group(records, list, names[leader]));
  }
  // Name vectors compare element by element, so the first name decides and later names only break
  // ties.
  std::stable_sort(out.begin(), out.end(), [](const EnvVar& a, const EnvVar& b) { return a.names < b.names; });
  return out;
}

}  // namespace tessan::ecosystems::assembly
