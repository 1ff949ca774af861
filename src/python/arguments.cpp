/*
 * Converts Python arguments into C++ values for the module functions and binds a fast call's
 * arguments to parameter names. Each arg kind's convert either returns a value or returns nothing
 * with a Python exception set. The list kinds run read_sequence, which hands every item to
 * append_byte, append_text or a nested kind's convert and stops at the first refusal.
 * bind_arguments fills one borrowed slot per name from positional and then keyword arguments, and
 * name_argument_in_error is for the caller after converting a bound object fails: it puts the
 * parameter's name before the pending TypeError.
 */
#include "python/arguments.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "python/classes.hpp"

namespace vob::python {
namespace {

// The type's name without its module, as Python shows it ("int", "DataLabNode").
const char* type_name(PyObject* object) {
    // The tp_name of a class defined in C may carry its module ("builtins.DataLabNode"); the part
    // after the last dot is kept, and a name without a dot is returned whole.
    const char* name = Py_TYPE(object)->tp_name;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : name;
}

// Reads a sequence into `out` item by item with `convert_item`. A str is refused (a text is not
// a sequence of items here), and so is every object without the sequence protocol (sets, dicts,
// iterators). The sequence is iterated once; its length only sizes the result.
template <class Container, class ConvertItem>
bool read_sequence(PyObject* object, const char* what, Container& out, ConvertItem convert_item) {
    if (PyUnicode_Check(object)) {
        PyErr_Format(PyExc_TypeError, "a 'str' is not accepted as %s", what);
        return false;
    }
    // A memory view of more than one dimension claims the protocol but cannot give its items
    // (iterating it raises NotImplementedError): it is no sequence of items here.
    if (!PySequence_Check(object) || (PyMemoryView_Check(object) && PyMemoryView_GET_BUFFER(object)->ndim > 1)) {
        refuse(object, "Sequence");
        return false;
    }
    // A list or tuple holds its items: the result is allocated once at its size. Another sequence
    // may claim any length; beyond a modest size the result grows as items come.
    const Py_ssize_t size = PySequence_Size(object);
    // A failing size is not an error here: the exception is cleared, nothing is reserved, and the
    // sequence is still iterated.
    if (size < 0) {
        PyErr_Clear();
    } else if (PyList_CheckExact(object) || PyTuple_CheckExact(object)) {
        out.reserve(static_cast<std::size_t>(size));
    } else {
        // The reservation is capped at 1 << 16 (65536) items, so a sequence claiming a huge length
        // cannot force a huge allocation before any item is read.
        out.reserve(static_cast<std::size_t>(std::min<Py_ssize_t>(size, 1 << 16)));
    }
    PyObject* iterator = PyObject_GetIter(object);
    if (!iterator) return false;
    // Each item is a new reference, released right after its conversion; on a refusal the iterator
    // is released too, so nothing is leaked on the early return.
    while (PyObject* item = PyIter_Next(iterator)) {
        const bool converted = convert_item(item);
        Py_DECREF(item);
        if (!converted) {
            Py_DECREF(iterator);
            return false;
        }
    }
    Py_DECREF(iterator);
    // PyIter_Next returns null both at the end and on an error, so only a pending exception tells
    // a failed iteration from a finished one.
    return !PyErr_Occurred();
}

// Appends one item as a byte. An int is read directly and any other object goes through __index__,
// so a float raises the interpreter's TypeError. Example: 256 passes PyLong_AsLong and fails the
// range check with "byte value 256 is outside 0 to 255", while 2**70 fails earlier with
// PyLong_AsLong's own OverflowError.
bool append_byte(PyObject* item, std::string& out) {
    long value = -1;
    if (PyLong_Check(item)) {
        value = PyLong_AsLong(item);
    } else {
        PyObject* index = PyNumber_Index(item);
        if (!index) return false;
        value = PyLong_AsLong(index);
        Py_DECREF(index);
    }
    // -1 is also a valid long, so only a pending exception marks a failed read; a plain -1 falls
    // through to the range check below.
    if (value == -1 && PyErr_Occurred()) return false;
    if (value < 0 || value > 255) {
        PyErr_Format(PyExc_OverflowError, "byte value %ld is outside 0 to 255", value);
        return false;
    }
    out += static_cast<char>(value);
    return true;
}

// Items follow the same rules as a Text argument, so a non-str item raises the "cannot be
// converted to 'str'" TypeError.
bool append_text(PyObject* item, std::vector<std::string>& out) {
    auto text = arg::Text::convert(item);
    if (!text) return false;
    out.push_back(std::move(*text));
    return true;
}

}  // namespace

// Returns nullopt in every case, so a convert can raise and return in one statement whatever its
// optional's value type is.
std::nullopt_t refuse(PyObject* object, const char* expected) {
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to '%s'", type_name(object), expected);
    return std::nullopt;
}

namespace arg {

std::optional<std::string_view> TextView::convert(PyObject* object) {
    if (!PyUnicode_Check(object)) return refuse(object, "str");
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(object, &size);
    if (!utf8) return std::nullopt;
    return std::string_view(utf8, static_cast<std::size_t>(size));
}

std::optional<std::string> Text::convert(PyObject* object) {
    auto text = TextView::convert(object);
    if (!text) return std::nullopt;
    // Copies the view so the result outlives the str object.
    return std::string(*text);
}

std::optional<std::string> ByteString::convert(PyObject* object) {
    if (!PyBytes_Check(object)) return refuse(object, "bytes");
    return std::string(PyBytes_AS_STRING(object), static_cast<std::size_t>(PyBytes_GET_SIZE(object)));
}

std::optional<std::string> ByteSequence::convert(PyObject* object) {
    // Exact bytes and bytearray hold nothing but bytes: copy them at once.
    if (PyBytes_CheckExact(object)) return ByteString::convert(object);
    if (PyByteArray_CheckExact(object)) {
        return std::string(PyByteArray_AS_STRING(object), static_cast<std::size_t>(PyByteArray_GET_SIZE(object)));
    }
    std::string out;
    // Every other sequence, including subclasses of bytes and bytearray, is read item by item
    // through append_byte.
    if (!read_sequence(object, "a byte sequence", out, [&](PyObject* item) { return append_byte(item, out); })) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::vector<std::string>> ByteSequences::convert(PyObject* object) {
    std::vector<std::string> out;
    // Each item is itself converted as a ByteSequence, so an item may be bytes, a bytearray or a
    // list of integers, but a str item is refused.
    const bool read = read_sequence(object, "a list of byte sequences", out, [&](PyObject* item) {
        auto bytes = ByteSequence::convert(item);
        if (!bytes) return false;
        out.push_back(std::move(*bytes));
        return true;
    });
    if (!read) return std::nullopt;
    return out;
}

std::optional<std::vector<std::string>> Texts::convert(PyObject* object) {
    std::vector<std::string> out;
    if (!read_sequence(object, "a list of texts", out, [&](PyObject* item) { return append_text(item, out); })) {
        return std::nullopt;
    }
    return out;
}

std::optional<data_lab::DataLabNode> Node::convert(PyObject* object) {
    // Only an instance of exactly the DataLabNode class unwraps; the node value is copied out of
    // it.
    const auto* node = unwrap<data_lab::DataLabNode>(object);
    if (!node) return refuse(object, "DataLabNode");
    return *node;
}

}  // namespace arg

namespace {

// Lists every unbound name in order. Example: with names a, b and c and only a bound, the text
// grows as "'b", then "'b', 'c", then takes its closing quote, and the error reads "f() missing 2
// required arguments: 'b', 'c'".
void raise_missing(const char* function, std::span<const char* const> names, PyObject** bound) {
    std::string missing;
    std::size_t count = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (bound[i]) continue;
        ++count;
        missing += missing.empty() ? "'" : "', '";
        missing += names[i];
    }
    missing += "'";
    PyErr_Format(PyExc_TypeError, "%s() missing %zu required argument%s: %s", function, count,
                 count == 1 ? "" : "s", missing.c_str());
}

}  // namespace

bool bind_arguments(const char* function, std::span<const char* const> names, PyObject* const* args,
                    Py_ssize_t nargs, PyObject* kwnames, PyObject** bound) {
    const auto count = static_cast<Py_ssize_t>(names.size());
    // Too many positional arguments are refused before anything is bound: three given to a
    // two-name function gives "f() takes 2 positional arguments but 3 were given".
    if (nargs > count) {
        PyErr_Format(PyExc_TypeError, "%s() takes %zd positional argument%s but %zd %s given", function, count,
                     count == 1 ? "" : "s", nargs, nargs == 1 ? "was" : "were");
        return false;
    }
    // Positional arguments fill the first slots and every other slot starts null, so the later
    // steps can tell bound from unbound.
    for (Py_ssize_t i = 0; i < count; ++i) bound[i] = i < nargs ? args[i] : nullptr;

    const Py_ssize_t keywords = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < keywords; ++k) {
        // Each keyword is matched by a linear search over names, comparing its UTF-8 text.
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, k);
        Py_ssize_t size = 0;
        const char* utf8 = PyUnicode_AsUTF8AndSize(keyword, &size);
        if (!utf8) return false;
        const std::string_view name(utf8, static_cast<std::size_t>(size));
        Py_ssize_t slot = 0;
        while (slot < count && name != names[static_cast<std::size_t>(slot)]) ++slot;
        if (slot == count) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function, keyword);
            return false;
        }
        // A slot already filled by a positional argument or an earlier keyword is a duplicate:
        // with names a and b, calling f(1, a=2) fails here.
        if (bound[slot]) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%U'", function, keyword);
            return false;
        }
        // In the vectorcall convention the keyword values follow the positional ones in args, in
        // the order of kwnames.
        bound[slot] = args[nargs + k];
    }

    // Missing names are checked only after every keyword is placed, so one error lists all of
    // them.
    for (Py_ssize_t i = 0; i < count; ++i) {
        if (!bound[i]) {
            raise_missing(function, names, bound);
            return false;
        }
    }
    return true;
}

void name_argument_in_error(const char* name) {
    // Other exception types, such as OverflowError or UnicodeEncodeError, are left as they are.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) return;
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    // Fetching takes ownership of the three objects and clears the error indicator. Normalizing
    // turns a raw value into an exception instance whose str() gives the message.
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* text = value ? PyObject_Str(value) : nullptr;
    if (text) {
        PyErr_Format(PyExc_TypeError, "argument '%s': %U", name, text);
    } else {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "argument '%s': cannot be converted", name);
    }
    // The new TypeError is already set, so releasing the fetched objects only drops references.
    Py_XDECREF(text);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

}  // namespace vob::python
