#pragma once

// Modal message boxes. With a display they are SDL's boxes; without one (or when the boxes are
// switched off, as headless runs and tests do) the text goes to standard error and the call
// returns at once, so nothing ever waits for a person who is not there.

#include <functional>
#include <string>

namespace MessageBox {

enum class Kind { Error, Warning, Information };

// `parentWindow` is an SDL_Window* or nullptr.
void Show(Kind kind, const std::string& title, const std::string& text, void* parentWindow = nullptr);
// A Yes/No question; true for Yes. Without a box, answers `answerWithoutBox`.
[[nodiscard]] bool AskYesNo(const std::string& title, const std::string& text, bool answerWithoutBox,
                            void* parentWindow = nullptr);

// What a box asks; a handler answers it in place of the display (tests). For a question the
// handler's result is the answer (true = Yes); for other boxes it is ignored.
struct tRequest {
    Kind kind = Kind::Information;
    std::string title;
    std::string text;
    bool question = false;
};
using Handler = std::function<bool(const tRequest&)>;
// Every later box goes to `handler` (an empty handler restores the display).
void SetHandler(Handler handler);

// Off: every box is written to standard error instead.
void SetEnabled(bool enabled) noexcept;
[[nodiscard]] bool IsEnabled() noexcept;

} // namespace MessageBox
