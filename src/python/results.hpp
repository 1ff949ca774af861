// Result kinds of the module functions and getters: each makes a new Python object from a C++
// value, or returns nullptr with the Python exception set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "python/classes.hpp"
#include "vob/base/sized_bytes.hpp"
#include "python/python.hpp"

namespace vob::python::ret {

struct Bytes {
    static PyObject* make(std::string_view bytes) {
        return PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    }
    // Written straight into the new object.
    static PyObject* make(const base::SizedBytes& bytes) {
        PyObject* object = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(bytes.size));
        if (object) bytes.write(PyBytes_AS_STRING(object));
        return object;
    }
};

struct Text {
    static PyObject* make(std::string_view text) {
        return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
    }
};

struct Bool {
    static PyObject* make(bool value) { return PyBool_FromLong(value); }
};

// A new list whose items are made by `Item`, in the order given.
template <class Item>
struct ListOf {
    template <class Values>
    static PyObject* make(const Values& values) {
        PyObject* list = PyList_New(static_cast<Py_ssize_t>(std::size(values)));
        if (!list) return nullptr;
        Py_ssize_t i = 0;
        for (const auto& value : values) {
            PyObject* item = Item::make(value);
            if (!item) {
                Py_DECREF(list);
                return nullptr;
            }
            PyList_SET_ITEM(list, i++, item);
        }
        return list;
    }
};

using Texts = ListOf<Text>;
using ByteStrings = ListOf<Bytes>;

// A new instance of the class that wraps `Value`, holding the value (a copy when given one).
template <class Value>
struct Instance {
    static PyObject* make(Value value) { return wrap<Value>(std::move(value)); }
};

}  // namespace vob::python::ret
