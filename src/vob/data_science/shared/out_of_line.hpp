// Union records whose copying, moving, comparing and destroying are compiled in one source file.
//
// A std::variant of large records makes every file that copies, moves or destroys one (or a record
// holding one) compile those operations for every alternative again. A union record that declares
// them here and defines them once keeps that work in one file; every other file only calls them.
// Records holding such a union stay plain aggregates.
//
// In the header, inside the struct deriving from the variant:
//
//     struct NodeKindV9 : std::variant<LeafNodeV2, ComputationNodeV9> {
//         using variant::variant;
//         VOB_OUT_OF_LINE_VARIANT(NodeKindV9);
//     };
//
// and in exactly one source file, in the struct's namespace:
//
//     VOB_OUT_OF_LINE_VARIANT_DEFINE(NodeKindV9)
//
// A class template declares the same members and defines them with VOB_OUT_OF_LINE_VARIANT_DEFINE_
// TEMPLATE after the template in its own header; an `extern template struct` declaration of each
// instance (beside the header that names the instance) keeps other files from compiling them, and
// one source file instantiates each instance (`template struct NodeKindOf<2, ...>;`).
#pragma once

#include <variant>

// Moves stay noexcept (as the variant's own are for the records it holds), so that vectors of the
// union move their elements when they grow.
#define VOB_OUT_OF_LINE_VARIANT(T)                                                   \
    T();                                                                             \
    T(const T&);                                                                     \
    T(T&&) noexcept;                                                                 \
    T& operator=(const T&);                                                          \
    T& operator=(T&&) noexcept;                                                      \
    ~T();                                                                            \
    static bool equal(const T& a, const T& b);                                       \
    friend bool operator==(const T& a, const T& b) { return T::equal(a, b); }

// The same for a record (or a union) whose comparisons, copy assignments and default constructions
// few files make: only its copy construction, moving and destroying are compiled in one source file;
// the rest is compiled where it is used. A class template declares them with
// VOB_OUT_OF_LINE_RECORD(T) and defines them with VOB_OUT_OF_LINE_RECORD_DEFINE_TEMPLATE, as a union
// template does. Such a record is no aggregate: it is made empty and filled member by member.
#define VOB_OUT_OF_LINE_RECORD(T)                                                    \
    T() = default;                                                                   \
    T(const T&);                                                                     \
    T(T&&) noexcept;                                                                 \
    T& operator=(const T&) = default;                                                \
    T& operator=(T&&) noexcept;                                                      \
    ~T()

#define VOB_OUT_OF_LINE_VARIANT_DEFINE(T)                                            \
    T::T() = default;                                                                \
    T::T(const T&) = default;                                                        \
    T::T(T&&) noexcept = default;                                                    \
    T& T::operator=(const T&) = default;                                             \
    T& T::operator=(T&&) noexcept = default;                                         \
    T::~T() = default;                                                               \
    bool T::equal(const T& a, const T& b) {                                          \
        return static_cast<const T::variant&>(a) == static_cast<const T::variant&>(b); \
    }

// `T` is the template's name, `Parameters` its parameter list and `Arguments` its arguments, each
// in parentheses: VOB_OUT_OF_LINE_VARIANT_DEFINE_TEMPLATE(NodeKindOf, (unsigned M, class Kind), (M, Kind)).
#define VOB_OUT_OF_LINE_PARENS_(...) __VA_ARGS__
#define VOB_OUT_OF_LINE_RECORD_DEFINE_TEMPLATE(T, Parameters, Arguments)                                    \
    template <VOB_OUT_OF_LINE_PARENS_ Parameters>                                                            \
    T<VOB_OUT_OF_LINE_PARENS_ Arguments>::T(const T&) = default;                                             \
    template <VOB_OUT_OF_LINE_PARENS_ Parameters>                                                            \
    T<VOB_OUT_OF_LINE_PARENS_ Arguments>::T(T&&) noexcept = default;                                         \
    template <VOB_OUT_OF_LINE_PARENS_ Parameters>                                                            \
    T<VOB_OUT_OF_LINE_PARENS_ Arguments>& T<VOB_OUT_OF_LINE_PARENS_ Arguments>::operator=(T&&) noexcept =    \
        default;                                                                                             \
    template <VOB_OUT_OF_LINE_PARENS_ Parameters>                                                            \
    T<VOB_OUT_OF_LINE_PARENS_ Arguments>::~T() = default;

#define VOB_OUT_OF_LINE_VARIANT_DEFINE_TEMPLATE(T, Parameters, Arguments)                                   \
    VOB_OUT_OF_LINE_RECORD_DEFINE_TEMPLATE(T, Parameters, Arguments)                                         \
    template <VOB_OUT_OF_LINE_PARENS_ Parameters>                                                            \
    T<VOB_OUT_OF_LINE_PARENS_ Arguments>::T() = default;                                                     \
    template <VOB_OUT_OF_LINE_PARENS_ Parameters>                                                            \
    T<VOB_OUT_OF_LINE_PARENS_ Arguments>& T<VOB_OUT_OF_LINE_PARENS_ Arguments>::operator=(const T&) = default; \
    template <VOB_OUT_OF_LINE_PARENS_ Parameters>                                                            \
    bool T<VOB_OUT_OF_LINE_PARENS_ Arguments>::equal(const T& a, const T& b) {                               \
        using Variant = typename T::variant;                                                                 \
        return static_cast<const Variant&>(a) == static_cast<const Variant&>(b);                             \
    }
