// One module function from one table entry: its name, result kind, body and parameters.
//
//   Function<"compile_data_lab_serialized", ret::Bytes,
//            Step<"Failed to compile DataLab: ", &data_lab::Rooms::compile_serialized>,
//            Param<"input", arg::Text>>
//
// gives the built-in function's definition: fast call with keywords, and a documentation text
// that is the text signature alone, "compile_data_lab_serialized(input)\n--\n\n".
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "python/arguments.hpp"
#include "python/fixed_string.hpp"
#include "python/python.hpp"
#include "python/steps.hpp"

namespace vob::python {

template <FixedString Name, class Kind>
struct Param {
    static constexpr auto name = Name;
    using kind = Kind;
};

// Raises the OSError of a failed call: exactly the class OSError, with the text as its only
// argument.
void raise_failure(const Failure& failure);

// Raises the exception for a failure the code treats as impossible (a C++ exception reaching the
// module boundary). Its class derives directly from BaseException.
void raise_internal_error(const char* what);

namespace detail {

// "name(a, b)\n--\n\n": the documentation text from which the interpreter reads the signature
// "(a, b)", leaving no further documentation.
template <FixedString Name, FixedString... Args>
inline constexpr auto signature_doc = [] {
    static_assert(sizeof...(Args) > 0, "every module function takes arguments");
    constexpr std::size_t size =
        Name.view().size() + (Args.view().size() + ... + 0) + 2 * (sizeof...(Args) - 1) + 7 + 1;
    struct {
        char chars[size]{};
    } out;
    std::size_t at = 0;
    auto put = [&](std::string_view text) {
        for (char c : text) out.chars[at++] = c;
    };
    put(Name.view());
    put("(");
    bool first = true;
    ((put(first ? "" : ", "), first = false, put(Args.view())), ...);
    put(")\n--\n\n");
    return out;
}();

}  // namespace detail

template <FixedString Name, class Result, class Body, class... Params>
struct Function {
    static PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
        static constexpr const char* names[] = {Params::name.c_str()...};
        try {
            PyObject* bound[sizeof...(Params)]{};
            if (!bind_arguments(Name.c_str(), names, args, nargs, kwnames, bound)) return nullptr;
            return convert_and_run(bound, std::index_sequence_for<Params...>{});
        } catch (const std::exception& error) {
            raise_internal_error(error.what());
        } catch (...) {
            raise_internal_error("unknown failure");
        }
        return nullptr;
    }

    static PyMethodDef definition() {
        return {Name.c_str(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&call)),
                METH_FASTCALL | METH_KEYWORDS, detail::signature_doc<Name, Params::name...>.chars};
    }

private:
    // Converts the arguments in signature order, stopping at the first that fails, then runs
    // the body and makes the result.
    template <std::size_t... I>
    static PyObject* convert_and_run(PyObject** bound, std::index_sequence<I...>) {
        std::tuple<std::optional<typename Params::kind::Value>...> values;
        const bool converted = (convert<Params>(bound[I], std::get<I>(values)) && ...);
        if (!converted) return nullptr;
        auto outcome = Body::run(std::move(*std::get<I>(values))...);
        if (!outcome) {
            raise_failure(outcome.error());
            return nullptr;
        }
        return Result::make(std::move(*outcome));
    }

    template <class P>
    static bool convert(PyObject* object, std::optional<typename P::kind::Value>& value) {
        value = P::kind::convert(object);
        if (!value) name_argument_in_error(P::name.c_str());
        return value.has_value();
    }
};

}  // namespace vob::python
