// The failing steps of a module function. A function body is a step, or steps run one after the
// other; each step calls one core operation and, when it fails, turns its error into the whole
// text of the OSError the caller sees: the step's prefix followed by the error's rendering.
//
//   Step<"Failed to compile: ", &core>       error rendered by its display()
//   Step<"Failed to decode input: ", &read, Render>   error rendered by Render{}(error)
//   Whole<"Failed to convert audience", &read>        any error becomes the fixed text
//   Lookup<&core>                            cannot fail
//   Then<A, B, ...>                          B takes A's result (a std::tuple is spread)
//   At<I, S>                                 S replaces the I-th argument; the others pass on
//
// Nothing here knows Python; the module turns a Failure into OSError.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "python/fixed_string.hpp"
#include "vob/base/debug_text.hpp"

namespace vob::python {

// The complete text of the OSError raised for a failed call. Every failure text passes here, so
// this is where it is bounded: one longer than base::debug_text_limit (an echoed input, a driver's
// failure text) is cut as debug texts are; a shorter one stays as it is.
struct Failure {
    std::string message;

    Failure() = default;
    explicit Failure(std::string text) : message(std::move(text)) { base::bound_debug_text(message); }
    friend bool operator==(const Failure&, const Failure&) = default;
};

template <class T>
using Outcome = std::expected<T, Failure>;

// Renders an error value by its display form (CompileError, VerificationError).
struct Display {
    template <class E>
    std::string operator()(const E& error) const {
        return std::string(error.display());
    }
};

namespace detail {

template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};

template <class Stage, class Value>
auto run_on(Value&& value) {
    if constexpr (is_tuple<std::remove_cvref_t<Value>>::value) {
        return std::apply([](auto&&... parts) { return Stage::run(std::forward<decltype(parts)>(parts)...); },
                          std::forward<Value>(value));
    } else {
        return Stage::run(std::forward<Value>(value));
    }
}

}  // namespace detail

template <FixedString Prefix, auto Core, class Render = Display>
struct Step {
    template <class... Args>
    static auto run(Args&&... args) {
        auto result = std::invoke(Core, std::forward<Args>(args)...);
        using Value = typename decltype(result)::value_type;
        if (!result) return Outcome<Value>(std::unexpect, Failure{std::string(Prefix.view()) + Render{}(result.error())});
        return Outcome<Value>(std::move(*result));
    }
};

template <FixedString Message, auto Core>
struct Whole {
    template <class... Args>
    static auto run(Args&&... args) {
        auto result = std::invoke(Core, std::forward<Args>(args)...);
        using Value = typename decltype(result)::value_type;
        if (!result) return Outcome<Value>(std::unexpect, Failure{std::string(Message.view())});
        return Outcome<Value>(std::move(*result));
    }
};

template <auto Core>
struct Lookup {
    template <class... Args>
    static auto run(Args&&... args) {
        using Value = std::decay_t<std::invoke_result_t<decltype(Core), Args...>>;
        return Outcome<Value>(std::invoke(Core, std::forward<Args>(args)...));
    }
};

template <class First, class... Rest>
struct Then {
    template <class... Args>
    static auto run(Args&&... args) {
        auto first = First::run(std::forward<Args>(args)...);
        if constexpr (sizeof...(Rest) == 0) {
            return first;
        } else {
            using Next = decltype(detail::run_on<Then<Rest...>>(std::move(*first)));
            if (!first) return Next(std::unexpect, std::move(first.error()));
            return detail::run_on<Then<Rest...>>(std::move(*first));
        }
    }
};

template <std::size_t Index, class Stage>
struct At {
    template <class... Args>
    static auto run(Args&&... args) {
        return run_each(std::index_sequence_for<Args...>{}, std::forward<Args>(args)...);
    }

private:
    template <std::size_t... I, class... Args>
    static auto run_each(std::index_sequence<I...>, Args&&... args) {
        auto all = std::forward_as_tuple(std::forward<Args>(args)...);
        auto replaced = Stage::run(std::get<Index>(std::move(all)));
        using Replaced = typename decltype(replaced)::value_type;
        using Values = std::tuple<std::conditional_t<I == Index, Replaced, std::decay_t<Args>>...>;
        if (!replaced) return Outcome<Values>(std::unexpect, std::move(replaced.error()));
        return Outcome<Values>(Values(pick<I>(all, replaced)...));
    }

    template <std::size_t I, class All, class Replaced>
    static decltype(auto) pick(All& all, Replaced& replaced) {
        if constexpr (I == Index) {
            return std::move(*replaced);
        } else {
            return std::get<I>(std::move(all));
        }
    }
};

}  // namespace vob::python
