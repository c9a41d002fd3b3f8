// Mapping a pyproject.toml document onto the PyProject records. Only the
// listed keys are looked at; each must have its stated type or the whole
// document fails with one text naming the key, the expected and the found
// type.
#include <utility>

#include "ecosystems/python/manifest.h"

namespace tessan::ecosystems::python::manifest {

namespace {

// A key is bare only if it is non-empty and uses ASCII letters, digits, `-` and `_` alone. An
// empty key is therefore quoted as `""`.
bool is_bare_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A dotted key path as TOML would write it, quoting keys that need it.
std::string child_path(std::string_view parent, std::string_view key) {
  // With parent `project.optional-dependencies` and key `my extra`, the path is
  // `project.optional-dependencies."my extra"`. An empty parent gives the key alone, and `"` and
  // `\` inside quotes are backslash-escaped.
  std::string path(parent);
  if (!path.empty()) path += '.';
  if (is_bare_key(key)) {
    path += key;
  } else {
    path += '"';
    for (char c : key) {
      if (c == '"' || c == '\\') path += '\\';
      path += c;
    }
    path += '"';
  }
  return path;
}

// Reads typed values out of a TomlValue tree, keeping the first type error.
class Mapper {
 public:
  const std::optional<std::string>& error() const { return error_; }

  // The entry `key` of `table` when present and of type `type`; a present
  // entry of another type records the error.
  const TomlValue* get(const TomlValue& table, std::string_view parent, std::string_view key, TomlValue::Type type) {
    const TomlValue* value = table.find(key);
    // An absent key is not an error. Once an error has been recorded, every lookup returns
    // nothing, so the rest of the mapping stops adding values.
    if (value == nullptr || error_) return nullptr;
    if (value->type != type) {
      fail(child_path(parent, key), type_name(type), type_name(value->type));
      return nullptr;
    }
    return value;
  }

  std::optional<std::string> text(const TomlValue& table, std::string_view parent, std::string_view key) {
    const TomlValue* value = get(table, parent, key, TomlValue::Type::string);
    if (value == nullptr) return std::nullopt;
    return value->text;
  }

  std::optional<std::vector<std::string>> text_list(const TomlValue& table, std::string_view parent,
                                                    std::string_view key) {
    const TomlValue* value = get(table, parent, key, TomlValue::Type::array);
    if (value == nullptr) return std::nullopt;
    // The array type is checked first, then each item. A non-string third item fails with a path
    // such as `project.dependencies[2]`.
    return texts_of(*value, child_path(parent, key));
  }

  std::optional<std::vector<std::string>> texts_of(const TomlValue& array, const std::string& path) {
    std::vector<std::string> out;
    for (size_t i = 0; i < array.array.size(); ++i) {
      const TomlValue& item = array.array[i];
      if (!item.is_string()) {
        fail(path + "[" + std::to_string(i) + "]", "string", type_name(item.type));
        return std::nullopt;
      }
      out.push_back(item.text);
    }
    return out;
  }

  std::optional<TomlValue::Table> table_of(const TomlValue& table, std::string_view parent, std::string_view key) {
    const TomlValue* value = get(table, parent, key, TomlValue::Type::table);
    if (value == nullptr) return std::nullopt;
    // The table is returned as a copy, so the record stays valid after the parsed tree is gone.
    return value->table;
  }

  // No type is required here, so this never records an error; it only stops once one exists.
  std::optional<TomlValue> any(const TomlValue& table, std::string_view key) {
    const TomlValue* value = table.find(key);
    if (value == nullptr || error_) return std::nullopt;
    return *value;
  }

  void fail(const std::string& path, std::string_view expected, std::string_view found) {
    // The first error wins, so the message names the earliest bad key in mapping order.
    if (error_) return;
    error_ = "Invalid type for key `" + path + "`: expected " + std::string(expected) + ", found " + std::string(found);
  }

 private:
  std::optional<std::string> error_;
};

std::optional<ProjectTable> map_project(Mapper& m, const TomlValue& root) {
  const TomlValue* table = m.get(root, "", "project", TomlValue::Type::table);
  if (table == nullptr) return std::nullopt;
  ProjectTable project;
  project.name = m.text(*table, "project", "name");
  project.dependencies = m.text_list(*table, "project", "dependencies");
  if (const TomlValue* extras = m.get(*table, "project", "optional-dependencies", TomlValue::Type::table)) {
    std::map<std::string, std::vector<std::string>> lists;
    for (const auto& [extra, value] : extras->table) {
      auto list = m.text_list(*extras, "project.optional-dependencies", extra);
      // The first bad extra ends the loop. The partial map it leaves is discarded anyway, because
      // `parse_pyproject` returns the error instead.
      if (!list) break;
      lists.emplace(extra, std::move(*list));
    }
    project.optional_dependencies = std::move(lists);
  }
  project.requires_python = m.text(*table, "project", "requires-python");
  // `dynamic` bypasses the Mapper: a non-array value or non-string items are ignored without
  // failing the document.
  if (const TomlValue* dynamic = table->find("dynamic"); dynamic && dynamic->is_array()) {
    for (const TomlValue& item : dynamic->array) {
      if (item.is_string()) project.dynamic.push_back(item.text);
    }
  }
  return project;
}

std::optional<UvTable> map_uv(Mapper& m, const TomlValue& tool) {
  const TomlValue* table = m.get(tool, "tool", "uv", TomlValue::Type::table);
  if (table == nullptr) return std::nullopt;
  UvTable uv;
  if (const TomlValue* workspace = m.get(*table, "tool.uv", "workspace", TomlValue::Type::table)) {
    UvWorkspace ws;
    ws.members = m.text_list(*workspace, "tool.uv.workspace", "members");
    ws.exclude = m.text_list(*workspace, "tool.uv.workspace", "exclude");
    uv.workspace = std::move(ws);
  }
  uv.dev_dependencies = m.text_list(*table, "tool.uv", "dev-dependencies");
  uv.sources = m.table_of(*table, "tool.uv", "sources");
  // `default-groups` is taken as any value; unlike the keys above, its type is never checked.
  uv.default_groups = m.any(*table, "default-groups");
  return uv;
}

std::optional<ToolTable> map_tool(Mapper& m, const TomlValue& root) {
  const TomlValue* table = m.get(root, "", "tool", TomlValue::Type::table);
  if (table == nullptr) return std::nullopt;
  ToolTable tool;
  tool.uv = map_uv(m, *table);
  tool.poetry = m.table_of(*table, "tool", "poetry");
  tool.pdm = m.any(*table, "pdm");
  if (const TomlValue* fastapi = m.get(*table, "tool", "fastapi", TomlValue::Type::table)) {
    tool.fastapi = FastapiTable{m.text(*fastapi, "tool.fastapi", "entrypoint")};
  }
  return tool;
}

}  // namespace

std::variant<PyProject, std::string> parse_pyproject(std::string_view text) {
  auto parsed = parse_toml(text);
  // A syntax error from the TOML reader is returned unchanged, before any type checking.
  if (auto* error = std::get_if<std::string>(&parsed)) return std::move(*error);
  const TomlValue& root = std::get<TomlValue>(parsed);

  Mapper m;
  PyProject pyproject;
  // The mapping order (project, dependency-groups, tool, build-system) decides which type error is
  // reported when several exist.
  pyproject.project = map_project(m, root);
  pyproject.dependency_groups = m.table_of(root, "", "dependency-groups");
  pyproject.tool = map_tool(m, root);
  if (const TomlValue* build = m.get(root, "", "build-system", TomlValue::Type::table)) {
    pyproject.build_system = BuildSystem{m.text(*build, "build-system", "build-backend")};
  }
  // Any type error discards the whole record, not just the bad key.
  if (m.error()) return *m.error();
  return pyproject;
}

std::optional<UvWorkspace> uv_workspace_table(std::string_view text) {
  auto parsed = parse_pyproject(text);
  auto* pyproject = std::get_if<PyProject>(&parsed);
  // A syntax or type error anywhere in the document yields nothing, just like a missing
  // `[tool.uv]` table, so callers cannot tell the two apart.
  if (pyproject == nullptr || !pyproject->tool || !pyproject->tool->uv) return std::nullopt;
  return std::move(pyproject->tool->uv->workspace);
}

}  // namespace tessan::ecosystems::python::manifest
