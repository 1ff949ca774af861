// A value that is kept when its JSON reads as T and dropped otherwise: `Unknown` holds nothing
// and is written back as null. Used for the stored compute definitions of the media families,
// whose rooms stay readable (features, requirements) when their compute is of a version this
// build does not know.
//
//     using ComputeOrUnknown = json::KnownOrUnknown<MediaInsightsCompute>;
//     json::required("compute", &Inner::compute)   // any JSON value reads; never an error
//
// The member's value is read whole into a json::Value (its syntax is checked like any other
// value: a syntax error still fails the document) and then interpreted with parse_if_known.
#pragma once

#include <optional>
#include <utility>

#include "vob/json/describe.hpp"
#include "vob/json/read.hpp"
#include "vob/json/value.hpp"
#include "vob/json/write.hpp"

namespace vob::json {

template <class T>
struct KnownOrUnknown {
    std::optional<T> known;  // none: Unknown

    static KnownOrUnknown unknown() { return {}; }
    static KnownOrUnknown of(T value) { return {std::move(value)}; }

    // The value when `value` reads as T, Unknown otherwise; the reason is not kept.
    static KnownOrUnknown parse_if_known(const Value& value) {
        T out{};
        std::string ignored;
        if (detail::from_dom(value, out, ignored)) return of(std::move(out));
        return unknown();
    }

    bool is_known() const { return known.has_value(); }
    const T* get() const { return known ? &*known : nullptr; }

    friend bool operator==(const KnownOrUnknown&, const KnownOrUnknown&) = default;
};

template <class T>
constexpr auto describe(For<KnownOrUnknown<T>>) {
    return custom<KnownOrUnknown<T>>(
        [](const Value& v) -> Converted<KnownOrUnknown<T>> { return KnownOrUnknown<T>::parse_if_known(v); },
        [](Writer& w, const KnownOrUnknown<T>& x) {
            if (x.known) write(w, *x.known);
            else w.null();
        });
}

}  // namespace vob::json
