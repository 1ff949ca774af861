// The module `_vob_py`: single-phase initialisation, refused in a second interpreter of the
// process while another one holds the module, registering the four classes and then the 37
// functions, each also listed in `__all__` in that order.
#include <atomic>
#include <cstdint>

#include "python/classes.hpp"
#include "python/function.hpp"
#include "python/functions.hpp"
#include "python/python.hpp"

namespace vob::python {
namespace {

// No per-module state and no method table: the body adds the classes and functions itself.
PyModuleDef definition = {
    PyModuleDef_HEAD_INIT, "_vob_py", "", 0, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The interpreter that holds the module (-1: none), and the module object. The module and its
// class objects are Python objects of that interpreter, kept until it shuts down; then another
// interpreter may initialise the module afresh.
std::atomic<std::int64_t> owning_interpreter{-1};
PyObject* module_object = nullptr;
PyObject* internal_error_class = nullptr;

// Run by the holding interpreter's atexit as it shuts down: drops what the process kept of its
// objects and gives the module up.
PyObject* release_module(PyObject*, PyObject*) {
    Py_CLEAR(module_object);
    Py_CLEAR(internal_error_class);
    release_classes(true);
    owning_interpreter.store(-1);
    Py_RETURN_NONE;
}

PyMethodDef release_definition = {"_vob_py_release", release_module, METH_NOARGS, nullptr};

int release_at_shutdown() {
    PyObject* atexit = PyImport_ImportModule("atexit");
    if (!atexit) return -1;
    PyObject* callback = PyCFunction_New(&release_definition, nullptr);
    PyObject* result = callback ? PyObject_CallMethod(atexit, "register", "O", callback) : nullptr;
    Py_XDECREF(callback);
    Py_DECREF(atexit);
    if (!result) return -1;
    Py_DECREF(result);
    return 0;
}

// Appends `name` to the module's __all__ (created on first use) and binds it to `object`.
int add_to_module(PyObject* module, const char* name, PyObject* object) {
    PyObject* dict = PyModule_GetDict(module);
    PyObject* all = PyDict_GetItemString(dict, "__all__");
    if (!all) {
        PyObject* created = PyList_New(0);
        if (!created) return -1;
        const int status = PyDict_SetItemString(dict, "__all__", created);
        Py_DECREF(created);
        if (status < 0) return -1;
        all = created;
    }
    PyObject* text = PyUnicode_FromString(name);
    if (!text) return -1;
    const int status = PyList_Append(all, text);
    Py_DECREF(text);
    if (status < 0) return -1;
    return PyModule_AddObjectRef(module, name, object);
}

int fill_module(PyObject* module) {
    if (register_classes(add_to_module, module) < 0) return -1;
    PyObject* module_name = PyModule_GetNameObject(module);
    if (!module_name) return -1;
    int status = 0;
    for (PyMethodDef& method : function_definitions()) {
        PyObject* function = PyCFunction_NewEx(&method, module, module_name);
        status = function ? add_to_module(module, method.ml_name, function) : -1;
        Py_XDECREF(function);
        if (status < 0) break;
    }
    Py_DECREF(module_name);
    return status;
}

}  // namespace

void raise_failure(const Failure& failure) {
    PyObject* text =
        PyUnicode_FromStringAndSize(failure.message.data(), static_cast<Py_ssize_t>(failure.message.size()));
    if (!text) return;
    PyObject* error = PyObject_CallOneArg(PyExc_OSError, text);
    Py_DECREF(text);
    if (!error) return;
    PyErr_SetObject(PyExc_OSError, error);
    Py_DECREF(error);
}

void raise_internal_error(const char* what) {
    if (!internal_error_class) {
        internal_error_class = PyErr_NewException("_vob_py.InternalError", PyExc_BaseException, nullptr);
        if (!internal_error_class) return;
    }
    PyErr_SetString(internal_error_class, what);
}

}  // namespace vob::python

PyMODINIT_FUNC PyInit__vob_py() {
    using namespace vob::python;
    const std::int64_t interpreter = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (interpreter == -1) return nullptr;
    std::int64_t owner = -1;
    if (!owning_interpreter.compare_exchange_strong(owner, interpreter) && owner != interpreter) {
        PyErr_SetString(PyExc_ImportError,
                        "_vob_py does not support sub-interpreters: it is already initialised in another "
                        "interpreter of this process");
        return nullptr;
    }
    if (owner == -1) {
        // Taken afresh: anything its last holder made after giving it up is not ours to use.
        internal_error_class = nullptr;
        release_classes(false);
    }
    if (module_object) return Py_NewRef(module_object);

    PyObject* module = PyModule_Create(&definition);
    if (!module) return nullptr;
    if (fill_module(module) < 0 || release_at_shutdown() < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    module_object = Py_NewRef(module);
    return module;
}
