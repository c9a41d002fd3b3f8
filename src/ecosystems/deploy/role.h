// Whether a deploy file serves development or tests rather than deployment.
#pragma once

#include <string_view>

namespace tessan::ecosystems::deploy {

/// "development" for a file whose name carries a development, test or
/// tool word as one of its `.`/`-`/`_`-separated parts (`Dockerfile.dev`,
/// `docker-compose.test.yml`, `compose.override.yml`,
/// `Dockerfile.playwright`), or that lies below a `test`, `tests`, `e2e`,
/// `testing` or `.devcontainer` directory; "deploy" otherwise.
std::string_view role_of(std::string_view path);

}  // namespace tessan::ecosystems::deploy
