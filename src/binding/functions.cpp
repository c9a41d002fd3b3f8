/*
 * Implements the module functions `scan` and `analyze`. Each one binds its vectorcall arguments
 * against a Signature, substitutes the documented default for every omitted slot and converts the
 * values in a fixed order, tagging most failures with the parameter's name. It then runs the
 * analysis with the interpreter lock released through run_unlocked and wraps the ScanResult as a
 * Python object. `analyze` first obtains an indexed inventory, either reused from an Inventory
 * object or built from a list, and builds a virtual FileSet whose refusal becomes ValueError.
 * Every body runs inside guard, so a C++ exception reaches Python only as an exception object.
 */
#include "binding/functions.h"

#include <map>
#include <variant>

#include "binding/arguments.h"
#include "binding/boundary.h"
#include "binding/inventory_type.h"
#include "binding/record_class.h"
#include "scan/driver.h"

namespace tessan::binding {

namespace {

// Wraps the result of the analysis, or passes on its failure.
PyObject* wrap_result(ModuleState* state, std::unique_ptr<model::ScanResult> result) {
  // A null pointer means run_unlocked has already set MemoryError or the internal-failure
  // exception, so nothing more is raised here.
  if (!result) return nullptr;
  return guard(state, [&] { return wrap(state, std::move(result)); });
}

// Converts one named parameter; a failure gets the parameter's note.
template <class Convert>
bool named(const char* parameter, Convert&& convert) {
  // The note is attached only after convert has returned false, so it joins the exception that
  // convert itself set.
  if (convert()) return true;
  add_parameter_note(parameter);
  return false;
}

// The position of a name here is the slot that bind fills in the local array, so the two must stay
// in the same order.
const char* const kScanNames[] = {"root",      "ecosystems",         "application_dir", "entrypoint", "max_files",
                                  "follow_symlinks", "extra_ignore_files", "max_depth"};
// Of the 8 names only the first may be passed positionally and only the first is required, so
// scan(root) is the smallest call and every other parameter is keyword-only.
const Signature kScanSignature = {"scan", kScanNames, 8, 1, 1};

PyObject* scan(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  ModuleState* state = state_of_module(module);
  return guard(state, [&]() -> PyObject* {
    // bind leaves a slot null when its argument was not given; the lines below replace each null
    // with the default that the docstring shows.
    PyObject* a[8];
    if (!bind(kScanSignature, args, nargs, kwnames, a)) return nullptr;
    PyObject* const root_arg = a[0];
    PyObject* const ecosystems = a[1] ? a[1] : Py_None;
    PyObject* const application_dir = a[2] ? a[2] : Py_None;
    PyObject* const entrypoint = a[3] ? a[3] : Py_None;
    PyObject* const max_files = a[4] ? a[4] : Py_None;
    PyObject* const follow_symlinks = a[5] ? a[5] : Py_False;
    PyObject* const extra_ignore_files = a[6] ? a[6] : Py_None;
    PyObject* const max_depth = a[7] ? a[7] : Py_None;

    std::string root;
    scan::ScanOptions options;
    // The || chain stops at the first failure, so only one error is reported.
    // check_plain_file_names, max_depth and ecosystems are not wrapped in named, so their messages
    // carry no parameter note. ecosystems is converted last, although it is the second parameter.
    if (!named("root", [&] { return convert_path(root_arg, root); }) ||
        !named("application_dir", [&] { return convert_optional_text(application_dir, options.application_dir); }) ||
        !named("entrypoint", [&] { return convert_optional_text(entrypoint, options.entrypoint); }) ||
        !named("max_files", [&] { return convert_optional_count(max_files, options.max_files); }) ||
        !named("follow_symlinks", [&] { return convert_strict_bool(follow_symlinks, options.follow_symlinks); }) ||
        !named("extra_ignore_files",
               [&] { return convert_optional_text_sequence(state, extra_ignore_files, options.extra_ignore_files); }) ||
        !check_plain_file_names(options.extra_ignore_files) || !convert_max_depth(max_depth, options.max_depth) ||
        !convert_ecosystems(ecosystems, options.python, options.node)) {
      return nullptr;
    }
    // This check comes after the ecosystems conversion because it reads options.python; for
    // example, entrypoint="app.py" with ecosystems=["node"] leaves python false and raises here.
    if (options.entrypoint && !options.python) {
      PyErr_SetString(PyExc_ValueError, "entrypoint requires the 'python' ecosystem");
      return nullptr;
    }
    // root and options are plain C++ values, so the unlocked body touches no Python object, as
    // run_unlocked requires.
    auto result = run_unlocked<model::ScanResult>(state, [&] { return scan::scan(root, options); });
    return wrap_result(state, std::move(result));
  });
}

const char* const kAnalyzeNames[] = {"files", "contents",       "ecosystems",     "inventory_complete",
                                     "hints", "max_files", "max_file_bytes", "max_depth"};
// Two names, files and contents, may be positional, and only files is required.
const Signature kAnalyzeSignature = {"analyze", kAnalyzeNames, 8, 2, 1};

PyObject* analyze(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  ModuleState* state = state_of_module(module);
  return guard(state, [&]() -> PyObject* {
    PyObject* a[8];
    if (!bind(kAnalyzeSignature, args, nargs, kwnames, a)) return nullptr;
    PyObject* const files_arg = a[0];
    PyObject* const contents_arg = a[1] ? a[1] : Py_None;
    PyObject* const ecosystems = a[2] ? a[2] : Py_None;
    PyObject* const inventory_complete_arg = a[3] ? a[3] : Py_True;
    PyObject* const hints_arg = a[4] ? a[4] : Py_None;
    PyObject* const max_files_arg = a[5] ? a[5] : Py_None;
    // Slot 6 (max_file_bytes) gets no Python default; it keeps the C++ default below unless it was
    // given.
    PyObject* const max_depth_arg = a[7] ? a[7] : Py_None;

    bool inventory_complete = true;
    std::map<std::string, std::vector<std::string>> hints;
    std::optional<uint64_t> max_files;
    uint64_t max_file_bytes = fileset::kMaxDiskReadBytes;
    // max_file_bytes is converted only when it was passed; convert_count accepts only integers, so
    // an explicit None is refused.
    if (!named("inventory_complete", [&] { return convert_strict_bool(inventory_complete_arg, inventory_complete); }) ||
        !named("hints", [&] { return convert_hints(state, hints_arg, hints); }) ||
        !named("max_files", [&] { return convert_optional_count(max_files_arg, max_files); }) ||
        (a[6] && !named("max_file_bytes", [&] { return convert_count(a[6], max_file_bytes); }))) {
      return nullptr;
    }
    // convert_count's range starts at 0, so zero gets through it and has to be refused here.
    if (max_file_bytes == 0) {
      PyErr_SetString(PyExc_ValueError, "max_file_bytes must be a positive integer");
      return nullptr;
    }
    std::optional<uint64_t> max_depth;
    // An Inventory was checked and indexed when it was made; a list is
    // converted here and indexed with the lock released.
    const std::optional<HeldInventory> held = held_inventory_of(state, files_arg);
    std::shared_ptr<const fileset::IndexedInventory> indexed = held ? held->indexed : nullptr;
    fileset::Inventory files;
    fileset::ContentMap contents;
    std::vector<std::string> script_patterns;
    // When an Inventory was passed, convert_files is skipped; its entries were already checked
    // when the Inventory was made.
    if (!convert_max_depth(max_depth_arg, max_depth) || (!indexed && !convert_files(files_arg, files)) ||
        !convert_contents(contents_arg, contents) || !take_script_patterns(hints, script_patterns)) {
      return nullptr;
    }
    // index_unlocked has set the exception when it returns null.
    if (!indexed && !(indexed = index_unlocked(state, files))) return nullptr;
    using Built = std::variant<std::unique_ptr<fileset::FileSet>, std::string>;
    // contents and script_patterns are moved into the unlocked body. A parse memo exists only for
    // an Inventory, so a plain list keeps no parses between calls.
    auto built = run_unlocked<Built>(state, [&] {
      return fileset::virtual_files(*indexed, std::move(contents), std::move(script_patterns), max_files,
                                    max_file_bytes, max_depth, held ? held->memo : nullptr);
    });
    if (!built) return nullptr;
    // The string alternative is the refusal of the inventory, contents or patterns; it becomes a
    // ValueError.
    if (auto* refusal = std::get_if<std::string>(built.get())) {
      raise_refusal(*refusal);
      return nullptr;
    }
    // Both ecosystems default to on. Because ecosystems is converted only after the file set is
    // built, an inventory refusal is reported before a bad ecosystems value.
    bool python = true, node = true;
    if (!convert_ecosystems(ecosystems, python, node)) return nullptr;
    // The refusal alternative returned above, so only the FileSet alternative remains here.
    const fileset::FileSet& file_set = *std::get<std::unique_ptr<fileset::FileSet>>(*built);
    auto result = run_unlocked<model::ScanResult>(
        state, [&] { return scan::analyze(file_set, inventory_complete, python, node); });
    return wrap_result(state, std::move(result));
  });
}

}  // namespace

// The cast through void(*)() turns the fastcall function into a PyCFunction; METH_FASTCALL |
// METH_KEYWORDS makes CPython call it with the args/nargs/kwnames convention. The docstring line
// before "--" is read as the text signature.
PyMethodDef scan_def = {
    "scan", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(scan)), METH_FASTCALL | METH_KEYWORDS,
    "scan(root, *, ecosystems=None, application_dir=None, entrypoint=None, max_files=None, follow_symlinks=False, "
    "extra_ignore_files=None, max_depth=None)\n--\n\n"
    "Statically analyze a directory: find applications, technologies,\n"
    "entrypoints, build facts, and problems without executing user code."};

PyMethodDef analyze_def = {
    "analyze", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(analyze)), METH_FASTCALL | METH_KEYWORDS,
    "analyze(files, contents=None, *, ecosystems=None, inventory_complete=True, hints=None, max_files=None, "
    "max_file_bytes=2097152, max_depth=None)\n--\n\n"
    "Analyze a caller-provided repository inventory without filesystem or\n"
    "network access. Missing contents are returned as ordered file requests.\n"
    "`files` is a list of entries or an Inventory made from one."};

}  // namespace tessan::binding
