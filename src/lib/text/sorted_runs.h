// Sorting a sequence that arrives as a few runs already in order (a walk's
// paths, a list joined from sorted lists): one pass finds the runs, then
// neighbouring runs are merged until one is left. Each merge is stable, so
// the result is that of a stable sort, at a cost of about n·log(runs)
// comparisons rather than n·log(n), and none beyond the pass when the
// sequence is in order already.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace tessan::text {

template <typename RandomIt, typename Before>
void sort_runs(RandomIt first, RandomIt last, Before before) {
  const size_t n = static_cast<size_t>(last - first);
  RandomIt out_of_order = std::is_sorted_until(first, last, before);
  if (out_of_order == last) return;
  // A short tail, as when a few items were appended to a sorted list, is
  // inserted in place (stably, each after its equals), with no buffer.
  if (last - out_of_order <= 4) {
    for (; out_of_order != last; ++out_of_order) {
      for (RandomIt j = out_of_order; j != first && before(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
    }
    return;
  }
  std::vector<size_t> bounds{0};
  for (size_t i = 1; i < n; ++i) {
    if (before(first[i], first[i - 1])) bounds.push_back(i);
  }
  bounds.push_back(n);
  const auto at = [&](size_t i) { return first + static_cast<typename std::iterator_traits<RandomIt>::difference_type>(i); };
  while (bounds.size() > 2) {
    std::vector<size_t> merged{0};
    for (size_t k = 0; k + 2 < bounds.size(); k += 2) {
      std::inplace_merge(at(bounds[k]), at(bounds[k + 1]), at(bounds[k + 2]), before);
      merged.push_back(bounds[k + 2]);
    }
    if (bounds.size() % 2 == 0) merged.push_back(bounds.back());  // an odd run out waits for the next round
    bounds = std::move(merged);
  }
}

}  // namespace tessan::text
