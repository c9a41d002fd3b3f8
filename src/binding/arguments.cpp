/*
 * Turns the arguments of a Python call into C++ values for the binding. bind first places
 * positional and keyword objects into the slots of a Signature, raising TypeErrors worded in
 * CPython's style. The convert_* functions then each read one slot's object into a C++ value.
 * Every function returning bool reports failure by returning false with a Python exception set, so
 * the caller can return to Python at once; add_parameter_note can then attach the parameter's name
 * to that exception. New references are wrapped with Ref::steal right after the call that makes
 * them, so they are released on every return path.
 */
#include "binding/arguments.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tessan::binding {

namespace {

// The copy of a bytes object's data.
bool bytes_of(PyObject* bytes, std::string& out) {
  char* data = nullptr;
  Py_ssize_t size = 0;
  // Fails with an exception set when the object is not bytes; otherwise the data is copied into
  // out.
  if (PyBytes_AsStringAndSize(bytes, &data, &size) < 0) return false;
  out.assign(data, static_cast<size_t>(size));
  return true;
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'", as CPython lists missing
// arguments.
std::string quoted_list(const std::vector<const char*>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator depends on the count: for {a, b, c}, i = 1 adds ", " and i = 2 adds ", and ";
    // for exactly two names only " and " is used.
    if (i > 0) out += names.size() == 2 ? " and " : (i + 1 == names.size() ? ", and " : ", ");
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

// Always returns false, so bind can return its result directly. With required 1, max 3 and nargs 4
// it reads "f() takes from 1 to 3 positional arguments but 4 were given".
bool raise_too_many_positional(const Signature& sig, Py_ssize_t nargs) {
  const char* verb = nargs == 1 ? "was" : "were";
  if (sig.required == sig.max_positional) {
    PyErr_Format(PyExc_TypeError, "%s() takes %zu positional arguments but %zd %s given", sig.function,
                 sig.max_positional, nargs, verb);
  } else {
    PyErr_Format(PyExc_TypeError, "%s() takes from %zu to %zu positional arguments but %zd %s given", sig.function,
                 sig.required, sig.max_positional, nargs, verb);
  }
  return false;
}

// Recognises a numpy boolean by its type's __module__ and name alone, without importing numpy; if
// either attribute cannot be read, the error is cleared and the answer is no.
bool is_numpy_bool(PyObject* object) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
  Ref module = Ref::steal(PyObject_GetAttrString(type, "__module__"));
  Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
  if (!module || !name) {
    PyErr_Clear();
    return false;
  }
  return PyUnicode_Check(module.get()) && PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0 &&
         (PyUnicode_CompareWithASCIIString(name.get(), "bool_") == 0 ||
          PyUnicode_CompareWithASCIIString(name.get(), "bool") == 0);
}

// PyNumber_Index accepts ints and objects with __index__ and raises TypeError for floats; negative
// or too-large values raise OverflowError.
bool to_u64(PyObject* object, uint64_t& out) {
  Ref index = Ref::steal(PyNumber_Index(object));
  if (!index) return false;
  const unsigned long long value = PyLong_AsUnsignedLongLong(index.get());
  // The all-ones result is also a valid value (2^64 - 1), so only PyErr_Occurred tells an error
  // apart.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  out = value;
  return true;
}

// Lists and tuples skip the isinstance call; false is returned only when isinstance itself fails,
// and out carries the answer.
bool is_sequence(ModuleState* state, PyObject* object, bool& out) {
  if (PyList_Check(object) || PyTuple_Check(object)) {
    out = true;
    return true;
  }
  const int status = PyObject_IsInstance(object, state->sequence_abc);
  if (status < 0) return false;
  out = status == 1;
  return true;
}

bool convert_text_sequence(ModuleState* state, PyObject* object, std::vector<std::string>& out) {
  bool sequence = false;
  // A str is checked first because it would otherwise count as a sequence of one-character
  // strings.
  if (!PyUnicode_Check(object) && !is_sequence(state, object, sequence)) return false;
  if (PyUnicode_Check(object) || !sequence) {
    PyErr_Format(PyExc_TypeError, "expected a sequence of str, not %U", type_name(object).get());
    return false;
  }
  // A list copy gives a fixed length and items for the loop, whatever the original sequence does
  // meanwhile.
  Ref items = Ref::steal(PySequence_List(object));
  if (!items) return false;
  const Py_ssize_t n = PyList_Size(items.get());
  out.clear();
  out.reserve(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = PyList_GetItem(items.get(), i);
    if (!PyUnicode_Check(item)) {
      PyErr_Format(PyExc_TypeError, "sequence items must be str, not %U", type_name(item).get());
      return false;
    }
    std::string text;
    if (!utf8_of(item, text)) return false;
    out.push_back(std::move(text));
  }
  return true;
}

PyObject* text_object(const std::string& utf8) {
  // With surrogatepass, surrogate code points encoded in the bytes decode instead of failing;
  // other invalid UTF-8 still returns null with an exception.
  return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "surrogatepass");
}

}  // namespace

// Returns a new reference; a failure to read the name is cleared and "object" is used, so a
// message being built does not lose its own error.
Ref type_name(PyObject* object) {
  Ref name = Ref::steal(PyType_GetName(Py_TYPE(object)));
  if (!name) {
    PyErr_Clear();
    name = Ref::steal(PyUnicode_FromString("object"));
  }
  return name;
}

bool bind(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, PyObject** out) {
  // Every slot starts null, so a null slot later means not given, both for the duplicate check and
  // for the missing list.
  std::fill(out, out + sig.count, nullptr);
  // Surplus positional arguments are not stored; they are reported only after all keywords have
  // been checked.
  const size_t given = std::min(static_cast<size_t>(nargs), sig.max_positional);
  for (size_t i = 0; i < given; ++i) out[i] = args[i];
  const Py_ssize_t nkw = kwnames ? PyTuple_Size(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GetItem(kwnames, k);
    size_t j = 0;
    while (j < sig.count && PyUnicode_CompareWithASCIIString(key, sig.names[j]) != 0) ++j;
    if (j == sig.count) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", sig.function, key);
      return false;
    }
    if (out[j]) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", sig.function, sig.names[j]);
      return false;
    }
    // In a vectorcall, the keyword values follow the nargs positional values in args, in the order
    // of kwnames.
    out[j] = args[nargs + k];
  }
  // Because this comes after the keyword loop, an unexpected or duplicate keyword is reported
  // ahead of too many positional arguments.
  if (static_cast<size_t>(nargs) > sig.max_positional) return raise_too_many_positional(sig, nargs);
  std::vector<const char*> missing;
  // Only the first sig.required slots are required. With names a, b, c, required 2 and only c
  // given: "missing 2 required positional arguments: 'a' and 'b'".
  for (size_t j = 0; j < sig.required; ++j) {
    if (!out[j]) missing.push_back(sig.names[j]);
  }
  if (!missing.empty()) {
    PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional %s: %s", sig.function, missing.size(),
                 missing.size() == 1 ? "argument" : "arguments", quoted_list(missing).c_str());
    return false;
  }
  return true;
}

// When an exception is pending, a note naming the parameter is attached through its add_note
// method before the exception is restored.
void add_parameter_note(const char* parameter) {
  PendingError error;
  if (error.value()) {
    Ref note = Ref::steal(PyUnicode_FromFormat("while processing '%s'", parameter));
    if (!note) return;  // the new error replaces the pending one
    Ref done = Ref::steal(PyObject_CallMethod(error.value(), "add_note", "O", note.get()));
    if (!done) return;
  }
  error.restore();
}

bool utf8_of(PyObject* text, std::string& out) {
  Py_ssize_t size = 0;
  // Fails, for example on a lone surrogate, with an exception set; the explicit size keeps
  // embedded NUL characters.
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (!data) return false;
  out.assign(data, static_cast<size_t>(size));
  return true;
}

// A str is used as it is; any other object needs __fspath__ on its type, and its result must be a
// str, so bytes paths are refused.
bool convert_path(PyObject* object, std::string& out) {
  Ref text;
  if (PyUnicode_Check(object)) {
    text = Ref::borrow(object);
  } else {
    Ref method = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__fspath__"));
    if (!method) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "expected str or os.PathLike object, not %U", type_name(object).get());
      return false;
    }
    text = Ref::steal(PyOS_FSPath(object));
    if (!text) return false;
    if (!PyUnicode_Check(text.get())) {
      PyErr_Format(PyExc_TypeError, "expected %.200s.__fspath__() to return str, not %U",
                   type_name(object).get(), type_name(text.get()).get());
      return false;
    }
  }
  // The standard conversion: file-system encoding and error handler, and
  // ValueError for an embedded NUL byte.
  PyObject* bytes = nullptr;
  if (!PyUnicode_FSConverter(text.get(), &bytes)) return false;
  // owned takes the reference made by the converter, so it is released when the function returns.
  Ref owned = Ref::steal(bytes);
  return bytes_of(bytes, out);
  return true;
}

bool convert_optional_text(PyObject* object, std::optional<std::string>& out) {
  if (object == Py_None) {
    out.reset();
    return true;
  }
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "expected str or None, not %U", type_name(object).get());
    return false;
  }
  std::string text;
  if (!utf8_of(object, text)) return false;
  out = std::move(text);
  return true;
}

// Any integer-like value from 0 to 2^64 - 1 is accepted, and so is a bool, read as 0 or 1 through
// __index__.
bool convert_count(PyObject* object, uint64_t& out) { return to_u64(object, out); }

bool convert_optional_count(PyObject* object, std::optional<uint64_t>& out) {
  if (object == Py_None) {
    out.reset();
    return true;
  }
  uint64_t value = 0;
  if (!to_u64(object, value)) return false;
  out = value;
  return true;
}

bool convert_strict_bool(PyObject* object, bool& out) {
  // Only Python bools and numpy booleans pass; the integers 0 and 1 raise TypeError.
  if (PyBool_Check(object)) {
    out = object == Py_True;
    return true;
  }
  if (is_numpy_bool(object)) {
    const int truth = PyObject_IsTrue(object);
    if (truth < 0) return false;
    out = truth == 1;
    return true;
  }
  PyErr_Format(PyExc_TypeError, "expected bool, not %U", type_name(object).get());
  return false;
}

bool convert_optional_text_sequence(ModuleState* state, PyObject* object, std::vector<std::string>& out) {
  // None and an empty sequence give the same empty result.
  if (object == Py_None) {
    out.clear();
    return true;
  }
  return convert_text_sequence(state, object, out);
}

bool convert_hints(ModuleState* state, PyObject* object, std::map<std::string, std::vector<std::string>>& out) {
  // Cleared first; after a failure out can still hold the pairs converted before the bad one.
  out.clear();
  if (object == Py_None) return true;
  if (!PyDict_Check(object)) {
    PyErr_Format(PyExc_TypeError, "expected dict, not %U", type_name(object).get());
    return false;
  }
  // A snapshot, since converting a value may run code that changes the dict.
  Ref items = Ref::steal(PyDict_Items(object));
  if (!items) return false;
  for (Py_ssize_t i = 0; i < PyList_Size(items.get()); ++i) {
    PyObject* pair = PyList_GetItem(items.get(), i);
    PyObject* key = PyTuple_GetItem(pair, 0);
    if (!PyUnicode_Check(key)) {
      PyErr_Format(PyExc_TypeError, "hint names must be str, not %U", type_name(key).get());
      return false;
    }
    std::string name;
    std::vector<std::string> values;
    if (!utf8_of(key, name) || !convert_text_sequence(state, PyTuple_GetItem(pair, 1), values)) return false;
    out[std::move(name)] = std::move(values);
  }
  return true;
}

// Rejects an empty name, ".", "..", or any name with a slash or NUL byte: "a/b" fails, "a.txt"
// passes.
bool check_plain_file_names(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                       name.find('\0') == std::string::npos;
    if (plain) continue;
    // The name is decoded for its repr in the message; if decoding fails, that error is raised
    // instead.
    Ref text = Ref::steal(text_object(name));
    if (!text) return false;
    PyErr_Format(PyExc_ValueError, "extra_ignore_files entries must be plain file names: %R", text.get());
    return false;
  }
  return true;
}

bool convert_ecosystems(PyObject* object, bool& python, bool& node) {
  if (object == Py_None) {
    python = node = true;
    return true;
  }
  // A str is iterable, so without this check "python" would be read as its single characters.
  if (PyUnicode_Check(object)) {
    PyErr_SetString(PyExc_TypeError, "ecosystems must be an iterable of ecosystem names, not a string");
    return false;
  }
  Ref iterator = Ref::steal(PyObject_GetIter(object));
  if (!iterator) {
    // Any error from GetIter is replaced by one fixed TypeError.
    PyErr_Clear();
    PyErr_SetString(PyExc_TypeError, "ecosystems must be an iterable of ecosystem names");
    return false;
  }
  python = node = false;
  bool any = false;
  // PyIter_Next returns null both at the end and on error; the check after the loop separates the
  // two.
  while (Ref item = Ref::steal(PyIter_Next(iterator.get()))) {
    if (!PyUnicode_Check(item.get())) {
      PyErr_SetString(PyExc_TypeError, "ecosystems must contain only strings");
      return false;
    }
    if (PyUnicode_CompareWithASCIIString(item.get(), "python") == 0) {
      python = true;
    } else if (PyUnicode_CompareWithASCIIString(item.get(), "node") == 0) {
      node = true;
    } else {
      PyErr_Format(PyExc_ValueError, "unknown ecosystem '%U'; expected 'python' or 'node'", item.get());
      return false;
    }
    // Repeats are allowed: ["node", "node"] sets only node; an empty iterable fails below.
    any = true;
  }
  if (PyErr_Occurred()) return false;
  if (!any) {
    PyErr_SetString(PyExc_ValueError, "ecosystems must contain at least one of: 'python', 'node'");
    return false;
  }
  return true;
}

bool convert_max_depth(PyObject* object, std::optional<uint64_t>& out) {
  if (object == Py_None) {
    out.reset();
    return true;
  }
  uint64_t value = 0;
  // A bool is refused here, unlike in convert_count, and TypeError or OverflowError becomes this
  // ValueError: -1, 2^64 and 1.5 all fail.
  if (PyBool_Check(object) || !to_u64(object, value)) {
    PyErr_Clear();
    PyErr_SetString(PyExc_ValueError, "max_depth must be a non-negative integer or None");
    return false;
  }
  out = value;
  return true;
}

namespace {

/// `mapping[key]` as a new reference; null with no exception set when the key
/// is missing (a KeyError), null with the exception set on any other
/// failure. An exact dict is read directly, with the same outcome as the
/// subscript, and no KeyError is built for an absent optional key.
PyObject* lookup(PyObject* mapping, PyObject* key) {
  if (PyDict_CheckExact(mapping)) {
    PyObject* value = PyDict_GetItemWithError(mapping, key);
    // The dict lookup gives a borrowed reference; the increment makes it new, like the one from
    // PyObject_GetItem.
    Py_XINCREF(value);
    return value;
  }
  PyObject* value = PyObject_GetItem(mapping, key);
  if (!value && PyErr_ExceptionMatches(PyExc_KeyError)) PyErr_Clear();
  return value;
}

}  // namespace

// Reads any iterable of mappings: each item needs "path" and "size" and may have "is_symlink". On
// failure out holds the items read so far.
bool convert_files(PyObject* object, fileset::Inventory& out) {
  Ref iterator = Ref::steal(PyObject_GetIter(object));
  if (!iterator) return false;
  Ref path_key = Ref::steal(PyUnicode_InternFromString("path"));
  Ref size_key = Ref::steal(PyUnicode_InternFromString("size"));
  Ref symlink_key = Ref::steal(PyUnicode_InternFromString("is_symlink"));
  if (!path_key || !size_key || !symlink_key) return false;
  out = fileset::Inventory();
  // Only an exact list or tuple has a size known without calling code, so only those reserve.
  if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) out.reserve(static_cast<size_t>(Py_SIZE(object)));
  size_t i = 0;
  for (; Ref item = Ref::steal(PyIter_Next(iterator.get())); ++i) {
    Ref path = Ref::steal(lookup(item.get(), path_key.get()));
    // A missing key and any failed lookup are both cleared and replaced by the same TypeError
    // naming the item's index.
    if (!path || !PyUnicode_Check(path.get())) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "files[%zu].path must be a string", i);
      return false;
    }
    Py_ssize_t path_size = 0;
    const char* path_data = PyUnicode_AsUTF8AndSize(path.get(), &path_size);
    if (!path_data) return false;

    uint64_t file_size = 0;
    Ref size = Ref::steal(lookup(item.get(), size_key.get()));
    // The size key must be present but may be None, which is stored as 0; True is refused, and -1
    // makes to_u64 fail.
    if (!size || PyBool_Check(size.get()) || (size.get() != Py_None && !to_u64(size.get(), file_size))) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "files[%zu].size must be a non-negative integer or None", i);
      return false;
    }

    bool is_symlink = false;
    // A plain dict of two entries that held both keys above holds no third:
    // the usual entry is spared a lookup that could only miss.
    if (!PyDict_CheckExact(item.get()) || PyDict_Size(item.get()) != 2) {
      Ref symlink = Ref::steal(lookup(item.get(), symlink_key.get()));
      // An absent is_symlink leaves false; any other lookup error is passed on unchanged.
      if (!symlink) {
        if (PyErr_Occurred()) return false;
      } else if (!PyBool_Check(symlink.get())) {
        PyErr_Format(PyExc_TypeError, "files[%zu].is_symlink must be a bool", i);
        return false;
      } else {
        is_symlink = symlink.get() == Py_True;
      }
    }
    // The text stays valid: the string is immutable and held above.
    out.add(std::string_view(path_data, static_cast<size_t>(path_size)), file_size, is_symlink);
  }
  return !PyErr_Occurred();
}

namespace {

// Any value other than bytes and bytearray is read as a sequence of integers
// 0-255, element by element, whatever buffer it exposes: an array('H') holds
// the integers of its items, not the bytes of its storage. A one-dimensional
// buffer of unsigned bytes (format "B") has exactly those elements, so it is
// copied directly.
bool bytes_by_element(PyObject* data, std::string& out) {
  if (PyObject_CheckBuffer(data)) {
    Py_buffer view;
    // A buffer that cannot be exported as C-contiguous with a format is not an error here; it is
    // read element by element below.
    if (PyObject_GetBuffer(data, &view, PyBUF_FORMAT | PyBUF_C_CONTIGUOUS) == 0) {
      // A memoryview of bytes has format "B" and is copied whole; an array('H') has format "H" and
      // goes element by element.
      bool plain = view.ndim == 1 && view.itemsize == 1 && view.format != nullptr &&
                   std::string_view(view.format) == "B";
      if (plain) out.assign(static_cast<const char*>(view.buf), static_cast<size_t>(view.len));
      PyBuffer_Release(&view);
      if (plain) return true;
    } else {
      PyErr_Clear();
    }
  }
  // A list exposes no buffer, so bytes() of it goes element by element, with
  // CPython's own errors ("bytes must be in range(0, 256)", TypeError for a
  // non-integer item).
  Ref items = Ref::steal(PySequence_List(data));
  if (!items) return false;
  Ref bytes = Ref::steal(PyBytes_FromObject(items.get()));
  if (!bytes) return false;
  return bytes_of(bytes.get(), out);
}

}  // namespace

// Any object with an items() method works. bytes and bytearray are copied, str is refused, None
// maps to no value, and anything else is read element by element.
bool convert_contents(PyObject* object, fileset::ContentMap& out) {
  out.clear();
  if (object == Py_None) return true;
  Ref items = Ref::steal(PyObject_CallMethod(object, "items", nullptr));
  if (!items) return false;
  Ref iterator = Ref::steal(PyObject_GetIter(items.get()));
  if (!iterator) return false;
  while (Ref pair = Ref::steal(PyIter_Next(iterator.get()))) {
    if (!PyTuple_Check(pair.get()) || PyTuple_Size(pair.get()) != 2) {
      PyErr_Format(PyExc_TypeError, "contents items must be (path, data) pairs, not %U",
                   type_name(pair.get()).get());
      return false;
    }
    PyObject* path = PyTuple_GetItem(pair.get(), 0);
    PyObject* data = PyTuple_GetItem(pair.get(), 1);
    if (!PyUnicode_Check(path)) {
      PyErr_Format(PyExc_TypeError, "contents paths must be str, not %U", type_name(path).get());
      return false;
    }
    std::string key;
    if (!utf8_of(path, key)) return false;
    std::optional<std::string> value;
    if (PyBytes_Check(data)) {
      value.emplace();
      if (!bytes_of(data, *value)) return false;
    } else if (PyByteArray_Check(data)) {
      // The bytearray's data is copied right away, before any later code could resize it.
      value.emplace(PyByteArray_AsString(data), static_cast<size_t>(PyByteArray_Size(data)));
    } else if (PyUnicode_Check(data)) {
      PyErr_SetString(PyExc_TypeError, "contents values must be bytes-like or None, not str");
      return false;
    } else if (data != Py_None) {
      value.emplace();
      if (!bytes_by_element(data, *value)) return false;
    }
    out.insert_or_assign(std::move(key), std::move(value));
  }
  return !PyErr_Occurred();
}

bool take_script_patterns(std::map<std::string, std::vector<std::string>>& hints, std::vector<std::string>& out) {
  out.clear();
  // script_patterns is moved out into out; any key left over is an unknown hint.
  if (auto it = hints.find("script_patterns"); it != hints.end()) {
    out = std::move(it->second);
    hints.erase(it);
  }
  if (hints.empty()) return true;
  // std::string orders byte-wise, so the first key is the first in byte order.
  Ref key = Ref::steal(text_object(hints.begin()->first));
  if (!key) return false;
  // With leftover keys "zeta" and "alpha" the message names alpha. out keeps the script patterns
  // even on this failure.
  PyErr_Format(PyExc_ValueError, "unknown analysis hint: %U", key.get());
  return false;
}

void raise_refusal(const std::string& text) {
  // The text may quote a path holding NUL, so it goes over by length.
  Ref message = Ref::steal(PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  // "replace" turns invalid UTF-8 into replacement characters; if the message still cannot be
  // made, its own exception stays set.
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
}

}  // namespace tessan::binding
