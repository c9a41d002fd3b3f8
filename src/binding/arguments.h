// Binding and converting the arguments of `scan` and `analyze`. Every
// function returns false (or -1) with a Python exception set on failure;
// messages are those callers see.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "binding/module_state.h"
#include "binding/ref.h"
#include "fileset/virtual_files.h"

namespace tessan::binding {

/// A function's parameters: positional-or-keyword ones first, then
/// keyword-only ones.
struct Signature {
  const char* function;
  const char* const* names;
  size_t count;
  size_t max_positional;
  size_t required;
};

/// Binds a vectorcall's arguments to `signature`, filling `out` (borrowed
/// references, null when not given). Raises TypeError in CPython's wording.
bool bind(const Signature& signature, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject** out);

/// Attaches the note "while processing '{parameter}'" to the pending
/// exception.
void add_parameter_note(const char* parameter);

/// The name of an object's type, as CPython's messages show it ("int",
/// "list"); never null, so it can always fill a `%U` of PyErr_Format.
Ref type_name(PyObject* object);

/// UTF-8 of a str (UnicodeEncodeError for lone surrogates).
bool utf8_of(PyObject* text, std::string& out);

/// str, or an os.PathLike whose fspath is a str, encoded with the
/// file-system encoding; refuses embedded NUL bytes.
bool convert_path(PyObject* object, std::string& out);
/// None or str.
bool convert_optional_text(PyObject* object, std::optional<std::string>& out);
/// An int (or object with __index__) from 0 to 2**64-1.
bool convert_count(PyObject* object, uint64_t& out);
/// None or a count.
bool convert_optional_count(PyObject* object, std::optional<uint64_t>& out);
/// True or False only (a NumPy bool scalar also serves).
bool convert_strict_bool(PyObject* object, bool& out);
/// None or a sequence of str; a str itself is refused.
bool convert_optional_text_sequence(ModuleState* state, PyObject* object, std::vector<std::string>& out);
/// None or a dict (or dict subclass) from str to a sequence of str.
bool convert_hints(ModuleState* state, PyObject* object, std::map<std::string, std::vector<std::string>>& out);

/// Refuses an ignore-file name that is not a plain file name (empty, "." or
/// "..", or holding "/" or NUL) with ValueError.
bool check_plain_file_names(const std::vector<std::string>& names);
/// The two ecosystem flags from None or an iterable of "python" / "node".
bool convert_ecosystems(PyObject* object, bool& python, bool& node);
/// None or a count; everything else (bool included) is one ValueError.
bool convert_max_depth(PyObject* object, std::optional<uint64_t>& out);
/// The inventory entries of `files`.
bool convert_files(PyObject* object, fileset::Inventory& out);
/// The contents map from None or a mapping of path to bytes-like or None.
bool convert_contents(PyObject* object, fileset::ContentMap& out);
/// Raises ValueError with the refusal of an inventory, contents or pattern.
void raise_refusal(const std::string& text);
/// Takes "script_patterns" out of the hints; any other key is refused.
bool take_script_patterns(std::map<std::string, std::vector<std::string>>& hints, std::vector<std::string>& out);

}  // namespace tessan::binding
