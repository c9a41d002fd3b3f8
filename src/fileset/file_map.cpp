#include "fileset/file_map.h"

#include <algorithm>

namespace tessan::fileset {

FileMap::const_iterator FileMap::lower_bound(std::string_view path) const {
  const auto it = std::partition_point(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return std::string_view(bytes_.data() + e.offset, e.length) < path;
  });
  return {this, static_cast<size_t>(it - entries_.begin())};
}

FileMap::const_iterator FileMap::find(std::string_view path) const {
  const const_iterator it = lower_bound(path);
  return it != end() && this->path(it.index()) == path ? it : end();
}

void FileMap::append(const FileMap& other) {
  const size_t base = bytes_.size();
  bytes_.append(other.bytes_);
  entries_.reserve(entries_.size() + other.entries_.size());
  for (const Entry& e : other.entries_) entries_.push_back({base + e.offset, e.length, e.size});
}

void FileMap::sort() {
  const auto before = [this](const Entry& a, const Entry& b) {
    return std::string_view(bytes_.data() + a.offset, a.length) < std::string_view(bytes_.data() + b.offset, b.length);
  };
  // The ordered runs, merged pairwise until one is left.
  std::vector<size_t> bounds{0};
  for (size_t i = 1; i < entries_.size(); ++i) {
    if (before(entries_[i], entries_[i - 1])) bounds.push_back(i);
  }
  bounds.push_back(entries_.size());
  while (bounds.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t k = 0; k + 2 < bounds.size(); k += 2) {
      std::inplace_merge(entries_.begin() + static_cast<std::ptrdiff_t>(bounds[k]),
                         entries_.begin() + static_cast<std::ptrdiff_t>(bounds[k + 1]),
                         entries_.begin() + static_cast<std::ptrdiff_t>(bounds[k + 2]), before);
      merged.push_back(bounds[k + 2]);
    }
    if (bounds.size() % 2 == 0) merged.push_back(bounds.back());  // an odd run out waits for the next round
    bounds = std::move(merged);
  }
}

FileMap FileMap::filtered(const std::vector<bool>& keep) const {
  FileMap out;
  size_t kept = 0;
  size_t bytes = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!keep[i]) continue;
    ++kept;
    bytes += entries_[i].length;
  }
  out.reserve(kept, bytes);
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (keep[i]) out.append(path(i), entries_[i].size);
  }
  return out;
}

}  // namespace tessan::fileset
