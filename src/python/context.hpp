// The argument kind of a PyCommitCompileContext, apart from the other kinds (arguments.hpp): its
// value is the data-science commit compile context, whose header lists every version.
#pragma once

#include <optional>

#include "python/python.hpp"
#include "vob/data_science/commit_compile_context.hpp"

namespace vob::python::arg {

// A PyCommitCompileContext instance, as a copy of the context it holds.
struct Context {
    using Value = data_science::shared::CommitCompileContext;
    static std::optional<Value> convert(PyObject* object);
};

}  // namespace vob::python::arg
