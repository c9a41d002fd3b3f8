// `tessan.Inventory`: a caller's inventory converted, checked and put in
// path order once, for the many `analyze` calls of one request loop. It is
// immutable, so threads share it without a lock, and it holds nothing of
// any call's contents: every result stays a function of the arguments.
#pragma once

#include <memory>

#include "binding/module_state.h"
#include "fileset/indexed_inventory.h"

namespace tessan::binding {

/// Creates the class, adds it to `module` and appends its name to `all`.
/// Returns -1 with an exception set on failure.
int add_inventory_type(PyObject* module, ModuleState* state, PyObject* all);

/// The index held by `object` when it is an Inventory of this module;
/// null for any other object.
std::shared_ptr<const fileset::IndexedInventory> indexed_inventory_of(ModuleState* state, PyObject* object);

/// Indexes `entries` without the interpreter lock; raises ValueError with
/// the refusal of a malformed inventory. Null with an exception set on
/// failure.
std::shared_ptr<const fileset::IndexedInventory> index_unlocked(ModuleState* state, const fileset::Inventory& entries);

}  // namespace tessan::binding
