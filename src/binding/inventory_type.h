// `tessan.Inventory`: a caller's inventory converted, checked and put in
// path order once, for the many `analyze` calls of one request loop. Its
// index is immutable, so threads share it without a lock. It also keeps
// what the calls made of the manifests and ignore files they were given
// (`fileset::ParseMemo`), found again only by path and identical bytes:
// every result stays a function of the arguments.
#pragma once

#include <memory>
#include <optional>

#include "binding/module_state.h"
#include "fileset/indexed_inventory.h"
#include "fileset/parse_memo.h"

namespace tessan::binding {

/// Creates the class, adds it to `module` and appends its name to `all`.
/// Returns -1 with an exception set on failure.
int add_inventory_type(PyObject* module, ModuleState* state, PyObject* all);

/// What an Inventory of this module holds: the index and the parses kept
/// for the calls that pass it.
struct HeldInventory {
  std::shared_ptr<const fileset::IndexedInventory> indexed;
  std::shared_ptr<fileset::ParseMemo> memo;
};

/// What `object` holds when it is an Inventory of this module; nothing for
/// any other object.
std::optional<HeldInventory> held_inventory_of(ModuleState* state, PyObject* object);

/// Indexes `entries` without the interpreter lock; raises ValueError with
/// the refusal of a malformed inventory. Null with an exception set on
/// failure.
std::shared_ptr<const fileset::IndexedInventory> index_unlocked(ModuleState* state, const fileset::Inventory& entries);

}  // namespace tessan::binding
