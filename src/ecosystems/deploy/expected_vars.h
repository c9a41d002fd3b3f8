// Variables a deploy file expects from outside, as `EnvVar` records, and
// the names it mentions at all. The readers report what they meet; this
// collector keeps one record per name and leaves out names the file itself
// sets to a value.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/records.h"

namespace tessan::ecosystems::deploy {

class ExpectedVars {
 public:
  explicit ExpectedVars(std::string path) : path_(std::move(path)) {}
  /// A name the file expects; `symbol` says where (`ARG`, `environment`).
  void expect(std::string_view name, uint32_t line, std::string_view symbol, bool has_default = false,
              bool required = false);
  /// A name the file sets itself: mentioned, never expected.
  void set(std::string_view name);
  /// A name the file mentions without saying more.
  void mention(std::string_view name);
  /// Every `${X}` of `text` (compose interpolation: `$$` is a literal `$`).
  void expect_interpolations(std::string_view text, uint32_t line, std::string_view symbol);

  /// Sorted names of every kind.
  std::vector<std::string> names() const;
  /// The expected variables, in name order.
  std::vector<model::EnvVar> expected() const;

 private:
  std::string path_;
  std::map<std::string, model::EnvVar, std::less<>> expected_;
  std::set<std::string, std::less<>> set_;
  std::set<std::string, std::less<>> mentioned_;
};

}  // namespace tessan::ecosystems::deploy
