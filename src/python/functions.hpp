// The definitions of the module's functions, in registration order.
#pragma once

#include <span>

#include "python/python.hpp"

namespace vob::python {

std::span<PyMethodDef> function_definitions();

// The data-science part of the definitions, in order (functions_data_science.cpp).
std::span<PyMethodDef> data_science_function_definitions();

}  // namespace vob::python
