// The Python classes of the result records, derived from each record's
// `fields()` table: one read-only attribute per field, in declaration order.
// Every object owns a heap copy of its record; every attribute read converts
// the field afresh, and a nested record becomes a new object with its own
// copy.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "binding/module_state.h"
#include "model/field_types.h"

namespace tessan::binding {

template <class R>
struct RecordObject {
  PyObject_HEAD
  R* record;
};

/// A new object of R's class owning `record`; null with an exception set
/// on failure.
template <class R>
PyObject* wrap(ModuleState* state, std::unique_ptr<R> record) {
  PyTypeObject* type = state->record_types[kRecordIndex<R>];
  PyObject* object = PyType_GenericAlloc(type, 0);
  if (!object) return nullptr;
  reinterpret_cast<RecordObject<R>*>(object)->record = record.release();
  return object;
}

template <class R>
const R& record_of(PyObject* self) {
  return *reinterpret_cast<RecordObject<R>*>(self)->record;
}

/// A new Python value for a field value.
template <class T>
PyObject* to_python(ModuleState* state, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return PyBool_FromLong(value);
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return PyLong_FromUnsignedLong(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    // Record texts are UTF-8; a stray malformed byte shows as U+FFFD rather
    // than failing the read.
    return PyUnicode_DecodeUTF8(value.data(), static_cast<Py_ssize_t>(value.size()), "replace");
  } else if constexpr (model::IsOptional<T>::value) {
    if (!value) Py_RETURN_NONE;
    return to_python(state, *value);
  } else if constexpr (model::IsVector<T>::value) {
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(value.size())));
    if (!list) return nullptr;
    for (size_t i = 0; i < value.size(); ++i) {
      PyObject* item = to_python(state, value[i]);
      if (!item) return nullptr;
      PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item);  // steals `item`
    }
    return list.release();
  } else {
    return wrap(state, std::make_unique<T>(value));
  }
}

/// The Python type annotation of a field type, as written in the stub.
template <class T>
std::string annotation() {
  if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_same_v<T, uint32_t>) {
    return "int";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "str";
  } else if constexpr (model::IsOptional<T>::value) {
    return annotation<typename T::value_type>() + " | None";
  } else if constexpr (model::IsVector<T>::value) {
    return "list[" + annotation<typename T::value_type>() + "]";
  } else {
    return std::string(T::kName);
  }
}

/// Creates the result classes in registration order, adds each to `module`
/// and appends its name to `all`. Returns -1 with an exception set on failure.
int add_record_types(PyObject* module, ModuleState* state, PyObject* all);

}  // namespace tessan::binding
