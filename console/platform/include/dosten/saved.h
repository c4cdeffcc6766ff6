// Keeps a copy of a piece of state and puts it back when it goes, however the scope is
// left: the program's text colours around the interpreter's own.
#pragma once

namespace dosten {

template <typename T>
class Saved {
public:
    explicit Saved(T& state) : m_state(state), m_copy(state) {}
    ~Saved() { m_state = m_copy; }
    Saved(const Saved&) = delete;
    Saved& operator=(const Saved&) = delete;

private:
    T& m_state;
    T m_copy;
};

}  // namespace dosten
