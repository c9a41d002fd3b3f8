// Where the files of an image come from in the repository: a container
// path of the final stage followed back through its `COPY` instructions
// (and through earlier stages for `COPY --from`) to the repository path
// that the build context holds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ecosystems/deploy/read_file.h"
#include "fileset/file_set.h"

namespace tessan::ecosystems::deploy {

class ImagePaths {
 public:
  /// `context`: the build context, file-set notation. All must outlive it.
  ImagePaths(const Image& image, std::string_view context, const fileset::FileSet& files)
      : image_(image), context_(context), files_(files) {}

  /// The listed repository file that the final stage holds at `path`.
  std::optional<std::string> file(std::string_view path) const;
  /// The repository directory that the final stage holds as a whole at
  /// `path` (a directory copied there, or a directory inside one).
  std::optional<std::string> directory(std::string_view path) const;
  /// The final stage's working directory in repository terms, by `directory`.
  std::optional<std::string> workdir() const { return directory(image_.final_stage().workdir); }

 private:
  /// `budget` counts the copies still to be looked at: each `COPY --from`
  /// that matches branches into its stage, so without it stages copying
  /// from each other several times over would take exponential time.
  std::optional<std::string> find(size_t stage, std::string_view path, bool want_directory, int depth,
                                  size_t& budget) const;
  std::optional<std::string> find_in_copy(const ImageCopy& copy, std::string_view path, bool want_directory,
                                          int depth, size_t& budget) const;
  bool is_directory(std::string_view dir) const;

  const Image& image_;
  std::string_view context_;
  const fileset::FileSet& files_;
};

}  // namespace tessan::ecosystems::deploy
