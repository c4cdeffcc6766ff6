// SIGINT, SIGTERM and SIGHUP taken as requests to close the program, while installed.
#pragma once

namespace console::detail {

class StopSignals {
public:
    StopSignals() = default;
    ~StopSignals() { restore(); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Catches the signals from now on; a signal before was not asked for.
    void install();
    // Puts the handlers of before install() back.
    void restore();
    // A signal came since install().
    bool requested() const;
    // Readable from the moment a signal comes while they are caught (-1 while they are not),
    // for a wait on files that must end at once on a signal that came just before it slept;
    // the waiter reads it empty.
    static int wake_fd();

private:
    bool m_installed = false;
};

}  // namespace console::detail
