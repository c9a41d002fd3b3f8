/*
 * Builds every diagnostic from a fixed table of code, severity and message template, and puts
 * lists of diagnostics into one order without repeats. `of` looks a code up with `entry`, fills
 * its template with `fill` and passes the pieces to `make`. The per-code helpers only fix each
 * code's argument order, and first turn numbers or name lists into text. `make` takes code and
 * severity as given, so only `of` and the helpers tie a diagnostic to the catalogue.
 * `sort_and_dedup` works on finished diagnostics and never compares severity.
 */
#include "diag/diagnostics.h"

#include <algorithm>
#include <tuple>

#include "model/internal_error.h"

namespace tessan::diag {

// The table is a function-local static, built once on the first call; its views point at string
// literals, so references returned by `entry` stay valid for the rest of the program.
const std::vector<CatalogueEntry>& catalogue() {
  static const std::vector<CatalogueEntry> rows = {
      {"TS100", "info", "no recognizable application manifest found in scan root"},
      {"TS101", "warning", "multiple primary technologies detected in one application: {}"},
      {"TS102", "info", "project manifests found, but no supported application was detected"},
      {"TS103", "error", "{} dependency declared but no app object found"},
      {"TS104", "info", "APIRouter usage found but no FastAPI app (router-only)"},
      {"TS105", "info", "Node package `{}` has a `{}` script but no known framework; it is not reported as an application"},
      {"TS106", "info", "`{}` is a {} shell, not a web deployment; it is not reported as an application"},
      {"TS107", "info", "`{}` is a scaffolding template; it is not reported as an application"},
      {"TS108", "info", "{} application recognised from its manifest only; its code is not analysed"},
      {"TS111", "info",
       "entrypoint {} is resolvable statically but not discoverable by runtime conventions; suggest adding "
       "`[tool.fastapi] entrypoint = \"{0}\"` to pyproject.toml"},
      {"TS112", "warning", "factory-only entrypoint `{}`: convention-based runners (fastapi run) call instances, not factories"},
      {"TS113", "warning", "{} dependency declared but no app object a server can import: {}"},
      {"TS114", "info", "entrypoint `{}` is bound only in some branches at module level; it may not exist at run time"},
      {"TS200", "error", "Python syntax error: {}"},
      {"TS201", "error", "pyproject.toml is not valid TOML: {}"},
      {"TS202", "warning", "pyproject.toml has no [project] table (and is not a workspace root)"},
      {"TS203", "warning", "Node manifest or workspace metadata could not be parsed: {}"},
      {"TS204", "warning", "deploy file could not be read: {}"},
      {"TS300", "warning", "both pyproject.toml and requirements.txt declare dependencies at the same root"},
      {"TS301", "warning", "{} is declared only in `{}`, which is not on the evident install path"},
      {"TS302", "warning", "Pipfile is not valid TOML: {}"},
      {"TS306", "info", "non-uv package manager detected ({})"},
      {"TS307", "error",
       "no installable dependency source for this application: {} is declared only in sources standard installers "
       "do not read"},
      {"TS308", "warning", "Node package manager is ambiguous: {}"},
      {"TS309", "warning", "no production server declared for {}: add {}"},
      {"TS400", "error", "workspace member `{}` is missing a pyproject.toml"},
      {"TS401", "error", "nested workspace: member declares its own [tool.uv.workspace]"},
      {"TS402", "warning", "workspace members glob `{}` matched nothing"},
      {"TS500", "error", "application_dir `{}` does not exist"},
      {"TS501", "error", "application_dir `{}` escapes the scan root"},
      {"TS502", "error", "application_dir `{}` is not a detected application"},
      {"TS503", "error", "entrypoint module `{}` not found under any computed import root"},
      {"TS504", "error", "entrypoint attribute in `{}` not found at module level"},
      {"TS505", "warning", "entrypoint attribute `{}` exists but does not look like an app object"},
      {"TS506", "warning", "{} application found but its entrypoint could not be resolved: {}"},
      {"TS507", "warning", "entrypoint `{}` does not name a {} application object"},
      {"TS508", "warning", "FLASK_APP `{}` names no importable Flask application: {}"},
      {"TS509", "warning", "start target `{}` named by {} does not resolve: {}"},
      {"TS600", "info",
       "search for environment variables was cut short: at most {} files and {} bytes are read per application"},
      {"TS601", "info", "environment variables of `{}` were searched only in the modules supplied"},
      {"TS602", "info", "environment variable name refused: {}"},
      {"TS603", "info", "analysis work budget reached: {}"},
      {"TS700", "warning", "contradictory Python version pins: {}"},
      {"TS800", "error", "scan root is unavailable: {}"},
      {"TS801", "warning", "filesystem entry was omitted: {}"},
      {"TS802", "warning", "scan budget exceeded (max_files={}); result is partial"},
  };
  return rows;
}

// A linear scan with exact, case-sensitive comparison, so "ts100" or any code missing from the
// table throws InternalError instead of producing a diagnostic.
const CatalogueEntry& entry(std::string_view code) {
  for (const auto& row : catalogue()) {
    if (row.code == code) return row;
  }
  throw model::InternalError("unknown diagnostic code " + std::string(code));
}

// For example, the TS105 template filled with {"web", "dev"} becomes "Node package `web` has a
// `dev` script but no known framework; …", with each `{}` taking the next argument in turn.
std::string fill(std::string_view tmpl, const std::vector<std::string_view>& args) {
  std::string out;
  // The extra room is only a guess at the argument lengths; appending grows the string as needed.
  out.reserve(tmpl.size() + 32);
  size_t next = 0;
  for (size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '{' && i + 1 < tmpl.size() && tmpl[i + 1] == '}') {
      // A placeholder with no argument left becomes empty text, and any arguments beyond the last
      // placeholder are ignored.
      if (next < args.size()) out += args[next];
      // This advances even when no argument is left, so each later `{}` stays tied to its own
      // position.
      ++next;
      ++i;
    } else if (tmpl.compare(i, 3, "{0}") == 0) {
      // `{0}` leaves `next` unchanged, so in TS111 the first `{}` takes the entrypoint and `{0}`
      // repeats it: filling with {"app.main:app"} names app.main:app twice.
      if (!args.empty()) out += args[0];
      // Together with the loop's own increment, this skips all three characters of `{0}`.
      i += 2;
    } else {
      out += tmpl[i];
    }
  }
  return out;
}

// No catalogue lookup happens here: the severity is stored as passed, and an unknown code is
// accepted.
Diagnostic make(std::string_view code, std::string_view severity, std::string message,
                std::optional<std::string> path, std::optional<Span> span) {
  Diagnostic d;
  d.code = std::string(code);
  d.severity = std::string(severity);
  d.message = std::move(message);
  d.path = std::move(path);
  d.span = span;
  return d;
}

Diagnostic of(std::string_view code, const std::vector<std::string_view>& args, std::optional<std::string> path,
              std::optional<Span> span) {
  const auto& row = entry(code);
  return make(row.code, row.severity, fill(row.message_template, args), std::move(path), span);
}

namespace {
// Joins with ", " and no trailing separator: {"fastapi", "flask"} gives "fastapi, flask", one name
// gives that name, and an empty list gives "".
std::string join(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += names[i];
  }
  return out;
}
}  // namespace

Diagnostic ts101(std::string path, const std::vector<std::string>& names) {
  // The argument list holds string_views into `joined`, which lives until `of` has filled the
  // message.
  const std::string joined = join(names);
  return of("TS101", {joined}, std::move(path));
}
Diagnostic ts105(std::string path, std::string_view package, std::string_view script) {
  return of("TS105", {package, script}, std::move(path));
}
Diagnostic ts111(std::string path, std::string_view entrypoint) { return of("TS111", {entrypoint}, std::move(path)); }
Diagnostic ts112(std::string path, std::string_view entrypoint) { return of("TS112", {entrypoint}, std::move(path)); }
// This is the only helper here that stores a span; every other helper leaves the span absent.
Diagnostic ts200(std::string path, std::string_view message, Span span) {
  return of("TS200", {message}, std::move(path), span);
}
Diagnostic ts201(std::string path, std::string_view error) { return of("TS201", {error}, std::move(path)); }
Diagnostic ts203(std::string path, std::string_view error) { return of("TS203", {error}, std::move(path)); }
Diagnostic ts302(std::string path, std::string_view error) { return of("TS302", {error}, std::move(path)); }
Diagnostic ts306(std::string path, std::string_view manager) { return of("TS306", {manager}, std::move(path)); }
Diagnostic ts308(std::string path, const std::vector<std::string>& candidates) {
  const std::string joined = join(candidates);
  return of("TS308", {joined}, std::move(path));
}
Diagnostic ts400(std::string path, std::string_view member) { return of("TS400", {member}, std::move(path)); }
Diagnostic ts402(std::string path, std::string_view glob) { return of("TS402", {glob}, std::move(path)); }
Diagnostic ts505(std::string path, std::string_view attribute) { return of("TS505", {attribute}, std::move(path)); }
Diagnostic ts506(std::string path, std::string_view framework, std::string_view looked_for) {
  return of("TS506", {framework, looked_for}, std::move(path));
}
Diagnostic ts507(std::string path, std::string_view entrypoint, std::string_view framework) {
  return of("TS507", {entrypoint, framework}, std::move(path));
}
Diagnostic ts508(std::string path, std::string_view value, std::string_view reason) {
  return of("TS508", {value, reason}, std::move(path));
}
Diagnostic ts600(std::string path, uint64_t max_files, uint64_t max_bytes) {
  // The to_string temporaries live until the end of the full expression, so their views stay valid
  // inside `of`; with 500 and 1000000, the message reads "at most 500 files and 1000000 bytes".
  return of("TS600", {std::to_string(max_files), std::to_string(max_bytes)}, std::move(path));
}
Diagnostic ts700(std::string path, std::string_view detail) { return of("TS700", {detail}, std::move(path)); }
Diagnostic ts800(std::string path, std::string_view issue) { return of("TS800", {issue}, std::move(path)); }
Diagnostic ts801(std::string path, std::string_view issue) { return of("TS801", {issue}, std::move(path)); }

void sort_and_dedup(std::vector<Diagnostic>& list) {
  auto key = [](const Diagnostic& d) {
    // An absent path and an empty path both become an empty view, so they sort as equals.
    const std::string_view path = d.path ? std::string_view(*d.path) : std::string_view();
    const uint32_t line = d.span ? d.span->start_line : 0;
    const uint32_t col = d.span ? d.span->start_col : 0;
    return std::make_tuple(path, line, col, std::string_view(d.code), std::string_view(d.message));
  };
  // The sort is stable, so diagnostics with equal keys keep their input order; among ones that
  // differ only in severity, the first in the input is the one that survives.
  std::stable_sort(list.begin(), list.end(), [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
  auto same_span = [](const std::optional<Span>& a, const std::optional<Span>& b) {
    // An absent span equals only another absent span.
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->start_line == b->start_line && a->start_col == b->start_col && a->end_line == b->end_line &&
           a->end_col == b->end_col;
  };
  auto duplicate = [&](const Diagnostic& a, const Diagnostic& b) {
    // Severity is not compared, so two diagnostics that differ only in severity count as one.
    return a.code == b.code && a.message == b.message && a.path == b.path && same_span(a.span, b.span);
  };
  // The sort key leaves out the span's end and tells an absent path from an
  // empty one only by equality, so equal diagnostics need not be adjacent:
  // A, B, A stays in that order when A and B differ only there. Comparing
  // with every diagnostic already kept under the same key removes the second
  // A as well, so a list never holds one diagnostic twice.
  size_t kept = 0;
  // `run_start` is where, in the kept prefix, the run of diagnostics sharing the current key
  // begins; duplicates are searched only within that run.
  size_t run_start = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    // Tracing A, B, A under one key: A is kept, B is kept because it differs from A, and the
    // second A matches the first within the run and is skipped, leaving A, B.
    if (kept > 0 && key(list[kept - 1]) != key(list[i])) run_start = kept;
    bool seen = false;
    for (size_t j = run_start; j < kept && !seen; ++j) seen = duplicate(list[j], list[i]);
    if (seen) continue;
    // Moving only when a gap has opened avoids self-moves; the moved-from tail is cut off by the
    // resize below.
    if (kept != i) list[kept] = std::move(list[i]);
    ++kept;
  }
  list.resize(kept);
}

}  // namespace tessan::diag
