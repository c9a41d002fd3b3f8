/*
 * Reads the module files the Flask and Django resolvers consider, splits caller-written
 * `module:attribute` references, builds the "config-entrypoint" evidence, and turns a found
 * application into a deploy target. read_module yields a ModuleAnalysis that the resolvers rank
 * through candidates.h; add_app_target then consumes the winning FoundApp and appends one
 * DeployTarget to the DetectorResult.
 */
#include "ecosystems/python/frameworks/app_target.h"

#include "diag/diagnostics.h"
#include "fileset/source_text.h"

namespace tessan::ecosystems::python::frameworks {

namespace {
constexpr std::string_view kConfigDetail = "validated {} entrypoint `{}`";
}  // namespace

std::optional<modules::ModuleAnalysis> read_module(const fileset::FileSet& files, const std::string& path,
                                                   const modules::AppClass& app_class,
                                                   std::vector<model::Diagnostic>& diagnostics) {
  // An unlisted path is never allowed or read; a listed one is allowed for upload before the read,
  // so it is requested even when its text is not there yet.
  if (!files.contains(path)) return std::nullopt;
  files.allow_script(path);
  const auto text = fileset::read_python_source(files, path);
  if (!text) return std::nullopt;
  modules::ModuleAnalysis analysis = modules::analyze_module(*text, app_class);
  // Syntax errors become diagnostics, but the analysis is still returned so the parts that did
  // parse can be used.
  for (const auto& error : analysis.syntax_errors) diagnostics.push_back(diag::ts200(path, error.message, error.span));
  return analysis;
}

std::optional<AppReference> parse_app_reference(std::string_view text, bool bare_module) {
  AppReference out;
  const size_t colon = text.find(':');
  // Without a colon the text is accepted only when bare_module holds; then substr(0, npos) makes
  // the whole text the module, e.g. "app.main" gives module "app.main" with an empty attribute.
  if (colon == std::string_view::npos && !bare_module) return std::nullopt;
  const std::string_view module = text.substr(0, colon);
  if (!modules::is_dotted_identifier(module)) return std::nullopt;
  out.module = std::string(module);
  if (colon == std::string_view::npos) return out;
  std::string_view attribute = text.substr(colon + 1);
  // "app:create_app()" gives attribute "create_app" and called true; "app:create_app(" is refused
  // because it lacks the closing parenthesis.
  if (const size_t paren = attribute.find('('); paren != std::string_view::npos) {
    // `create_app()` or `create_app("dev")`: the arguments are not examined.
    if (!attribute.ends_with(')')) return std::nullopt;
    attribute = attribute.substr(0, paren);
    out.called = true;
  }
  if (!modules::is_python_identifier(attribute)) return std::nullopt;
  out.attribute = std::string(attribute);
  return out;
}

model::Evidence config_evidence(std::string path, std::string_view source, std::string_view entrypoint) {
  return model::Evidence{"config-entrypoint", std::move(path), std::nullopt,
                         diag::fill(kConfigDetail, {source, entrypoint})};
}

void add_app_target(std::string_view framework, std::string_view confidence, FoundApp found, DetectorResult& result) {
  DeployTarget target;
  target.framework = std::string(framework);
  target.confidence = std::string(confidence);
  // The detector's evidence is copied first and the find's evidence is appended after it, which
  // keeps that order in the target.
  target.evidence = result.evidence;
  target.evidence.insert(target.evidence.end(), std::make_move_iterator(found.evidence.begin()),
                         std::make_move_iterator(found.evidence.end()));
  model::Entrypoint entrypoint;
  entrypoint.kind = std::move(found.kind);
  // as_string is built before module and attribute are moved out of `found`; after the moves they
  // would be empty.
  entrypoint.as_string = found.module + ":" + found.attribute;
  entrypoint.module = std::move(found.module);
  entrypoint.attribute = std::move(found.attribute);
  entrypoint.is_factory = found.is_factory;
  entrypoint.import_root = std::move(found.import_root);
  entrypoint.source = std::move(found.source);
  target.entrypoint = std::move(entrypoint);
  result.deploy_targets.push_back(std::move(target));
}

}  // namespace tessan::ecosystems::python::frameworks
