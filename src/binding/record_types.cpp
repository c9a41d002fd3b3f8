/*
 * Builds one Python class per type in Records from that record's fields() table. Each field gets a
 * getset descriptor that converts it with to_python on every read, and dealloc deletes the record
 * that the object owns. ScanResult also gets a repr and a to_json method, and Diagnostic gets a
 * repr. add_record_types walks Records in order, stores each class in the module state at its
 * kRecordIndex and exports it. The classes forbid instantiation from Python, so objects come only
 * from wrap.
 */
#include <string>
#include <utility>
#include <vector>

#include "binding/boundary.h"
#include "binding/record_class.h"
#include "model/json_writer.h"
#include "model/repr.h"

namespace tessan::binding {

namespace {

template <class R, size_t I>
using FieldType = typename std::tuple_element_t<I, decltype(R::fields())>::value_type;

template <class R, size_t I>
PyObject* get_field(PyObject* self, void*) {
  // The state comes from the defining class, so a nested record is wrapped with this module's own
  // classes.
  ModuleState* state = state_of_type(Py_TYPE(self));
  return guard(state, [&] {
    const R& record = record_of<R>(self);
    return to_python(state, record.*(std::get<I>(R::fields()).member));
  });
}

// The attribute table of R. Field names are string literals, so their views
// are NUL-terminated. Each attribute's docstring is its type annotation,
// which the stub generator reads back.
template <class R, size_t... I>
PyGetSetDef* getset_table(std::index_sequence<I...>) {
  // Static locals are built once for each R, on the first call, and last for the program; this
  // matters because the table keeps pointers into these doc strings.
  static const std::string docs[] = {annotation<FieldType<R, I>>()...};
  static PyGetSetDef table[] = {
      {std::get<I>(R::fields()).name.data(), get_field<R, I>, nullptr, docs[I].c_str(), nullptr}...,
      {nullptr, nullptr, nullptr, nullptr, nullptr}};
  return table;
}

template <class R>
void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  delete reinterpret_cast<RecordObject<R>*>(self)->record;
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DECREF(type);
}

PyObject* text_to_python(const std::string& text) {
  return PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
}

PyObject* scan_result_repr(PyObject* self) {
  return guard(state_of_type(Py_TYPE(self)),
               [&] { return text_to_python(model::scan_result_repr(record_of<model::ScanResult>(self))); });
}

PyObject* diagnostic_repr(PyObject* self) {
  return guard(state_of_type(Py_TYPE(self)),
               [&] { return text_to_python(model::diagnostic_repr(record_of<model::Diagnostic>(self))); });
}

PyObject* to_json(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"evidence", nullptr};
  // evidence is keyword-only ("$") and taken by truthiness ("p"), defaulting to true. Argument
  // errors are raised here, before guard is entered.
  int evidence = 1;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|$p:to_json", const_cast<char**>(keywords), &evidence)) {
    return nullptr;
  }
  ModuleState* state = state_of_type(Py_TYPE(self));
  return guard(state, [&]() -> PyObject* {
    model::JsonOptions options;
    options.evidence = evidence != 0;
    const std::string json = model::to_json(record_of<model::ScanResult>(self), options);
    // The decode is strict, unlike the "replace" used for record texts. A failure other than
    // MemoryError therefore means the writer produced bad UTF-8, and it is reported as an internal
    // failure instead.
    PyObject* text = PyUnicode_DecodeUTF8(json.data(), static_cast<Py_ssize_t>(json.size()), nullptr);
    if (!text && !PyErr_ExceptionMatches(PyExc_MemoryError)) {
      // The writer emits well-formed UTF-8 only.
      PyErr_Clear();
      raise_internal(state, "model serialization is infallible");
    }
    return text;
  });
}

PyMethodDef scan_result_methods[] = {
    {"to_json", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(to_json)), METH_VARARGS | METH_KEYWORDS,
     "to_json($self, /, *, evidence=True)\n--\n\nCanonical JSON: UTF-8, struct-declaration key order, compact. "
     "With evidence=False every evidence list is written empty."},
    {nullptr, nullptr, 0, nullptr}};

template <class R>
PyTypeObject* make_type(PyObject* module) {
  // A heap type keeps pointing at its spec's name, so the name must live on.
  static const std::string name = "tessan._tessan." + std::string(R::kName);
  // The field count sets the index sequence, so getset_table gets one entry for each field.
  constexpr size_t field_count = std::tuple_size_v<decltype(R::fields())>;
  std::vector<PyType_Slot> slots = {
      {Py_tp_dealloc, reinterpret_cast<void*>(dealloc<R>)},
      {Py_tp_getset, getset_table<R>(std::make_index_sequence<field_count>())},
  };
  if constexpr (std::is_same_v<R, model::ScanResult>) {
    slots.push_back({Py_tp_repr, reinterpret_cast<void*>(scan_result_repr)});
    slots.push_back({Py_tp_methods, scan_result_methods});
  } else if constexpr (std::is_same_v<R, model::Diagnostic>) {
    slots.push_back({Py_tp_repr, reinterpret_cast<void*>(diagnostic_repr)});
  }
  slots.push_back({0, nullptr});
  // DISALLOW_INSTANTIATION stops Python code from calling the class; objects exist only through
  // wrap, which always sets the record pointer.
  PyType_Spec spec = {name.c_str(), static_cast<int>(sizeof(RecordObject<R>)), 0,
                      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
                      slots.data()};
  return reinterpret_cast<PyTypeObject*>(PyType_FromModuleAndSpec(module, &spec, nullptr));
}

template <class R>
int add_type(PyObject* module, ModuleState* state, PyObject* all) {
  PyTypeObject* type = make_type<R>(module);
  if (!type) return -1;
  // The state keeps this new reference whether or not the export steps below fail.
  state->record_types[kRecordIndex<R>] = type;  // the state owns this reference
  const std::string name(R::kName);
  if (PyModule_AddObjectRef(module, name.c_str(), reinterpret_cast<PyObject*>(type)) < 0) return -1;
  Ref text = Ref::steal(PyUnicode_FromString(name.c_str()));
  if (!text || PyList_Append(all, text.get()) < 0) return -1;
  return 0;
}

template <size_t... I>
int add_all(PyObject* module, ModuleState* state, PyObject* all, std::index_sequence<I...>) {
  int status = 0;
  // The fold stops at the first failure.
  ((status = status < 0 ? status : add_type<std::tuple_element_t<I, Records>>(module, state, all)), ...);
  return status;
}

}  // namespace

int add_record_types(PyObject* module, ModuleState* state, PyObject* all) {
  // std::bad_alloc from the string and vector allocations during type creation becomes MemoryError
  // with -1; no other C++ exception is caught here.
  try {
    return add_all(module, state, all, std::make_index_sequence<kRecordCount>());
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return -1;
  }
}

}  // namespace tessan::binding
