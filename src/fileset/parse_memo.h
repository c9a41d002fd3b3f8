// What readers made of a file's bytes, kept across the analyze calls that
// share one inventory: a request loop supplies the same manifests again on
// every call, and each call then parses only those whose bytes are new.
// An entry is found only by its path and its exact bytes, and what a reader
// keeps is a function of those alone, so a result never depends on which
// calls came before.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>

namespace tessan::fileset {

class ParseMemo {
 public:
  /// What `make()` gives for the file `path` holding `bytes`: kept from an
  /// earlier call when the bytes are the same, else made and kept (in place
  /// of what the path held before). `make` must depend on `path` and
  /// `bytes` alone. Safe to call from several threads at once.
  template <class T, class Make>
  std::shared_ptr<const T> get(std::string_view path, std::string_view bytes, Make make) {
    const std::type_index kind(typeid(T));
    if (auto kept = find(kind, path, bytes)) return std::static_pointer_cast<const T>(kept);
    auto made = std::make_shared<const T>(make());
    keep(kind, path, bytes, made);
    return made;
  }

  /// Entries kept: one per reader and path at most.
  size_t size() const;

 private:
  struct Entry {
    std::string bytes;
    std::shared_ptr<const void> value;
  };
  using Key = std::pair<std::type_index, std::string>;
  struct KeyLess {
    using is_transparent = void;
    bool operator()(const Key& a, const Key& b) const { return a < b; }
    bool operator()(const Key& a, const std::pair<std::type_index, std::string_view>& b) const {
      return a.first < b.first || (a.first == b.first && std::string_view(a.second) < b.second);
    }
    bool operator()(const std::pair<std::type_index, std::string_view>& a, const Key& b) const {
      return a.first < b.first || (a.first == b.first && a.second < std::string_view(b.second));
    }
  };

  std::shared_ptr<const void> find(std::type_index kind, std::string_view path, std::string_view bytes) const;
  void keep(std::type_index kind, std::string_view path, std::string_view bytes, std::shared_ptr<const void> value);

  mutable std::mutex mutex_;
  std::map<Key, std::shared_ptr<const Entry>, KeyLess> entries_;
};

}  // namespace tessan::fileset
