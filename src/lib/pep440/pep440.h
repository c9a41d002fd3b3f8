// PEP 440 versions and version specifiers: parsing, ordering and
// containment, following the rules of PEP 440 ("Version Identification and
// Dependency Specification") as the `packaging` library applies them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessan::pep440 {

/// A non-negative integer of any size, kept as its decimal digits without
/// leading zeros ("0" for zero), so that huge release numbers compare exactly.
struct Number {
  std::string digits = "0";
  /// From ASCII digits, leading zeros dropped.
  static Number from_digits(std::string_view digits);
  friend bool operator==(const Number&, const Number&) = default;
};
int compare(const Number& a, const Number& b);

enum class PreKind { a, b, rc };

/// One dot-separated segment of a local version label: numeric or
/// alphanumeric (lower-cased).
struct LocalSegment {
  bool numeric = false;
  Number number;     ///< when numeric
  std::string text;  ///< when alphanumeric
  friend bool operator==(const LocalSegment&, const LocalSegment&) = default;
};

/// A parsed version in normal form.
struct Version {
  Number epoch;
  std::vector<Number> release;  ///< never empty
  std::optional<PreKind> pre_kind;
  Number pre_number;  ///< when pre_kind is present
  std::optional<Number> post;
  std::optional<Number> dev;
  std::vector<LocalSegment> local;

  bool is_prerelease() const { return pre_kind.has_value() || dev.has_value(); }
  bool is_postrelease() const { return post.has_value(); }
  /// The same version without its local label.
  Version public_version() const;
  /// Epoch and release only.
  Version base_version() const;
  /// The normalised text, as `str(packaging.version.Version(...))` gives it.
  std::string to_string() const;
};

/// Parses a version as PEP 440 allows it to be written (case-insensitive,
/// optional leading "v", alternative separators and spellings, surrounding
/// white space); nothing when it is not a valid version.
std::optional<Version> parse_version(std::string_view text);

/// Total order of PEP 440 (-1, 0, 1). Trailing zeros of the release do not
/// matter: 1.0 == 1.0.0.
int compare(const Version& a, const Version& b);

enum class Operator { compatible, equal, not_equal, less_equal, greater_equal, less, greater, arbitrary };

/// One clause such as ">=1.0" or "==2.*".
struct Specifier {
  Operator op = Operator::equal;
  std::string version_text;  ///< the version as written (trimmed), without ".*"
  bool wildcard = false;     ///< "==X.*" or "!=X.*"
  std::optional<Version> version;  ///< absent only for "===" with a non-PEP 440 text
  /// Whether `v` satisfies the clause. Pre-releases are judged like any
  /// other version: PEP 440's pre-release exclusion is a rule for choosing
  /// among candidate releases, not for asking whether one given version
  /// lies in the range (packaging's `contains(v, prereleases=True)`).
  bool matches(const Version& v) const;
};

/// Comma-separated clauses; the empty set admits every version.
struct SpecifierSet {
  std::vector<Specifier> specifiers;

  /// Whether `v` satisfies every clause (pre-releases judged like any other
  /// version, as in `Specifier::matches`).
  bool contains(const Version& v) const;
};

/// Parses a specifier set (clauses separated by commas, white space around
/// them allowed); nothing when any clause is invalid.
std::optional<SpecifierSet> parse_specifier_set(std::string_view text);

/// Parses a single clause; nothing when it is invalid.
std::optional<Specifier> parse_specifier(std::string_view text);

}  // namespace tessan::pep440
