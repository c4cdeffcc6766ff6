// What an operation that can fail gives back: its value, or what went wrong. A program's
// run-time error ends the program through its report instead; the settings, the files, the
// PNG files, the key scripts and the backends fail with one of these, and none is thrown.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace dosten {

// What went wrong, for the user: "out.png: No space left on device".
struct Failure {
    std::string message;
};

// A failure that carries the user's words.
template <typename F>
concept Worded = requires(const F& failure) {
    failure.message;
};

// F is what a failure carries: the user's words by default, or a type of the caller's that
// carries more (the error code a report needs, the host's errno).
template <typename T, typename F = Failure>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Outcome(F failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return m_state.index() == 0; }
    // The value: only of an outcome that did not fail.
    T& operator*() & { return std::get<0>(m_state); }
    const T& operator*() const& { return std::get<0>(m_state); }
    T&& operator*() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &std::get<0>(m_state); }
    const T* operator->() const { return &std::get<0>(m_state); }
    // The failure (for an outcome of another type too) or its message: only of an outcome
    // that failed.
    const F& failure() const { return std::get<1>(m_state); }
    const std::string& error() const requires Worded<F> { return failure().message; }

private:
    std::variant<T, F> m_state;
};

// An operation that gives nothing back but may fail.
template <typename F>
class [[nodiscard]] Outcome<void, F> {
public:
    Outcome() = default;
    Outcome(F failure) : m_failure(std::move(failure)) {}

    explicit operator bool() const { return !m_failure; }
    const F& failure() const { return *m_failure; }
    const std::string& error() const requires Worded<F> { return failure().message; }

private:
    std::optional<F> m_failure;
};

using Done = Outcome<void>;

}  // namespace dosten
