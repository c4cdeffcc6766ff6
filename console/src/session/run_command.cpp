// Console::run_command: the interpreter writing on the console screen in its own colours.
#include "session/console_state.h"

#include "dos/interpreter.h"
#include "session/text_ops.h"
#include "session/timeline_ops.h"
#include "system/errors.h"
#include "system/time_of_day.h"

#include <dosten/saved.h>

namespace console {

namespace {

using detail::State;

// The interpreter's side of the console: its text in light grey on black at the cursor,
// lines read with the console's line editor. The program's colours come back afterwards.
class ScreenTerminal final : public detail::DosTerminal {
public:
    explicit ScreenTerminal(Console& console)
        : m_console(console), m_program_colours(detail::state_of(console).text.colours) {
        detail::state_of(m_console).text.colours = {};
    }

    void write(std::string_view text) override;
    void clear_screen() override { m_console.clear_screen(); }
    // The whole line as typed: commas and leading blanks belong to the command.
    std::string read_line() override { return detail::read_line(detail::state_of(m_console)); }
    bool take_break() override {
        State& state = detail::state_of(m_console);
        detail::enter_point(state);
        state.waiter.poll();
        if (!state.session.break_requested()) return false;
        state.session.clear_break();
        state.timeline.note(detail::ReplayEvent::Kind::break_key);
        return true;
    }

private:
    Console& m_console;
    dosten::Saved<detail::TextColours> m_program_colours;
};

void ScreenTerminal::write(std::string_view text) {
    while (!text.empty()) {
        const std::size_t stop = std::min(text.find_first_of("\r\n"), text.size());
        if (stop > 0) m_console.print_text(text.substr(0, stop));
        if (stop == text.size()) break;
        if (text[stop] == '\n') {
            m_console.print_newline();
        } else if (stop + 1 >= text.size() || text[stop + 1] != '\n') {
            m_console.locate({}, 1);  // a lone CR goes back to the start of the row
        }
        text.remove_prefix(stop + 1);
    }
}

}  // namespace

void Console::run_command(std::string_view command_line, CallSite site) {
    m->call_site = site;
    State& state = *m;
    // Commands act on the host's files, which a replay must not touch again.
    if (state.timeline.playing()) {
        detail::write_error_line(state.program_name +
                                 ": a replay does not run commands again; it ends here");
        detail::end_program(state, 2);
    }
    state.timeline.note_command();
    if (!state.dos) {
        detail::DosOptions options = detail::dos_options_from(state.settings, state.dos_version);
        options.clock = [&state] { return detail::host_time_at(state.clock.time_of_day()); };
        state.dos = std::make_unique<detail::DosInterpreter>(std::move(options));
    }
    ScreenTerminal terminal(*this);
    state.dos->run(command_line, terminal);
}

}  // namespace console
