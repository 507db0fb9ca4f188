#pragma once

// The built-in player ("--autopilot"): it looks at the screen the way a person would (which
// menu is up and what has the focus, where the ship, the enemies, their shots and the bonuses
// are) and answers with hands only: keys, the pointer and typed text, written into the input
// devices at the start of every frame step. Everything it does therefore travels the player's
// own road (devices, controllers, the action state record, the menus) and lands in a recording
// like any other input. It passes the intro, starts a new game under its own name, plays,
// enters its high score after a game over and starts again. With cheats on it also presses the
// game's cheat keys, keeping its ship in health.
//
// It decides from the state of the previous tick only, so a --fixed-step run is the same run
// every time.

#include <array>
#include <cstdint>
#include <string>

#include "core/Math.h"
#include "input/InputFrameSource.h"

struct tAutopilotSettings {
    int difficulty = 1; // 0 Cadet, 1 Pilot, 2 Ace: what it picks for a new game
    bool cheat = false; // keep the ship alive with the cheat keys
};

class CAIFrontendControl;

class CAutopilot final : public CInputFrameSource {
public:
    // The name it types for a new game.
    static constexpr const char* kPlayerName = "Autopilot";

    explicit CAutopilot(const tAutopilotSettings& settings);

protected:
    void FillFrame(CInputDeviceManager& manager) override;

private:
    // One thing the flight logic looked at this tick.
    struct tTrack {
        int32_t id = 0;
        Vec3 centre{};
        Vec3 velocity{}; // per tick, from the previous look
        Vec3 halfSize{};
        uint32_t groups = 0;
    };
    static constexpr int kMaxTracks = 512;

    // A key held for this frame step; a tap is a key held for one frame step and then let go
    // for at least one, so that the game sees it pressed.
    void Hold(int scanCode);
    [[nodiscard]] bool TapReady() const noexcept { return m_tapCooldown == 0; }
    void Tap(int scanCode, int pause);

    // The menus, splash screens and clips: true when one of them had the hands this frame step.
    bool PlayMenus(CInputDeviceManager& manager);
    // Moves the focus to `controlId` with Tab and presses it with Enter: true on the press.
    bool Press(const std::string& activeId, const char* controlId);
    // The shop: mend the hull, buy the next laser level when the money covers it, then buy.
    void Shop(const std::string& activeId);
    // Press() for one shopping step; true also when the focus never reaches the button (the
    // step is then given up).
    bool PressInShop(const std::string& activeId, const char* controlId);
    [[nodiscard]] const CAIFrontendControl* FindShown(const char* controlId) const;
    // The screen `dialogId` is up and shows its control `controlId`.
    [[nodiscard]] bool IsPromptShown(const char* dialogId, const char* controlId) const;
    // The number a control shows (a price, the money), -1 when it shows none.
    [[nodiscard]] int ReadNumberShown(const char* controlId) const;

    // In the game: looks at the field, steers, shoots, switches weapons, keeps the cheats on.
    void Fly();
    void LookAtField();
    void PointShipAt(float u, float v);
    void HandleWeapons(bool targetInLine, bool targetInZone);
    void HandleCheats();
    // How bad lane `u` is to be in, from the tracks.
    [[nodiscard]] float LaneCost(float u, float aimX, float shipX) const;

    tAutopilotSettings m_settings;
    CScriptedInputBackend* m_hands = nullptr;
    int m_tapCooldown = 0;
    bool m_anyKeyDown = false;
    int m_shopStep = 0;
    int m_shopTabs = 0; // focus moves made for the current shopping step
    int m_rocketCooldown = 0;
    int m_switchCooldown = 0;

    // Tracks of this look and of the one before, by entity id (ascending).
    std::array<tTrack, kMaxTracks> m_tracks{};
    std::array<tTrack, kMaxTracks> m_previous{};
    int m_trackCount = 0;
    int m_previousCount = 0;
    Vec3 m_ship{};
    Vec3 m_shipHalfSize{1.0f, 1.0f, 1.0f};
    bool m_shipSeen = false;
    std::string m_scratch; // broker texts read without a new allocation every frame step
};
