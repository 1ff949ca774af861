// Argument kinds and argument binding of the module functions.
//
// Every argument of every function is of one kind; the kind accepts some Python objects and
// hands the function body a C++ value. `convert` returns no value with the Python exception set
// when the object is refused; the binding then puts "argument 'NAME': " before the text of a
// TypeError, while other exceptions (OverflowError for a byte outside 0 to 255, the
// interpreter's UnicodeEncodeError for a str without UTF-8 form) are raised as they are.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "python/python.hpp"
#include "vob/data_lab/nodes.hpp"

namespace vob::python {

// Raises the TypeError for an object that is not of the `expected` type: "'int' object cannot be
// converted to 'DataLabNode'". Returns no value.
std::nullopt_t refuse(PyObject* object, const char* expected);

namespace arg {

// `str` or a subclass, as its UTF-8 form.
struct Text {
    using Value = std::string;
    static std::optional<Value> convert(PyObject* object);
};

// `str` or a subclass, as a view of its UTF-8 form, for a function whose core reads the text
// without keeping it: the view is valid while the call runs (the interpreter keeps the UTF-8
// form with the string, which the caller holds), so the text is not copied.
struct TextView {
    using Value = std::string_view;
    static std::optional<Value> convert(PyObject* object);
};

// `bytes` or a subclass; bytearray and other buffers are refused.
struct ByteString {
    using Value = std::string;
    static std::optional<Value> convert(PyObject* object);
};

// Any sequence but a str (bytes, bytearray, a list or tuple of integers), each item 0 to 255.
struct ByteSequence {
    using Value = std::string;
    static std::optional<Value> convert(PyObject* object);
};

// Any sequence but a str, each item a byte sequence.
struct ByteSequences {
    using Value = std::vector<std::string>;
    static std::optional<Value> convert(PyObject* object);
};

// Any sequence but a str, each item a str.
struct Texts {
    using Value = std::vector<std::string>;
    static std::optional<Value> convert(PyObject* object);
};

// A DataLabNode instance (an int is refused).
struct Node {
    using Value = data_lab::DataLabNode;
    static std::optional<Value> convert(PyObject* object);
};

// A PyCommitCompileContext instance: arg::Context in python/context.hpp, apart from these kinds
// so that only the code that calls the data-science core includes its versions.

}  // namespace arg

// Binds a fast call's positional arguments and keyword arguments to the parameter names, all
// positional-or-keyword and required. Fills `bound` (one borrowed object per name) and returns
// true, or raises TypeError naming the function and returns false.
bool bind_arguments(const char* function, std::span<const char* const> names, PyObject* const* args,
                    Py_ssize_t nargs, PyObject* kwnames, PyObject** bound);

// After a conversion of the argument `name` failed: a pending TypeError is replaced by one whose
// text is "argument 'NAME': " followed by the original text.
void name_argument_in_error(const char* name);

}  // namespace vob::python
