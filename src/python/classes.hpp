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

// Forgets the class objects; the next need creates them again. Called with `drop_references` by
// the interpreter that created them as it shuts down, and without by the next interpreter that
// takes the module (a class its predecessor made after that belongs to the ended interpreter).
void release_classes(bool drop_references);

// Creates the four class objects in registration order and hands each with its name to `add`,
// which returns -1 on failure. Returns 0 or -1 with the Python exception set.
int register_classes(int (*add)(PyObject* module, const char* name, PyObject* object), PyObject* module);

}  // namespace vob::python
