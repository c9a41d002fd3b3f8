/*
 * Searches and reshapes a FileMap: lookups binary-search the entry array by comparing path views
 * into the shared buffer, while append, sort and retain rewrite the entry array, the buffer only
 * ever growing.
 */
#include "fileset/file_map.h"

#include <algorithm>

#include "lib/text/sorted_runs.h"

namespace tessan::fileset {

FileMap::const_iterator FileMap::lower_bound(std::string_view path) const {
  const auto it =
      std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) { return view(e) < path; });
  return {this, static_cast<size_t>(it - entries_.begin())};
}

FileMap::const_iterator FileMap::lower_bound_from(const_iterator from, std::string_view path) const {
  const auto before = [&](const Entry& e) { return view(e) < path; };
  // Steps doubling in length find a stretch that holds the answer, then a
  // binary search in it.
  size_t low = from.index();
  // Example: from index 10 with the answer at 17, entries 11 and 13 come before the path and 17
  // does not, so the search narrows to [13, 17) and returns 17.
  size_t step = 1;
  while (low + step < entries_.size() && before(entries_[low + step])) {
    low += step;
    step *= 2;
  }
  const size_t high = std::min(low + step, entries_.size());
  const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(low);
  const auto last = entries_.begin() + static_cast<std::ptrdiff_t>(high);
  const auto it = std::partition_point(first, last, before);
  return {this, static_cast<size_t>(it - entries_.begin())};
}

FileMap::const_iterator FileMap::find(std::string_view path) const {
  const const_iterator it = lower_bound(path);
  return it != end() && this->path(it.index()) == path ? it : end();
}

void FileMap::append(const FileMap& other) {
  // The other map's offsets count from the start of its own buffer, so each is shifted by this
  // buffer's former length.
  const size_t base = bytes_.size();
  bytes_.append(other.bytes_);
  entries_.reserve(entries_.size() + other.entries_.size());
  for (const Entry& e : other.entries_) entries_.push_back({base + e.offset, e.length, e.size});
}

void FileMap::sort() {
  text::sort_runs(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) { return view(a) < view(b); });
}

void FileMap::retain(const std::vector<bool>& keep) {
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    // In-place compaction keeps relative order, so a sorted map stays sorted; `keep` needs one
    // flag per entry.
    if (keep[i]) entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
}

}  // namespace tessan::fileset
