// The four classes of the module: PyCommitCompileContext, DataScienceCommitCompileOutput,
// DataScienceDataRoomCompileOutput and DataLabNode. Each wraps one C++ value; instances are made
// only by the module and never change.
#pragma once

#include "python/python.hpp"

namespace vob::python {

// The class object that wraps `Value`, created on first need and kept for the process.
// Returns nullptr with the Python exception set when it cannot be created.
template <class Value>
PyTypeObject* class_object();

// A new instance holding `value`, or nullptr with the Python exception set.
template <class Value>
PyObject* wrap(Value value);

// The value an instance holds, or nullptr when `object` is not an instance of the class.
template <class Value>
const Value* unwrap(PyObject* object);

// Drops the process's references to the class objects; the next need creates them again. Called
// when the interpreter that created them shuts down.
void release_classes();

// Creates the four class objects in registration order and hands each with its name to `add`,
// which returns -1 on failure. Returns 0 or -1 with the Python exception set.
int register_classes(int (*add)(PyObject* module, const char* name, PyObject* object), PyObject* module);

}  // namespace vob::python
