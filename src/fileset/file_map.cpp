#include "fileset/file_map.h"

#include <algorithm>

#include "lib/text/sorted_runs.h"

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
  text::sort_runs(entries_.begin(), entries_.end(), before);
}

void FileMap::retain(const std::vector<bool>& keep) {
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (keep[i]) entries_[kept++] = entries_[i];
  }
  entries_.resize(kept);
}

}  // namespace tessan::fileset
