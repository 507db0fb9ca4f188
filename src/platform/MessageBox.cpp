/*
 * Sends every box to one of three places, in this order: the test handler when one is set, an SDL
 * box when CanShowBox finds a usable display, and standard error when neither applies or SDL
 * cannot show the box. g_enabled and g_handler are process-wide and are read again on each call.
 */
#include "platform/MessageBox.h"

#include <cstdio>
#include <cstdlib>

#include <SDL.h>

namespace MessageBox {
namespace {

bool g_enabled = true;
Handler g_handler;

// A box needs a display; SDL would otherwise try to open one and fail after a delay at best.
bool CanShowBox() {
    if (!g_enabled)
        return false;
    // With SDL video running, only its offscreen and dummy drivers rule a box out. Before video
    // starts, a non-empty DISPLAY or WAYLAND_DISPLAY is taken as a display.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0))
            return false;
        return true;
    }
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && display[0]) || (wayland && wayland[0]);
}

void ToStandardError(const char* label, const std::string& title, const std::string& text) {
    std::fprintf(stderr, "[%s] %s: %s\n", label, title.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

void Show(Kind kind, const std::string& title, const std::string& text, void* parentWindow) {
    static const char* const labels[] = {"error", "warning", "information"};
    const int index = static_cast<int>(kind);
    // The handler's result is ignored for plain boxes.
    if (g_handler) {
        g_handler({kind, title, text, false});
        return;
    }
    if (CanShowBox()) {
        const Uint32 flags = kind == Kind::Error     ? SDL_MESSAGEBOX_ERROR
                             : kind == Kind::Warning ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
        // A non-zero result means no box was shown, and the text falls through to standard error.
        if (SDL_ShowSimpleMessageBox(flags, title.c_str(), text.c_str(),
                                     static_cast<SDL_Window*>(parentWindow)) == 0)
            return;
    }
    // labels follow the order of Kind, so this index must stay in step with the enum.
    ToStandardError(labels[index], title, text);
}

bool AskYesNo(const std::string& title, const std::string& text, bool answerWithoutBox, void* parentWindow) {
    if (g_handler)
        return g_handler({Kind::Warning, title, text, true});
    if (CanShowBox()) {
        // Button id 1 is Yes, and Return picks it; Escape picks No (id 0).
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
        };
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_WARNING;
        data.window = static_cast<SDL_Window*>(parentWindow);
        data.title = title.c_str();
        data.message = text.c_str();
        data.numbuttons = 2;
        data.buttons = buttons;
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) == 0)
            return pressed == 1;
    }
    // The label records which answer was assumed.
    ToStandardError(answerWithoutBox ? "question, answered yes" : "question, answered no", title, text);
    return answerWithoutBox;
}

void SetHandler(Handler handler) {
    g_handler = std::move(handler);
}

void SetEnabled(bool enabled) noexcept {
    g_enabled = enabled;
}

bool IsEnabled() noexcept {
    return g_enabled;
}

} // namespace MessageBox
