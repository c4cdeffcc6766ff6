// What an operation that can fail gives back: its value, or the words of what went wrong.
// A program's run-time error ends the program through its report instead; the settings,
// the PNG files and the key scripts fail with one of these, and none is thrown.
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

template <typename T>
class [[nodiscard]] Outcome {
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Outcome(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return m_state.index() == 0; }
    // The value: only of an outcome that did not fail.
    T& operator*() & { return std::get<0>(m_state); }
    const T& operator*() const& { return std::get<0>(m_state); }
    T&& operator*() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &std::get<0>(m_state); }
    const T* operator->() const { return &std::get<0>(m_state); }
    // The message, or the failure itself, for an outcome of another type: only of an
    // outcome that failed.
    const std::string& error() const { return std::get<1>(m_state).message; }
    const Failure& failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, Failure> m_state;
};

// An operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Outcome<void> {
public:
    Outcome() = default;
    Outcome(Failure failure) : m_failure(std::move(failure)) {}

    explicit operator bool() const { return !m_failure; }
    const std::string& error() const { return m_failure->message; }
    const Failure& failure() const { return *m_failure; }

private:
    std::optional<Failure> m_failure;
};

using Done = Outcome<void>;

}  // namespace dosten
