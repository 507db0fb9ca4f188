/*
 * Starts and stops SDL's video, lists the first display's modes, and owns one OpenGL window whose
 * SDL events are turned into tWindowMessage values. InitVideo must have succeeded before Create,
 * EnumerateDisplayModes or GetDesktopMode; otherwise they give null, an empty list or false.
 * PeekMessage and WaitMessage share a small buffer of pending characters with Translate: a text
 * event or an editing key fills it, and each later call hands out one character before any new SDL
 * event is read.
 */
#include "platform/Window.h"

#include <algorithm>

#include <SDL.h>

namespace {

// UTF-8 text to the game's single-byte characters: code points above 255 have no byte and are
// dropped; malformed sequences are skipped.
int Utf8ToLatin1(const char* text, char* out, int capacity) {
    // Example: "é" arrives as C3 A9; the lead gives cp 0x03 and one extra byte, then (0x03 << 6) |
    // 0x29 = 0xE9, which is kept.
    int count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    // Stops at `capacity` characters; the rest of the text is dropped.
    while (*p && count < capacity) {
        uint32_t cp;
        int extra;
        if (*p < 0x80) {
            cp = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            // A stray continuation byte or an invalid lead byte is skipped on its own.
            ++p;
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // A missing continuation byte, including the terminating NUL, breaks out without
            // stepping past it, so that byte is read again as a new lead and the loop never runs
            // past the end of the string.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        // Code points below 0x20 are dropped too; Backspace, Enter and Escape reach the text
        // instead through ControlCharacterOf.
        if (valid && cp >= 0x20 && cp <= 0xFF)
            out[count++] = static_cast<char>(cp);
    }
    return count;
}

} // namespace

char ControlCharacterOf(int sdlKeycode) noexcept {
    switch (sdlKeycode) {
    // Return and keypad Enter both give 13.
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

bool CWindow::InitVideo(bool offscreen) {
    // Once video is running, a repeat call returns at once, so its `offscreen` request and hints
    // have no effect.
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    if (offscreen)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The game draws its own cursor and keeps running when the window loses focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    // Without a display SDL falls back to its offscreen driver by itself; a window nobody can
    // see is only what headless runs ask for.
    const char* driver = SDL_GetCurrentVideoDriver();
    // When no window was asked to be hidden but SDL still picked an invisible driver, video is
    // stopped again so the caller sees the missing display as a failure.
    if (!offscreen && driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

void CWindow::ShutdownVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool CWindow::IsVideoStarted() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

std::vector<tDisplayMode> CWindow::EnumerateDisplayModes(int minWidth, int minHeight, int minBits) {
    std::vector<tDisplayMode> modes;
    if (!IsVideoStarted() || SDL_GetNumVideoDisplays() < 1)
        return modes;
    // Only display 0 is listed.
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0)
            continue;
        tDisplayMode mode{m.w, m.h, m.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.format};
        if (mode.width < minWidth || mode.height < minHeight || mode.bitsPerPixel < minBits)
            continue;
        // Duplicates are judged by operator==, so entries differing only in bitsPerPixel merge
        // unless their format ids differ.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end())
            modes.push_back(mode);
    }
    // Largest area first, then deeper colour, then higher refresh; e.g. 1920x1080 (2073600 pixels)
    // sorts before 1680x1050 (1764000). The stable sort keeps SDL's order among full ties.
    std::stable_sort(modes.begin(), modes.end(), [](const tDisplayMode& a, const tDisplayMode& b) {
        if (a.width * a.height != b.width * b.height)
            return a.width * a.height > b.width * b.height;
        if (a.bitsPerPixel != b.bitsPerPixel)
            return a.bitsPerPixel > b.bitsPerPixel;
        return a.refreshRate > b.refreshRate;
    });
    return modes;
}

bool CWindow::GetDesktopMode(tDisplayMode& mode) {
    SDL_DisplayMode m;
    if (!IsVideoStarted() || SDL_GetNumVideoDisplays() < 1 || SDL_GetDesktopDisplayMode(0, &m) != 0)
        return false;
    mode = {m.w, m.h, m.refresh_rate, static_cast<int>(SDL_BITSPERPIXEL(m.format)), m.format};
    return true;
}

std::unique_ptr<CWindow> CWindow::Create(const std::string& title, int clientWidth, int clientHeight,
                                         int depthBits, int stencilBits) {
    if (!IsVideoStarted())
        return nullptr;
    // The first try asks for at least 24 depth bits and 8 stencil bits.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, std::max(depthBits, 24));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, std::max(stencilBits, 8));
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          clientWidth, clientHeight, flags);
    if (!window) {
        // Some drivers cannot give 24 depth bits; the game needs only 16 and 4.
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencilBits);
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth,
                                  clientHeight, flags);
    }
    if (!window)
        return nullptr;
    SDL_SetWindowMinimumSize(window, 100, 100);
    return std::unique_ptr<CWindow>(new CWindow(window));
}

CWindow::~CWindow() {
    // The grab is released before the window goes, so the pointer is not left confined.
    SDL_SetWindowGrab(m_window, SDL_FALSE);
    SDL_DestroyWindow(m_window);
}

bool CWindow::PeekMessage(tWindowMessage& message) {
    // Characters left from an earlier text event or editing key are handed out before any new SDL
    // event is polled.
    if (m_pendingNext < m_pendingCount) {
        message = {WindowMessage::Character, static_cast<unsigned char>(m_pendingText[m_pendingNext++]), 0,
                   0};
        return true;
    }
    SDL_Event event;
    // Events Translate ignores are consumed and the loop moves on, so one call may drain many SDL
    // events.
    while (SDL_PollEvent(&event))
        if (Translate(&event, message))
            return true;
    return false;
}

bool CWindow::WaitMessage(tWindowMessage& message, uint32_t timeoutMs) {
    if (PeekMessage(message))
        return true;
    SDL_Event event;
    // An event that arrives but does not translate ends the wait; the final PeekMessage then
    // drains what else is queued, so one call waits at most one timeout.
    if (SDL_WaitEventTimeout(&event, static_cast<int>(timeoutMs)) && Translate(&event, message))
        return true;
    return PeekMessage(message);
}

bool CWindow::Translate(const void* raw, tWindowMessage& message) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    message = {};
    switch (event.type) {
    case SDL_QUIT:
        // The desktop asks the program to end (session end, Ctrl+C): the same as closing.
        message.type = WindowMessage::Close;
        return true;
    case SDL_WINDOWEVENT:
        // Window events for any other window are ignored.
        if (event.window.windowID != SDL_GetWindowID(m_window))
            return false;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            message.type = WindowMessage::SizeMinimised;
            return true;
        case SDL_WINDOWEVENT_MAXIMIZED:
            message.type = WindowMessage::SizeMaximised;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            message.type = WindowMessage::SizeRestored;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            message.type = WindowMessage::SizeChanged;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            message.type = WindowMessage::Activate;
            message.param = 1;
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message.type = WindowMessage::Activate;
            message.param = 0;
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            message.type = WindowMessage::Paint;
            return true;
        case SDL_WINDOWEVENT_CLOSE:
            message.type = WindowMessage::Close;
            return true;
        default:
            return false;
        }
    case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT) != 0) {
            // Key repeat is dropped so a held Alt+Enter toggles only once; no KeyDown is sent for
            // it.
            if (event.key.repeat)
                return false;
            message.type = WindowMessage::Command;
            message.param = kCommandToggleFullscreen;
            return true;
        }
        message.type = WindowMessage::KeyDown;
        message.param = static_cast<uint32_t>(event.key.keysym.scancode);
        // Text input carries only printable characters; the editing keys follow their key-down
        // as the control characters typed text expects (held keys repeat them).
        if (const char control = ControlCharacterOf(event.key.keysym.sym)) {
            // The control character replaces any text characters not yet handed out and follows
            // the KeyDown on the next PeekMessage.
            m_pendingText[0] = control;
            m_pendingCount = 1;
            m_pendingNext = 0;
        }
        return true;
    case SDL_TEXTINPUT:
        // Like the editing keys, a new text event replaces any characters still pending.
        m_pendingCount = Utf8ToLatin1(event.text.text, m_pendingText, static_cast<int>(sizeof m_pendingText));
        m_pendingNext = 0;
        if (m_pendingCount == 0)
            return false;
        message.type = WindowMessage::Character;
        message.param = static_cast<unsigned char>(m_pendingText[m_pendingNext++]);
        return true;
    case SDL_MOUSEMOTION:
        message.type = WindowMessage::MouseMove;
        message.x = event.motion.x;
        message.y = event.motion.y;
        return true;
    default:
        return false;
    }
}

tRect CWindow::GetClientRect() const {
    int w = 0, h = 0;
    // The drawable size, not the window size, so on high-DPI displays the two can differ.
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return {0, 0, w, h};
}

tRect CWindow::GetWindowRect() const {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &w, &h);
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(m_window, &top, &left, &bottom, &right);
    // Example: window at (100, 50), 800 by 600, borders top 30 and 1 elsewhere gives {99, 20, 901,
    // 651}; borders SDL cannot report stay 0.
    return {x - left, y - top, x + w + right, y + h + bottom};
}

void CWindow::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(m_window, title.c_str());
}

void CWindow::SetClientSize(int width, int height) {
    SDL_SetWindowSize(m_window, width, height);
}

void CWindow::Centre() {
    SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

bool CWindow::SetFullscreen(bool fullscreen) {
    // Desktop fullscreen keeps the desktop's display mode; SDL_WINDOW_FULLSCREEN is also set in
    // that state, so IsFullscreen reports it.
    return SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool CWindow::IsFullscreen() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool CWindow::IsMinimised() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

void CWindow::ShowCursor(bool show) {
    // The cached state skips repeat SDL calls; it only knows changes made through this method.
    if (show == m_cursorShown)
        return;
    m_cursorShown = show;
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

void CWindow::ClipCursor(bool clip) {
    SDL_SetWindowGrab(m_window, clip ? SDL_TRUE : SDL_FALSE);
}
