/*
 * Classifies a repository path as "development" or "deploy". A directory component exactly equal
 * to a listed directory name marks it development. Otherwise the file name is split at `.`, `-`
 * and `_`, and each piece is lowercased and compared with the word list. For example,
 * "docker-compose.dev.yml" splits into docker, compose, dev and yml and is development, while
 * "dev/Dockerfile" is deploy, since "dev" is not a listed directory.
 */
#include "ecosystems/deploy/role.h"

#include <cctype>
#include <string>

namespace tessan::ecosystems::deploy {

namespace {

// Words that mark a development or test file: the stages of work before
// deployment and the test tools that ship their own images.
constexpr std::string_view kDevelopmentWords[] = {
    "dev",   "develop",  "development", "test",   "tests",      "testing",  "e2e",     "ci",
    "local", "debug",    "override",    "playwright", "cypress", "selenium", "puppeteer", "devcontainer",
    "mock",  "fixture",  "fixtures",    "sandbox",
};

// Directory names are compared exactly and case-sensitively, unlike the file-name pieces.
constexpr std::string_view kDevelopmentDirs[] = {"test", "tests", "e2e", "testing", ".devcontainer"};

bool is_development_word(std::string_view part) {
  std::string lowered(part);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::string_view w : kDevelopmentWords) {
    if (lowered == w) return true;
  }
  return false;
}

}  // namespace

// Only components before the last slash are checked as directories; the last component is taken as
// the file name.
std::string_view role_of(std::string_view path) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) break;
    const std::string_view dir = path.substr(start, slash - start);
    for (std::string_view d : kDevelopmentDirs) {
      if (dir == d) return "development";
    }
    start = slash + 1;
  }
  const std::string_view name = path.substr(start);
  size_t part_start = 0;
  // The `<=` handles the final piece. An empty piece, such as the one before ".env", matches no
  // word.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '.' || name[i] == '-' || name[i] == '_') {
      if (is_development_word(name.substr(part_start, i - part_start))) return "development";
      part_start = i + 1;
    }
  }
  return "deploy";
}

}  // namespace tessan::ecosystems::deploy
