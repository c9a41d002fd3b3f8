// The application's own source files that the variable producers read, and
// the budget that bounds that reading. Shared by the Python and Node
// producers, which differ only in the file extensions they take.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fileset/directory_table.h"
#include "fileset/file_set.h"
#include "model/records.h"

namespace tessan::ecosystems::env {

/// At most this many source files are read per application...
inline constexpr size_t kMaxFilesPerApplication = 2000;
/// ... and at most this many bytes in all (32 MiB).
inline constexpr uint64_t kMaxBytesPerApplication = 33554432;

/// Whether the file name `name` is one the producer reads.
using NameFilter = std::function<bool(std::string_view name)>;

/// The directories that hold a project manifest of their own, found in one
/// pass over the set, for the searches of every application of a scan.
/// `files` must outlive it.
class ManifestDirs {
 public:
  explicit ManifestDirs(const fileset::FileSet& files);
  /// Whether `dir`, whose path hashes to `hash` (directory_table.h), holds one.
  bool holds_manifest(std::string_view dir, uint64_t hash) const { return dirs_.find(dir, hash) != nullptr; }

 private:
  fileset::DirectoryTable<bool> dirs_;
};

/// The listed files below `dir` ("" or "." for the root) in path order whose
/// name passes `filter`, leaving out files below a `test`/`tests`/
/// `__tests__` component, below a directory in `skipped_dirs` (build
/// output), below a pruned directory, and below a subdirectory that holds a
/// project manifest of its own (that project's files are its own).
/// `manifests`, when given, answers the last question for each directory in
/// one step; without it each directory costs lookups by its whole path.
/// The paths are views of the file set's own, valid while it is.
std::vector<std::string_view> own_source_files(const fileset::FileSet& files, std::string_view dir,
                                          const NameFilter& filter,
                                          const std::vector<std::string_view>& skipped_dirs = {},
                                          const ManifestDirs* manifests = nullptr);

/// Whether a source file is there to be read anyway: on disk every file; in
/// an inventory only a file whose bytes the caller supplied, so that looking
/// for variables never adds a file request.
bool is_supplied(const fileset::FileSet& files, std::string_view path);

/// Reads source files in order until the per-application budget is spent.
class SourceBudget {
 public:
  /// Whether a file of `size` bytes may still be read; once it says no, it
  /// says no for every later file.
  bool admit(uint64_t size);
  bool cut_short() const { return cut_short_; }
  /// The info diagnostic for a cut-short search of the application in `dir`.
  model::Diagnostic diagnostic(std::string_view dir) const;

 private:
  size_t files_ = 0;
  uint64_t bytes_ = 0;
  bool cut_short_ = false;
};

/// Gives a file's text as its language reads it (fileset/source_text.h).
using SourceDecoder = std::optional<std::string> (*)(const fileset::FileSet& files, std::string_view path);

/// Reads one application's source files, one at a time in the order the
/// producer chooses, within the per-application budget. In an inventory it
/// takes only supplied files and the caller's hinted scripts of the
/// application (which the request rules already let the set ask for), and
/// remembers whether some file was neither, so that the caller of a
/// partial inventory learns the search saw less than the application.
class SourceReader {
 public:
  /// `decode` gives each file's text as its language reads it.
  SourceReader(const fileset::FileSet& files, std::string_view dir, SourceDecoder decode);
  /// The text of the listed file `path`, or nothing when it is too large,
  /// not supplied, beyond the budget or unreadable. Paths asked in path
  /// order are each found from the one before.
  std::optional<std::string> read(std::string_view path);
  /// Appends the cut-short diagnostic when the budget ran out, and the
  /// searched-only-supplied one when some file was not there to read.
  void finish(std::vector<model::Diagnostic>& diagnostics) const;

 private:
  const fileset::FileSet& files_;
  std::string dir_;
  SourceDecoder decode_;
  std::set<std::string, std::less<>> requestable_;
  fileset::FileMap::const_iterator at_;
  SourceBudget budget_;
  bool missed_ = false;
};

/// Calls `visit(path, text)` for each file of `paths` that a SourceReader
/// decoding with `decode` gives, then finishes it.
void read_within_budget(const fileset::FileSet& files, std::string_view dir, const std::vector<std::string_view>& paths,
                        const std::function<void(const std::string&, const std::string&)>& visit,
                        std::vector<model::Diagnostic>& diagnostics, SourceDecoder decode);

/// Whether a file is tooling rather than the application: a test module, a
/// pytest `conftest.py`, a load test, `setup.py`, or the configuration of a
/// test runner (Jest, Vitest, Playwright, Cypress). Its reads are variables
/// of the people who run it, not of the deployment.
bool is_tooling_file(std::string_view name);

/// Directories whose modules are tooling of the same kind: database
/// migrations, maintenance scripts, load tests and end-to-end suites.
extern const std::vector<std::string_view> kToolingDirs;

/// Whether `name` is a usable variable name: not empty, no `=`, no NUL or
/// other control character (POSIX leaves every other byte to the program),
/// at most kMaxNameBytes long (name_refusal.h).
bool is_variable_name(std::string_view name);

}  // namespace tessan::ecosystems::env
