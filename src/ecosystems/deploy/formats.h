// One reader per deploy-file format. Each turns a file's text into a
// `ReadFile`; none reads another file or decides a tie.
#pragma once

#include <string>
#include <string_view>

#include "ecosystems/deploy/read_file.h"

namespace tessan::yaml {
struct ParseError;
}

namespace tessan::ecosystems::deploy {

ReadFile read_dockerfile(const std::string& path, std::string_view text);
ReadFile read_procfile(const std::string& path, std::string_view text);
ReadFile read_compose(const std::string& path, std::string_view text);
ReadFile read_fly(const std::string& path, std::string_view text);
ReadFile read_render(const std::string& path, std::string_view text);
ReadFile read_railway(const std::string& path, std::string_view text);
/// Nothing when the file has no `runtime` key (it is then no App Engine file).
std::optional<ReadFile> read_app_engine(const std::string& path, std::string_view text);
/// Nothing when the file has none of `scripts`, `env`, `formation`, `buildpacks`.
std::optional<ReadFile> read_heroku(const std::string& path, std::string_view text);
ReadFile read_vercel(const std::string& path, std::string_view text);
ReadFile read_netlify(const std::string& path, std::string_view text);
ReadFile read_uwsgi(const std::string& path, std::string_view text);
ReadFile read_gunicorn(const std::string& path, std::string_view text);

/// A port as written (`8000`, `8000/tcp`): the number when it is one in
/// 1..65535.
std::optional<uint32_t> port_number(std::string_view text);

/// A process whose command is `text` as written: argv when it needs no shell.
ReadProcess shell_process(std::string name, std::string text);
/// A process whose command is the exec-form `argv`.
ReadProcess exec_process(std::string name, std::vector<std::string> argv);

/// Why a YAML deploy file could not be read: the parser's message and line.
std::string yaml_problem(const yaml::ParseError& error);

/// Sorts and de-duplicates the ports of a record.
void settle_ports(model::DeployFile& record);

}  // namespace tessan::ecosystems::deploy
