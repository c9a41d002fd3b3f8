// The boundary between C++ and Python: no C++ exception crosses it.
// std::bad_alloc becomes MemoryError; anything else is an internal invariant
// failure, raised as the module's BaseException subclass with its text.
#pragma once

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "binding/module_state.h"

namespace tessan::binding {

inline void raise_internal(ModuleState* state, const char* what) { PyErr_SetString(state->internal_error, what); }

/// Runs `body` (which holds the interpreter lock and returns a new
/// reference or null with an exception set) and turns a C++ exception into a
/// Python one.
template <class F>
PyObject* guard(ModuleState* state, F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    raise_internal(state, e.what());
  } catch (...) {
    raise_internal(state, "unknown C++ exception");
  }
  return nullptr;
}

/// Runs `body` without the interpreter lock; it must touch no Python object.
/// Returns its value, or null with MemoryError or the internal-failure
/// exception set once the lock is held again.
template <class T, class F>
std::unique_ptr<T> run_unlocked(ModuleState* state, F&& body) {
  enum class Failure { none, memory, internal } failure = Failure::none;
  std::unique_ptr<T> value;
  std::string what;
  Py_BEGIN_ALLOW_THREADS
  try {
    value = std::make_unique<T>(body());
  } catch (const std::bad_alloc&) {
    failure = Failure::memory;
  } catch (const std::exception& e) {
    failure = Failure::internal;
    try {
      what = e.what();
    } catch (...) {
      failure = Failure::memory;
    }
  } catch (...) {
    failure = Failure::internal;
  }
  Py_END_ALLOW_THREADS
  if (failure == Failure::memory) {
    PyErr_NoMemory();
  } else if (failure == Failure::internal) {
    raise_internal(state, what.empty() ? "unknown C++ exception" : what.c_str());
  }
  return value;
}

}  // namespace tessan::binding
