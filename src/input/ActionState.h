#pragma once

// The action state record: what the player asks for in this frame step, written once per frame
// step by the input controllers (before the tick) and read by the steering, the weapons, the game
// flow and the shop. One instance lives inside the application object; readers keep a pointer.

#include <initializer_list>

// One action's button: down now, went down this frame step, went up this frame step.
struct tButtonState {
    bool bDown = false;
    bool bPressed = false;
    bool bReleased = false;

    void Clear() noexcept { bDown = bPressed = bReleased = false; }
};

inline constexpr int kDeveloperAxisCount = 3;

struct tActionState {
    // +1 while Left / Up is down, -1 while Right / Down is down (both held: 0).
    float fKeyboardX = 0.0f;
    float fKeyboardY = 0.0f;
    tButtonState Left;
    tButtonState Right;
    tButtonState Up;
    tButtonState Down;

    // Developer slots. No controller binds them, so they stay at rest; the frame step still
    // derives the axes from the nudge pairs and toggles fast-forward on a press.
    float fDeveloperAxis[kDeveloperAxisCount] = {};
    tButtonState DeveloperNudgeIncrease[kDeveloperAxisCount];
    tButtonState DeveloperNudgeDecrease[kDeveloperAxisCount];
    tButtonState DeveloperCamera;
    tButtonState DeveloperDeviceSettings;
    tButtonState DeveloperFastForward;
    bool bFastForward = false; // ten ticks per frame step while set

    tButtonState PauseGame;
    tButtonState Escape;
    tButtonState CheatLife;
    tButtonState CheatMoney;
    tButtonState ChangeLaser;
    tButtonState NextRocket;
    tButtonState PreviousRocket;
    tButtonState Shoot;
    tButtonState ShootRocket;

    float fMouseX = 0.0f; // relative motion this frame step, already divided by 7
    float fMouseY = 0.0f;
    tButtonState MouseShoot;
    tButtonState MouseShootRocket;

    float fJoystickX = 0.0f; // axis position (-100..100) divided by 7
    float fJoystickY = 0.0f;
    tButtonState JoystickShoot;
    tButtonState JoystickShootRocket;

    // Set by any reader that wants the next frame step without input (a laser change, the help
    // dialog, a windowed/fullscreen switch); the frame step clears it after one step.
    bool bSuppressInput = false;

    // Start of a frame step: every axis to 0 and every button state cleared. The fast-forward
    // and suppression flags are kept.
    void ClearFrame() noexcept {
        fKeyboardX = fKeyboardY = 0.0f;
        fMouseX = fMouseY = 0.0f;
        fJoystickX = fJoystickY = 0.0f;
        for (float& axis : fDeveloperAxis)
            axis = 0.0f;
        for (tButtonState* button : {&Left,
                                     &Right,
                                     &Up,
                                     &Down,
                                     &DeveloperCamera,
                                     &DeveloperDeviceSettings,
                                     &DeveloperFastForward,
                                     &PauseGame,
                                     &Escape,
                                     &CheatLife,
                                     &CheatMoney,
                                     &ChangeLaser,
                                     &NextRocket,
                                     &PreviousRocket,
                                     &Shoot,
                                     &ShootRocket,
                                     &MouseShoot,
                                     &MouseShootRocket,
                                     &JoystickShoot,
                                     &JoystickShootRocket})
            button->Clear();
        for (int i = 0; i < kDeveloperAxisCount; ++i) {
            DeveloperNudgeIncrease[i].Clear();
            DeveloperNudgeDecrease[i].Clear();
        }
    }
};
