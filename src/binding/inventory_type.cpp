/*
 * Defines the `Inventory` heap type. Construction converts the files argument, indexes it with the
 * lock released and stores a heap-allocated HeldInventory: the shared immutable index paired with
 * a new ParseMemo. Deallocation deletes that HeldInventory. `analyze` recognizes the object
 * through held_inventory_of by comparing its exact type with the class that add_inventory_type
 * stored in the module state. index_unlocked is also used by analyze's path for plain lists.
 */
#include "binding/inventory_type.h"

#include <string>
#include <variant>

#include "binding/arguments.h"
#include "binding/boundary.h"

namespace tessan::binding {

namespace {

struct InventoryObject {
  PyObject_HEAD
  // Behind a pointer: the object's memory comes from Python's allocator,
  // which runs no C++ constructor.
  HeldInventory* held;
};

// Precondition: self is an object created by inventory_new, so held and its index are set.
const fileset::IndexedInventory& indexed_of(PyObject* self) {
  return *reinterpret_cast<InventoryObject*>(self)->held->indexed;
}

PyObject* inventory_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  ModuleState* state = state_of_type(type);
  return guard(state, [&]() -> PyObject* {
    static const char* keywords[] = {"files", nullptr};
    PyObject* files_arg = nullptr;
    // "O:Inventory" takes exactly one object, given by position or as files=; the text after the
    // colon names the function in the error messages.
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:Inventory", const_cast<char**>(keywords), &files_arg)) {
      return nullptr;
    }
    fileset::Inventory entries;
    if (!convert_files(files_arg, entries)) return nullptr;
    auto indexed = index_unlocked(state, entries);
    if (!indexed) return nullptr;
    // PyType_GenericAlloc zero-fills the object, so held is null until it is set. If the new below
    // throws, the Ref releases the object and dealloc deletes a null pointer.
    Ref object = Ref::steal(PyType_GenericAlloc(type, 0));
    if (!object) return nullptr;
    reinterpret_cast<InventoryObject*>(object.get())->held =
        new HeldInventory{std::move(indexed), std::make_shared<fileset::ParseMemo>()};
    return object.release();
  });
}

void inventory_dealloc(PyObject* self) {
  // The type is read before the object is freed. Instances of a heap type hold a reference to
  // their class, which is dropped last.
  PyTypeObject* type = Py_TYPE(self);
  delete reinterpret_cast<InventoryObject*>(self)->held;
  reinterpret_cast<freefunc>(PyType_GetSlot(type, Py_tp_free))(self);
  Py_DECREF(type);
}

// len() counts every entry, while repr reports files and links separately.
Py_ssize_t inventory_length(PyObject* self) { return static_cast<Py_ssize_t>(indexed_of(self).entry_count()); }

PyObject* inventory_repr(PyObject* self) {
  const fileset::IndexedInventory& indexed = indexed_of(self);
  return PyUnicode_FromFormat("<tessan.Inventory of %zu files and %zu links>", indexed.files().size(),
                              indexed.links().size());
}

PyType_Slot inventory_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(inventory_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(inventory_dealloc)},
    {Py_mp_length, reinterpret_cast<void*>(inventory_length)},
    {Py_tp_repr, reinterpret_cast<void*>(inventory_repr)},
    {Py_tp_doc, const_cast<char*>(
                    "Inventory(files)\n--\n\n"
                    "A repository inventory (the `files` argument of analyze) checked and\n"
                    "indexed once. Pass it to analyze in place of the list: every call of a\n"
                    "request loop then skips that work, and parses again only the manifests\n"
                    "and ignore files whose bytes it has not been given before. Safe to share\n"
                    "between threads; results are the same as with the list.")},
    {0, nullptr}};

}  // namespace

int add_inventory_type(PyObject* module, ModuleState* state, PyObject* all) {
  // There is no Py_TPFLAGS_BASETYPE, so the class cannot be subclassed; held_inventory_of depends
  // on this. Creating the class from the module ties it to the state that state_of_type finds in
  // inventory_new.
  PyType_Spec spec = {"tessan._tessan.Inventory", static_cast<int>(sizeof(InventoryObject)), 0,
                      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE, inventory_slots};
  PyObject* type = PyType_FromModuleAndSpec(module, &spec, nullptr);
  if (!type) return -1;
  state->inventory_type = reinterpret_cast<PyTypeObject*>(type);  // the state owns this reference
  // PyModule_AddObjectRef adds its own reference, so the reference stored in the state stays the
  // state's.
  if (PyModule_AddObjectRef(module, "Inventory", type) < 0) return -1;
  Ref name = Ref::steal(PyUnicode_FromString("Inventory"));
  return name && PyList_Append(all, name.get()) == 0 ? 0 : -1;
}

std::optional<HeldInventory> held_inventory_of(ModuleState* state, PyObject* object) {
  // An exact type match is used: an Inventory made by another instance of this module has a
  // different class and is not recognized.
  if (Py_TYPE(object) != state->inventory_type) return std::nullopt;
  // Copying the struct copies the two shared pointers, so the index and memo stay alive for the
  // caller even if the object goes away.
  return *reinterpret_cast<InventoryObject*>(object)->held;
}

std::shared_ptr<const fileset::IndexedInventory> index_unlocked(ModuleState* state, const fileset::Inventory& entries) {
  using Indexed = std::variant<std::shared_ptr<const fileset::IndexedInventory>, std::string>;
  auto indexed = run_unlocked<Indexed>(state, [&] { return fileset::IndexedInventory::index(entries); });
  // A null result means run_unlocked has already set the exception.
  if (!indexed) return nullptr;
  if (auto* refusal = std::get_if<std::string>(indexed.get())) {
    raise_refusal(*refusal);
    return nullptr;
  }
  return std::get<std::shared_ptr<const fileset::IndexedInventory>>(*indexed);
}

}  // namespace tessan::binding
