/*
 * Counts X11 ClientMessage events through an SDL event watch: the constructor enables
 * SDL_SYSWMEVENT, which SDL leaves off by default, then registers the watch with the object as its
 * context, and the destructor undoes both.
 */
#include "client_messages.h"

#include <SDL_syswm.h>

namespace console::detail {

ClientMessageCounter::ClientMessageCounter() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&ClientMessageCounter::on_event, this);
}

ClientMessageCounter::~ClientMessageCounter() {
    SDL_DelEventWatch(&ClientMessageCounter::on_event, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

int ClientMessageCounter::on_event(void* self, SDL_Event* event) {
    if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11 &&
        event->syswm.msg->msg.x11.event.type == ClientMessage)
        ++static_cast<ClientMessageCounter*>(self)->m_count;
    return 0;
}

}  // namespace console::detail
