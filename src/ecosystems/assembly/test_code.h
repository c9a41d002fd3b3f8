// Projects that live among a repository's tests: fixtures, not applications.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessan::ecosystems::assembly {

/// Whether `dir` lies in test code: a component of it (compared exactly) is
/// `test`, `tests`, `__tests__`, `e2e`, `fixtures` or `__fixtures__`, and
/// the caller did not point there, that is `pointed` is not at or below the
/// deepest such component. Both directories are relative to the effective
/// root, which may be written "" or ".".
bool in_test_code(std::string_view dir, std::string_view pointed);

/// The directories the caller pointed at, relative to the effective root:
/// the scan origin and the resolved `application_dir`.
struct PointedAt {
  std::string origin;
  std::optional<std::string> application_dir;
};

/// Whether `dir` lies in test code for both directories of `pointed`.
bool in_test_code(std::string_view dir, const PointedAt& pointed);

}  // namespace tessan::ecosystems::assembly
