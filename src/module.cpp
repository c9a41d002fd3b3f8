// The `_tessan` extension module: multi-phase initialisation (PEP 489) with
// one exec step that registers the two functions, the Inventory class and the
// result classes in order, each also appended to `__all__`.
#include "binding/functions.h"
#include "binding/inventory_type.h"
#include "binding/module_state.h"
#include "binding/record_class.h"

namespace tessan::binding {

namespace {

// Creates the function bound to the module, with the module's name as its __module__, and adds it
// as an attribute; a null all keeps it out of __all__. PyModule_AddObjectRef takes its own
// reference, so the Ref releases only ours.
int add_function(PyObject* module, PyMethodDef* def, PyObject* all) {
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return -1;
  Ref function = Ref::steal(PyCFunction_NewEx(def, module, module_name.get()));
  if (!function || PyModule_AddObjectRef(module, def->ml_name, function.get()) < 0) return -1;
  if (!all) return 0;
  Ref name = Ref::steal(PyUnicode_FromString(def->ml_name));
  return name && PyList_Append(all, name.get()) == 0 ? 0 : -1;
}

// Any failure returns -1 with the exception set; references already stored in the state are
// released later by clear or free_module.
int exec_module(PyObject* module) {
  ModuleState* state = state_of_module(module);
  Ref abc = Ref::steal(PyImport_ImportModule("collections.abc"));
  if (!abc) return -1;
  // The state owns this strong reference until clear_state drops it.
  state->sequence_abc = PyObject_GetAttrString(abc.get(), "Sequence");
  if (!state->sequence_abc) return -1;

  Ref all = Ref::steal(PyList_New(0));
  // __all__ is attached first so that each later registration appends to the same list.
  if (!all || PyModule_AddObjectRef(module, "__all__", all.get()) < 0) return -1;
  if (add_function(module, &scan_def, all.get()) < 0 || add_function(module, &analyze_def, all.get()) < 0 ||
      add_inventory_type(module, state, all.get()) < 0 || add_record_types(module, state, all.get()) < 0) {
    return -1;
  }

  // Outside `__all__`: the internal-failure type and the private test hooks.
  state->internal_error = PyErr_NewExceptionWithDoc(
      "tessan._tessan.InternalError",
      "An internal invariant of the analysis failed; the call returned no result.", PyExc_BaseException, nullptr);
  // Deriving from BaseException keeps the error out of an ordinary `except Exception`; the state
  // and the module each hold a reference to it.
  if (!state->internal_error || PyModule_AddObjectRef(module, "InternalError", state->internal_error) < 0) return -1;
  if (add_function(module, &sample_result_def, nullptr) < 0 || add_function(module, &fail_analysis_def, nullptr) < 0) {
    return -1;
  }
  return 0;
}

// A module whose state is missing has nothing to visit.
int traverse(PyObject* module, visitproc visit, void* arg) {
  ModuleState* state = state_of_module(module);
  return state ? traverse_state(state, visit, arg) : 0;
}

int clear(PyObject* module) {
  ModuleState* state = state_of_module(module);
  if (state) clear_state(state);
  return 0;
}

// Reuses clear; since Py_CLEAR nulls each pointer, running both clear and free_module drops every
// reference once.
void free_module(void* module) { clear(static_cast<PyObject*>(module)); }

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
// The stable ABI of 3.11 has no such slot, whatever the headers' version.
#if PY_VERSION_HEX >= 0x030C0000 && (!defined(Py_LIMITED_API) || Py_LIMITED_API >= 0x030C0000)
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
#endif
    {0, nullptr}};

}  // namespace

// Reports each strong reference the state holds so the cycle collector can trace through the
// module's types and objects.
int traverse_state(ModuleState* state, visitproc visit, void* arg) {
  for (PyTypeObject* type : state->record_types) Py_VISIT(type);
  Py_VISIT(state->internal_error);
  Py_VISIT(state->inventory_type);
  Py_VISIT(state->sequence_abc);
  return 0;
}

void clear_state(ModuleState* state) {
  for (PyTypeObject*& type : state->record_types) Py_CLEAR(type);
  Py_CLEAR(state->internal_error);
  Py_CLEAR(state->inventory_type);
  Py_CLEAR(state->sequence_abc);
}

// m_size gives each module object its own ModuleState, and the method table is null because
// exec_module adds the functions itself.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT,
                          "_tessan",
                          "",
                          sizeof(ModuleState),
                          nullptr,
                          slots,
                          traverse,
                          clear,
                          free_module};

}  // namespace tessan::binding

PyMODINIT_FUNC PyInit__tessan(void) { return PyModuleDef_Init(&tessan::binding::module_def); }
