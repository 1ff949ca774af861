// The CPython C API, included the one way the module needs it.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>
