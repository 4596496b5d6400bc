#include "platform/web/WebTextInput.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

extern "C" {

// Text typed on a phone's keyboard, UTF-8.
EMSCRIPTEN_KEEPALIVE void gira_text_typed(const char* text) {
    if (text == nullptr || SDL_IsTextInputActive() == SDL_FALSE) return;
    // SDL's text events carry at most 31 bytes: longer text (a pasted word) goes in pieces,
    // cut between characters.
    const std::size_t length = std::strlen(text);
    std::size_t at = 0;
    while (at < length) {
        std::size_t n = std::min<std::size_t>(length - at, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (n > 0 && at + n < length &&
               (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
            --n;
        if (n == 0) break;
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.timestamp = SDL_GetTicks();
        std::memcpy(e.text.text, text + at, n);
        SDL_PushEvent(&e);
        at += n;
    }
}

// The phone keyboard's delete key.
EMSCRIPTEN_KEEPALIVE void gira_backspace_typed() {
    if (SDL_IsTextInputActive() == SDL_FALSE) return;
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.timestamp = SDL_GetTicks();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
        e.key.keysym.sym = SDLK_BACKSPACE;
        SDL_PushEvent(&e);
    }
}
}

namespace gira {

void showWebKeyboard(bool on) {
    // clang-format off
    EM_ASM({
        var field = document.getElementById("typing");
        if (!field) return;
        if ($0) {
            field.value = "";
            field.focus({preventScroll: true});
        } else {
            field.blur();
        }
    }, on ? 1 : 0);
    // clang-format on
}

}  // namespace gira
