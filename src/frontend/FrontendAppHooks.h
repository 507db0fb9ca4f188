#pragma once

// What the menus need of the application above them (display modes, the windowed switch, the
// video state), as plain functions the application installs at start-up. Without them the
// options show no modes and apply nothing.

#include <vector>

#include "platform/Window.h"

struct tFrontendAppHooks {
    // The display's modes, in the order the display lists them.
    std::vector<tDisplayMode> (*EnumerateDisplayModes)() = nullptr;
    // The fullscreen mode in use or chosen, and whether the game runs in a window.
    bool (*GetCurrentDisplay)(tDisplayMode& mode, bool& windowed) = nullptr;
    // Switches to a window, or to fullscreen in `mode`.
    void (*ApplyDisplay)(bool windowed, const tDisplayMode& mode) = nullptr;
    // A video is playing over the game.
    bool (*IsVideoPlaying)() = nullptr;
};

// The process-wide hooks; assign fields to install, assign {} to remove.
[[nodiscard]] tFrontendAppHooks& GetFrontendAppHooks() noexcept;
