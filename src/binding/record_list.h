// The result classes in their registration order.
#pragma once

#include <cstddef>
#include <tuple>

#include "model/records.h"

namespace tessan::binding {

using Records = std::tuple<model::FileRequest, model::ScanResult, model::Workspace, model::Application,
                           model::Technology, model::BuildScript, model::Entrypoint, model::EnvVar,
                           model::DependencySet, model::DeclaredDep, model::ManifestRef, model::SourceRef,
                           model::PythonInfo, model::NodeInfo, model::VersionPin, model::Runtime,
                           model::DeployPlan, model::Command, model::DeployFile, model::DeployProcess,
                           model::Diagnostic, model::Evidence, model::Span>;

// This count sizes ModuleState::record_types, and kRecordIndex gives each record's slot in that
// array.
inline constexpr size_t kRecordCount = std::tuple_size_v<Records>;

namespace detail {
// Only declared: asking for a type that is not in Records matches no specialization and fails to
// compile.
template <class R, class Tuple>
struct IndexOf;
template <class R, class... Rest>
struct IndexOf<R, std::tuple<R, Rest...>> {
  // R is the head of the tuple, so its position is 0; this is more specialized than the recursive
  // case, so it wins whenever the first type is R.
  static constexpr size_t value = 0;
};
template <class R, class First, class... Rest>
struct IndexOf<R, std::tuple<First, Rest...>> {
  // Otherwise the head is skipped and 1 is added; for example, Workspace passes FileRequest and
  // ScanResult, so its index is 2.
  static constexpr size_t value = 1 + IndexOf<R, std::tuple<Rest...>>::value;
};
}  // namespace detail

/// Position of record type R in `Records`.
template <class R>
inline constexpr size_t kRecordIndex = detail::IndexOf<R, Records>::value;

}  // namespace tessan::binding
