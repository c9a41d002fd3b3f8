// Compile-time tests on the types a record field can have, for the code that
// walks `fields()` tables (the JSON writer and the Python record classes).
#pragma once

#include <optional>
#include <type_traits>
#include <vector>

namespace tessan::model {

/// Whether `T` is some `std::optional<U>`.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

/// Whether `T` is some `std::vector<U>`.
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

}  // namespace tessan::model
