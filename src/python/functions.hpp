// The definitions of the module's functions, in registration order.
#pragma once

#include <span>

#include "python/python.hpp"

namespace vob::python {

std::span<PyMethodDef> function_definitions();

}  // namespace vob::python
