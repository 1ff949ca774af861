/*
 * Defines the Python classes that carry compile results, the commit context and data-lab nodes,
 * and moves C++ values into and out of them. create_class builds each class once from its
 * Description (name, read-only properties, further slots), and the result is cached per value type
 * in created_class. class_object builds the class on first need, wrap allocates an instance and
 * constructs the value inside it, and unwrap returns the value of an exact instance.
 * register_classes adds the four classes to a module, and release_classes forgets or drops the
 * cached classes, so the next use builds them anew.
 */
#include "python/classes.hpp"

#include <array>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "python/arguments.hpp"
#include "python/context.hpp"
#include "python/fixed_string.hpp"
#include "python/results.hpp"
#include "vob/data_lab/nodes.hpp"
#include "vob/data_science/api.hpp"

namespace vob::python {
namespace {

using data_lab::DataLabNode;
using data_science::CommitCompileOutput;
using data_science::DataRoomCompileOutput;
using data_science::shared::CommitCompileContext;

// Instance layout: the Python object header followed directly by the C++ value, which wrap
// constructs and deallocate destroys.
template <class Value>
struct Object {
    PyObject_HEAD
    Value value;
};

template <class Value>
const Value& value_of(PyObject* self) {
    // The cast is valid only for an instance of the class made for Value, as reached through
    // unwrap, a getter or a slot of that class.
    return reinterpret_cast<Object<Value>*>(self)->value;
}

// A read-only property without documentation: each access makes a new object from the member.
template <class Member>
struct member_owner;
// Recovers the class that owns a pointer to a data member, so get needs nothing but the member
// pointer.
template <class V, class O>
struct member_owner<V O::*> {
    using type = O;
};

// Getter shared by the property tables: it reads the member from the instance's value and passes
// it to Result::make, whose Python object is returned.
template <auto Member, class Result>
PyObject* get(PyObject* self, void*) {
    using Owner = typename member_owner<decltype(Member)>::type;
    return Result::make(value_of<Owner>(self).*Member);
}

// What distinguishes one class from another: its name, its properties and its further slots.
template <class Value>
struct Description;

// The commit context has no properties or slots; Python code only holds it and passes it back,
// where arg::Context unwraps it.
template <>
struct Description<CommitCompileContext> {
    static constexpr FixedString name = "PyCommitCompileContext";
    static PyGetSetDef* properties() { return nullptr; }
    static std::vector<PyType_Slot> slots() { return {}; }
};

template <>
struct Description<CommitCompileOutput> {
    static constexpr FixedString name = "DataScienceCommitCompileOutput";
    static PyGetSetDef* properties() {
        // The table is static because the class keeps a pointer to it; the all-null entry ends it.
        static PyGetSetDef table[] = {
            {"commit", get<&CommitCompileOutput::commit, ret::Bytes>, nullptr, nullptr, nullptr},
            {"high_level", get<&CommitCompileOutput::high_level, ret::Bytes>, nullptr, nullptr, nullptr},
            {"commit_context", get<&CommitCompileOutput::commit_context, ret::Instance<CommitCompileContext>>,
             nullptr, nullptr, nullptr},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        return table;
    }
    static std::vector<PyType_Slot> slots() { return {}; }
};

template <>
struct Description<DataRoomCompileOutput> {
    static constexpr FixedString name = "DataScienceDataRoomCompileOutput";
    static PyGetSetDef* properties() {
        static PyGetSetDef table[] = {
            {"data_room", get<&DataRoomCompileOutput::data_room, ret::Bytes>, nullptr, nullptr, nullptr},
            {"commits", get<&DataRoomCompileOutput::commits, ret::ByteStrings>, nullptr, nullptr, nullptr},
            {"high_level", get<&DataRoomCompileOutput::high_level, ret::Bytes>, nullptr, nullptr, nullptr},
            {"commit_context", get<&DataRoomCompileOutput::commit_context, ret::Instance<CommitCompileContext>>,
             nullptr, nullptr, nullptr},
            {nullptr, nullptr, nullptr, nullptr, nullptr},
        };
        return table;
    }
    static std::vector<PyType_Slot> slots() { return {}; }
};

// DataLabNode: five instances, one per node kind, bound to class attributes of the kind's name.
constexpr std::array<std::pair<DataLabNode, const char*>, 5> node_kinds{{
    {DataLabNode::Users, "Users"},
    {DataLabNode::Segments, "Segments"},
    {DataLabNode::Demographics, "Demographics"},
    {DataLabNode::Embeddings, "Embeddings"},
    {DataLabNode::Statistics, "Statistics"},
}};

// The kind's number as the enum holds it; node_repr, node_int and node_compare all read the kind
// through this function.
long node_number(PyObject* self) { return static_cast<long>(value_of<DataLabNode>(self)); }

PyObject* node_repr(PyObject* self) {
    // The index is the number minus one, so this relies on the kinds being numbered from 1 in the
    // order of node_kinds.
    return PyUnicode_FromFormat("DataLabNode.%s", node_kinds[static_cast<std::size_t>(node_number(self) - 1)].second);
}

PyObject* node_int(PyObject* self) { return PyLong_FromLong(node_number(self)); }

// Only == and != are answered. Another node compares by kind; any other object that converts
// to a 64-bit integer (int, bool, anything with __index__, but no float) compares with the
// kind's number; everything else is left to the interpreter, which falls back to identity.
// Defining equality without a hash leaves instances unhashable.
PyObject* node_compare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    long long theirs = 0;
    if (const DataLabNode* node = unwrap<DataLabNode>(other)) {
        theirs = static_cast<long long>(*node);
    } else {
        // PyLong_AsLongLong also calls __index__ on objects that are not ints. An int wider than
        // 64 bits raises OverflowError, which is cleared here like a TypeError, so such a value
        // gets NotImplemented and compares unequal.
        theirs = PyLong_AsLongLong(other);
        if (theirs == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            Py_RETURN_NOTIMPLEMENTED;
        }
    }
    const bool equal = theirs == node_number(self);
    // != is answered as the negation of ==, so the two results never disagree.
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

template <>
struct Description<DataLabNode> {
    static constexpr FixedString name = "DataLabNode";
    static PyGetSetDef* properties() { return nullptr; }
    static std::vector<PyType_Slot> slots() {
        return {
            {Py_tp_repr, reinterpret_cast<void*>(node_repr)},
            {Py_nb_int, reinterpret_cast<void*>(node_int)},
            {Py_tp_richcompare, reinterpret_cast<void*>(node_compare)},
        };
    }
    // Binds the five instances as class attributes by writing into tp_dict directly, since the
    // immutable class refuses attribute assignment. PyType_Modified then invalidates cached
    // attribute lookups so that the new entries are seen.
    static int add_members(PyTypeObject* type) {
        for (const auto& [kind, kind_name] : node_kinds) {
            PyObject* instance = wrap<DataLabNode>(kind);
            if (!instance) return -1;
            const int status = PyDict_SetItemString(type->tp_dict, kind_name, instance);
            // The dictionary keeps its own reference, so the one from wrap is released whether or
            // not the store succeeded.
            Py_DECREF(instance);
            if (status < 0) return -1;
        }
        PyType_Modified(type);
        return 0;
    }
};

// One cached class per value type. It is null before the first successful build, after a failed
// one, and after release_classes.
template <class Value>
PyTypeObject* created_class = nullptr;

template <class Value>
PyObject* refuse_construction(PyTypeObject*, PyObject*, PyObject*) {
    // Every call of the constructor is refused, so instances come only from wrap in C++.
    PyErr_Format(PyExc_TypeError, "No constructor defined for %s", Description<Value>::name.c_str());
    return nullptr;
}

template <class Value>
void deallocate(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    // The value was built with placement new, so its destructor is called by hand before tp_free
    // returns the memory.
    reinterpret_cast<Object<Value>*>(self)->value.~Value();
    type->tp_free(self);
    // Each instance of a class made by PyType_FromSpec holds a reference to that class; it is
    // released last, after the instance is freed.
    Py_DECREF(type);
}

template <class Value>
PyTypeObject* create_class() {
    // Named in "builtins", the classes claim no module; without Py_TPFLAGS_BASETYPE they are
    // final, and with neither a dictionary nor weak references no attribute can be set on an
    // instance. The class itself is immutable, so its members stay the module's.
    static constexpr auto qualified_name = joined<FixedString("builtins."), Description<Value>::name>;
    // Slots are assembled in this order: the two common ones, the property table if there is one,
    // the description's own slots, then the zero terminator that PyType_FromSpec requires.
    std::vector<PyType_Slot> slots = {
        {Py_tp_new, reinterpret_cast<void*>(refuse_construction<Value>)},
        {Py_tp_dealloc, reinterpret_cast<void*>(deallocate<Value>)},
    };
    if (PyGetSetDef* properties = Description<Value>::properties()) {
        slots.push_back({Py_tp_getset, properties});
    }
    for (const PyType_Slot& slot : Description<Value>::slots()) slots.push_back(slot);
    slots.push_back({0, nullptr});
    // Item size 0: instances have a fixed size, one Object<Value> each.
    PyType_Spec spec = {
        qualified_name.chars,
        static_cast<int>(sizeof(Object<Value>)),
        0,
        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
        slots.data(),
    };
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
    if (!type) return nullptr;
    // The class is cached before add_members runs, because add_members calls wrap, which would
    // otherwise ask class_object for the class and build a second one. On failure the cache is
    // cleared and the class released.
    if constexpr (requires { Description<Value>::add_members(type); }) {
        created_class<Value> = type;
        if (Description<Value>::add_members(type) < 0) {
            created_class<Value> = nullptr;
            Py_DECREF(type);
            return nullptr;
        }
    }
    return type;
}

template <class Value>
int register_class(int (*add)(PyObject*, const char*, PyObject*), PyObject* module) {
    // Reuses the cached class if wrap or an earlier call has already built it.
    PyTypeObject* type = class_object<Value>();
    if (!type) return -1;
    return add(module, Description<Value>::name.c_str(), reinterpret_cast<PyObject*>(type));
}

}  // namespace

template <class Value>
PyTypeObject* class_object() {
    // Built on first use; a failed build leaves the cache null, so the next call tries again.
    if (!created_class<Value>) created_class<Value> = create_class<Value>();
    return created_class<Value>;
}

template <class Value>
PyObject* wrap(Value value) {
    PyTypeObject* type = class_object<Value>();
    if (!type) return nullptr;
    PyObject* self = type->tp_alloc(type, 0);
    if (!self) return nullptr;
    // The value is move-constructed in place, in the memory that tp_alloc returned.
    new (&reinterpret_cast<Object<Value>*>(self)->value) Value(std::move(value));
    return self;
}

template <class Value>
const Value* unwrap(PyObject* object) {
    // Only an instance of exactly the cached class matches; while no class is cached, every object
    // is refused.
    if (!created_class<Value> || !Py_IS_TYPE(object, created_class<Value>)) return nullptr;
    return &value_of<Value>(object);
}

namespace {
template <class Value>
void release_class(bool drop_reference) {
    // With drop_reference, the cache's reference is released and the pointer nulled; without it,
    // the pointer is only forgotten and its reference count is left as it is. Either way, the next
    // class_object call builds a new class.
    if (drop_reference) {
        Py_CLEAR(created_class<Value>);
    } else {
        created_class<Value> = nullptr;
    }
}
}  // namespace

void release_classes(bool drop_references) {
    release_class<CommitCompileContext>(drop_references);
    release_class<CommitCompileOutput>(drop_references);
    release_class<DataRoomCompileOutput>(drop_references);
    release_class<DataLabNode>(drop_references);
}

int register_classes(int (*add)(PyObject*, const char*, PyObject*), PyObject* module) {
    // Registration stops at the first failure; classes added before it stay in the module.
    if (register_class<CommitCompileContext>(add, module) < 0) return -1;
    if (register_class<CommitCompileOutput>(add, module) < 0) return -1;
    if (register_class<DataRoomCompileOutput>(add, module) < 0) return -1;
    return register_class<DataLabNode>(add, module);
}

// wrap and unwrap are defined only in this file, so other files link against these explicit
// instantiations.
template PyObject* wrap(CommitCompileContext);
template PyObject* wrap(CommitCompileOutput);
template PyObject* wrap(DataRoomCompileOutput);
template const CommitCompileContext* unwrap(PyObject*);
template const DataLabNode* unwrap(PyObject*);

// The context argument converts here, beside the class that holds the context.
std::optional<CommitCompileContext> arg::Context::convert(PyObject* object) {
    // A copy of the context is returned, so the Python object need not outlive the conversion.
    const auto* context = unwrap<CommitCompileContext>(object);
    if (!context) return refuse(object, "PyCommitCompileContext");
    return *context;
}

}  // namespace vob::python
