/*
 * Keeps, per reader type and path, the last value made from that file together with the bytes it
 * was made from, and hands the value back only while the given bytes are equal. Both `find` and
 * `keep` hold the mutex only to look up or swap the shared entry pointer, so copying and comparing
 * the bytes happen outside it.
 */
#include "fileset/parse_memo.h"

namespace tessan::fileset {

std::shared_ptr<const void> ParseMemo::find(std::type_index kind, std::string_view path,
                                            std::string_view bytes) const {
  std::shared_ptr<const Entry> entry;
  {
    std::lock_guard lock(mutex_);
    // The transparent `KeyLess` lets this lookup use a pair holding a `string_view`, so a hit
    // builds no `std::string` of the path.
    const auto it = entries_.find(std::pair<std::type_index, std::string_view>(kind, path));
    if (it == entries_.end()) return nullptr;
    entry = it->second;
  }
  // An entry never changes once kept (a newer one replaces it whole), so the
  // comparison needs no lock.
  return entry->bytes == bytes ? entry->value : nullptr;
}

void ParseMemo::keep(std::type_index kind, std::string_view path, std::string_view bytes,
                     std::shared_ptr<const void> value) {
  // The bytes are copied into the entry before the lock is taken, keeping the locked part short.
  auto entry = std::make_shared<const Entry>(Entry{std::string(bytes), std::move(value)});
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(std::pair<std::type_index, std::string_view>(kind, path));
  // New bytes for a known kind and path replace the old entry, so there is one entry per reader
  // and path; a caller of `find` that copied the old pointer keeps it alive for its comparison.
  if (it != entries_.end()) {
    it->second = std::move(entry);
  } else {
    entries_.emplace(Key(kind, std::string(path)), std::move(entry));
  }
}

size_t ParseMemo::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace tessan::fileset
