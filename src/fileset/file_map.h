// The listed files of a set: paths with their sizes, ordered byte-wise so
// that the paths below a directory form one range. Every path's bytes sit in
// one shared buffer and the entries in one array, so building the list of a
// large repository costs no allocation per file and reading it in order
// touches memory in order; the paths are read as views into that buffer,
// valid as long as the map is not changed.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessan::fileset {

class FileMap {
  struct Entry {
    size_t offset;  ///< of the path's first byte in `bytes_`
    size_t length;
    uint64_t size;
  };

 public:
  /// A path and its size in bytes, as a map's element would be.
  using value_type = std::pair<std::string_view, uint64_t>;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = FileMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    /// `it->first` on a value made on the fly.
    struct pointer {
      value_type value;
      const value_type* operator->() const { return &value; }
    };

    const_iterator() = default;
    value_type operator*() const { return map_->entry(index_); }
    pointer operator->() const { return {map_->entry(index_)}; }
    value_type operator[](difference_type n) const { return map_->entry(index_ + static_cast<size_t>(n)); }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    const_iterator operator++(int) { return {map_, index_++}; }
    const_iterator& operator--() {
      --index_;
      return *this;
    }
    const_iterator operator--(int) { return {map_, index_--}; }
    const_iterator& operator+=(difference_type n) {
      index_ += static_cast<size_t>(n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      index_ -= static_cast<size_t>(n);
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }
    /// The entry's position in the map, for side tables indexed alike.
    size_t index() const { return index_; }

   private:
    friend class FileMap;
    const_iterator(const FileMap* map, size_t index) : map_(map), index_(index) {}
    const FileMap* map_ = nullptr;
    size_t index_ = 0;
  };
  using iterator = const_iterator;

  FileMap() = default;
  /// The map listing `entries`, whose paths are distinct, in any order.
  FileMap(std::initializer_list<value_type> entries) {
    for (const auto& [path, size] : entries) append(path, size);
    sort();
  }
  FileMap(FileMap&&) noexcept = default;
  FileMap& operator=(FileMap&&) noexcept = default;
  FileMap(const FileMap&) = default;
  FileMap& operator=(const FileMap&) = default;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }
  std::string_view path(size_t index) const { return view(entries_[index]); }
  value_type entry(size_t index) const { return {path(index), entries_[index].size}; }

  /// The first entry whose path is not before `path`.
  const_iterator lower_bound(std::string_view path) const;
  /// The same, for a `path` not before the entry at `from`, searched from
  /// there outwards: a skip over a few paths costs a few comparisons.
  const_iterator lower_bound_from(const_iterator from, std::string_view path) const;
  const_iterator find(std::string_view path) const;
  bool contains(std::string_view path) const { return find(path) != end(); }

  // Building. Entries may be appended in any order; `sort` then puts them
  // in path order. A map is sorted while its entries were appended in order.

  void reserve(size_t entries, size_t bytes) {
    entries_.reserve(entries);
    bytes_.reserve(bytes);
  }
  void append(std::string_view path, uint64_t size) {
    entries_.push_back({bytes_.size(), path.size(), size});
    bytes_.append(path);
  }
  /// Appends every entry of `other`, in its order.
  void append(const FileMap& other);
  /// Puts the entries in path order. Paths listed in nearly that order (a
  /// walk lists a directory's entries by name, and "a-b" sorts before "a/")
  /// cost a pass and a merge of the few ordered runs.
  void sort();
  /// Keeps only the entries whose `keep[index]` holds, in order. The bytes
  /// of the others stay in the buffer unseen: nothing is copied.
  void retain(const std::vector<bool>& keep);

 private:
  std::string_view view(const Entry& e) const { return std::string_view(bytes_.data() + e.offset, e.length); }

  std::vector<Entry> entries_;
  std::string bytes_;
};

}  // namespace tessan::fileset
