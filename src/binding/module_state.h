// The state of one `_tessan` module object: the classes it created and the
// objects its argument checks need. Reached from a function through its
// module and from a method or getter through the defining class.
#pragma once

#include "binding/ref.h"
#include "binding/record_list.h"

namespace tessan::binding {

struct ModuleState {
  /// The result classes, indexed as in `Records`.
  PyTypeObject* record_types[kRecordCount];
  /// The BaseException subclass raised when an internal invariant fails.
  PyObject* internal_error;
  /// The Inventory class.
  PyTypeObject* inventory_type;
  /// collections.abc.Sequence, for the sequence arguments.
  PyObject* sequence_abc;
};

/// The module definition (module.cpp); identifies our module objects.
extern PyModuleDef module_def;

inline ModuleState* state_of_module(PyObject* module) {
  return static_cast<ModuleState*>(PyModule_GetState(module));
}

/// The state of the module that defined `type` (one of our classes).
inline ModuleState* state_of_type(PyTypeObject* type) {
  return static_cast<ModuleState*>(PyType_GetModuleState(type));
}

int traverse_state(ModuleState* state, visitproc visit, void* arg);
void clear_state(ModuleState* state);

}  // namespace tessan::binding
