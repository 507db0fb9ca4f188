#pragma once

// The clickable and labelled controls: buttons, check boxes and static texts. Their look is
// their entity subtree: they show the child named after their state and write text into
// text-label entities.

#include <cstdint>
#include <string>

#include "data/MessageQueue.h"
#include "frontend/FrontendElement.h"

// Shows exactly the direct children whose name equals `stateName` (case ignored).
void ShowStateChild(CEntity& owner, const char* stateName);

class CAIButton : public CAIFrontendControl {
public:
    enum eState : int { Normal = 0, HighLighted = 1, Pressed = 2, Disabled = 3 };

    // Messages: "ButtonPressed(sID)" first, then every "sMessage" child. Registers.
    explicit CAIButton(const enXml& node);
    ~CAIButton() override;

    // The look, then keyboard (or gamepad) activation and the mouse: a key fires on press, a
    // click on release over the button.
    void Tick() override;
    bool SetActive(bool active) override;
    bool Unpress() override;
    bool Press() override;
    [[nodiscard]] bool IsFocusable() const override;

    // The text and colour of every text label of the button's subtree.
    void SetText(const std::string& text);
    void SetTextColor(uint32_t argb);
    void SetEnabled(bool enabled);

    [[nodiscard]] eState GetState() const noexcept { return state; }
    [[nodiscard]] const tMessageList& GetMessages() const noexcept { return messages; }

private:
    // Focus, post, click sound, input delay: what a key press on the focused button does.
    void Activate();
    // Posts again while the key or mouse button is held: after "iFirstDelay", then every
    // repeat delay, which halves every "iDoubleSpeedDelay" ticks down to 2.
    void RepeatStep();
    void PlayClick() const;

    tMessageList messages;
    int iProcessInputDelay = 0;
    int iFirstDelay = 0;
    int iDelay = 0;
    int iDoubleSpeedDelay = 0;
    std::string sButtonClickSound;
    std::string sMouseCursor;

    eState state = Normal;
    bool bPressed = false;
    int inputDelayLeft = 0;
    int repeatDelay = 0;
    int ticksSinceRepeat = 0;
    int ticksSinceSpeedUp = 0;
    bool bRepeating = false;
    // The repeat step runs once a tick even when a key and a mouse button are both held.
    bool bRepeatedThisTick = false;
    bool bWasHovered = false;
};

class CAICheckBox : public CAIFrontendControl {
public:
    enum eState : int { Checked = 0, Unchecked = 1, Disabled = 2 };

    explicit CAICheckBox(const enXml& node);
    ~CAICheckBox() override;

    // The look, then Space / Enter / A on focus or a click toggles and posts "ButtonPressed".
    void Tick() override;
    bool SetActive(bool /*active*/) override { return state != Disabled; }
    [[nodiscard]] bool IsFocusable() const override;

    [[nodiscard]] bool IsChecked() const noexcept { return state == Checked; }
    void SetChecked(bool checked) { state = checked ? Checked : Unchecked; }
    [[nodiscard]] eState GetState() const noexcept { return state; }

private:
    void Toggle();

    eState state = Unchecked;
};

// A text set by dialogs; no input.
class CAIStatic : public CAIFrontendControl {
public:
    explicit CAIStatic(const enXml& node);
    ~CAIStatic() override;

    void Tick() override {}
    void SetText(const std::string& text);
    void SetTextColor(uint32_t argb);
};
