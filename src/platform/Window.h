#pragma once

// The game's one window (SDL2, OpenGL-capable) and its event pump. SDL's events are turned into
// the application frame's window messages: our own small table, not the host's.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

enum class WindowMessage : uint8_t {
    SizeMinimised,
    SizeMaximised,
    SizeRestored,
    SizeChanged, // the client area was resized by someone else (window manager, tiling)
    Activate,    // param: 1 activated, 0 deactivated
    Paint,
    Close,
    KeyDown,   // param: SDL scancode
    Character, // param: the character (Latin-1 byte)
    MouseMove, // x, y: client coordinates
    Command,   // param: command id
    Quit,      // param: exit code; ends the message loop
};

struct tWindowMessage {
    WindowMessage type = WindowMessage::Paint;
    uint32_t param = 0;
    int32_t x = 0;
    int32_t y = 0;
};

// Commands the window sends: Alt+Enter toggles windowed/fullscreen; the exit command closes.
inline constexpr uint32_t kCommandToggleFullscreen = 40003;
inline constexpr uint32_t kCommandExit = 40006;

struct tDisplayMode {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    int bitsPerPixel = 0;
    uint32_t format = 0; // the host's pixel format id; equal ids are the same format

    [[nodiscard]] bool operator==(const tDisplayMode& o) const noexcept {
        return width == o.width && height == o.height && refreshRate == o.refreshRate && format == o.format;
    }
};

// The typed character of an editing key (SDL key code): 8 Backspace, 13 Enter, 27 Escape; 0 for
// every other key.
[[nodiscard]] char ControlCharacterOf(int sdlKeycode) noexcept;

struct tRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int Width() const noexcept { return right - left; }
    [[nodiscard]] int Height() const noexcept { return bottom - top; }
};

class CWindow {
public:
    // Starts SDL's video. `offscreen`: the offscreen driver (no display needed, GL through EGL).
    // False without a usable display; safe to call again.
    [[nodiscard]] static bool InitVideo(bool offscreen);
    static void ShutdownVideo();
    [[nodiscard]] static bool IsVideoStarted();
    // Display modes of the first display at or above the given size and colour depth, best first.
    [[nodiscard]] static std::vector<tDisplayMode> EnumerateDisplayModes(int minWidth, int minHeight,
                                                                         int minBits);
    // The desktop's current mode; false without video.
    [[nodiscard]] static bool GetDesktopMode(tDisplayMode& mode);

    // A visible window with the given client size, centred, that the player can resize and
    // maximise (the picture is letterboxed into whatever size it gets); requests a
    // depth buffer of `depthBits` and a stencil of `stencilBits`. Null on failure.
    [[nodiscard]] static std::unique_ptr<CWindow> Create(const std::string& title, int clientWidth,
                                                         int clientHeight, int depthBits, int stencilBits);
    ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Next message without waiting; false when none waits.
    [[nodiscard]] bool PeekMessage(tWindowMessage& message);
    // Waits up to `timeoutMs` for the next message.
    [[nodiscard]] bool WaitMessage(tWindowMessage& message, uint32_t timeoutMs);

    [[nodiscard]] SDL_Window* GetNativeHandle() const noexcept { return m_window; }
    // Client area in client coordinates (0, 0, width, height) in drawable pixels.
    [[nodiscard]] tRect GetClientRect() const;
    // Outer rectangle in screen coordinates.
    [[nodiscard]] tRect GetWindowRect() const;
    void SetTitle(const std::string& title);
    void SetClientSize(int width, int height);
    void Centre();
    // Desktop fullscreen (no display mode change) or back to a window; false when refused.
    [[nodiscard]] bool SetFullscreen(bool fullscreen);
    [[nodiscard]] bool IsFullscreen() const;
    [[nodiscard]] bool IsMinimised() const;
    void ShowCursor(bool show);
    [[nodiscard]] bool IsCursorShown() const noexcept { return m_cursorShown; }
    // Keeps the pointer inside the window while set.
    void ClipCursor(bool clip);

private:
    explicit CWindow(SDL_Window* window) : m_window(window) {}
    bool Translate(const void* event, tWindowMessage& message);

    SDL_Window* m_window = nullptr;
    bool m_cursorShown = true;
    // Characters of one text event still to be handed out, one message each.
    char m_pendingText[32] = {};
    int m_pendingCount = 0;
    int m_pendingNext = 0;
};
