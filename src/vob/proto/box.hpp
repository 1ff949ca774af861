// A message kept on the heap with the value semantics of the message itself.
//
// A std::variant is as large as its largest alternative, so a oneof holding a large message inline
// makes every message around it large, and a list of such messages costs that size per element
// however little each element holds. A oneof keeps such alternatives in a Box instead:
//
//     using Element = std::variant<std::monostate, Box<ComputeNode>, Box<UserPermission>>;
//
// A Box converts from its message, so a oneof is built as before (`.element = ComputeNode{...}`);
// it copies, moves, compares and defaults like the message. The generic codec, equality and debug
// text look through boxes (codec.hpp, debug.hpp); other code reads a oneof with proto::get_if,
// proto::get, proto::holds_alternative and proto::visit below, which take the case's message type whether or
// not it is boxed.
//
// An empty Box is the message's default value and allocates nothing; decoding leaves the box of a
// case with an empty body empty, so such a case costs no more than an unset oneof.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace vob::proto {

template <class T>
class Box {
public:
    using value_type = T;

    // The message is owned through a plain pointer rather than a std::unique_ptr: every header
    // that declares a oneof names a Box per large case, and a unique_ptr class per message type
    // is compiler work that each of them would repeat.
    Box() noexcept = default;
    Box(const T& value) : ptr_(new T(value)) {}
    Box(T&& value) : ptr_(new T(std::move(value))) {}
    Box(const Box& other) : ptr_(other.ptr_ ? new T(*other.ptr_) : nullptr) {}
    Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    Box& operator=(const Box& other) {
        if (this != &other) reset(other.ptr_ ? new T(*other.ptr_) : nullptr);
        return *this;
    }
    Box& operator=(Box&& other) noexcept {
        if (this != &other) reset(std::exchange(other.ptr_, nullptr));
        return *this;
    }
    ~Box() { delete ptr_; }

    const T& operator*() const { return ptr_ ? *ptr_ : default_value(); }
    // The message held, or null for an empty box (the encoder writes an empty body for it).
    const T* get() const noexcept { return ptr_; }
    const T* operator->() const { return &**this; }
    // Mutable access gives the box its own message (the default one if it was empty).
    T& operator*() {
        if (!ptr_) ptr_ = new T();
        return *ptr_;
    }
    T* operator->() { return &**this; }

    friend bool operator==(const Box& a, const Box& b) { return *a == *b; }

private:
    static const T& default_value() {
        static const T value{};
        return value;
    }

    // Takes `ptr` and deletes the message held before.
    void reset(T* ptr) noexcept {
        T* old = std::exchange(ptr_, ptr);
        delete old;
    }

    T* ptr_ = nullptr;
};

namespace detail {
template <class T> struct is_box : std::false_type {};
template <class T> struct is_box<Box<T>> : std::true_type {};

// The message a oneof case holds: the value itself, or the message in its box.
template <class V>
decltype(auto) unboxed(V&& value) {
    if constexpr (is_box<std::remove_cvref_t<V>>::value) {
        return *value;
    } else {
        return (value);
    }
}

// The alternative of a variant that holds a T: T itself, or else Box<T>.
template <class T, class... A>
using held_t = std::conditional_t<(std::is_same_v<T, A> || ...), T, Box<T>>;
}  // namespace detail

// std::get_if, std::get and std::holds_alternative for a oneof whose case T may be boxed: they
// take the message type of the case and give the message.
template <class T, class... A>
const T* get_if(const std::variant<A...>* oneof) {
    const auto* held = std::get_if<detail::held_t<T, A...>>(oneof);
    return held ? &detail::unboxed(*held) : nullptr;
}
template <class T, class... A>
T* get_if(std::variant<A...>* oneof) {
    auto* held = std::get_if<detail::held_t<T, A...>>(oneof);
    return held ? &detail::unboxed(*held) : nullptr;
}
template <class T, class... A>
const T& get(const std::variant<A...>& oneof) {
    return detail::unboxed(std::get<detail::held_t<T, A...>>(oneof));
}
template <class T, class... A>
T& get(std::variant<A...>& oneof) {
    return detail::unboxed(std::get<detail::held_t<T, A...>>(oneof));
}
template <class T, class... A>
T&& get(std::variant<A...>&& oneof) {
    return std::move(detail::unboxed(std::get<detail::held_t<T, A...>>(oneof)));
}
template <class T, class... A>
bool holds_alternative(const std::variant<A...>& oneof) {
    return std::holds_alternative<detail::held_t<T, A...>>(oneof);
}
// std::visit over a oneof, the visitor seeing the message of a boxed case.
template <class F, class... A>
decltype(auto) visit(F&& visitor, const std::variant<A...>& oneof) {
    return std::visit([&](const auto& held) -> decltype(auto) { return visitor(detail::unboxed(held)); }, oneof);
}

}  // namespace vob::proto
