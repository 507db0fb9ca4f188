#pragma once

// The options screen (volumes, joystick, shadows, display mode) and the three control
// configuration screens (key pickers and a sensitivity slider each).

#include <string>
#include <vector>

#include "frontend/FrontendElement.h"
#include "platform/Window.h"

class CAIOptionsDialog : public CAIDialog {
public:
    // Sizes the options offer.
    static constexpr int kModeSizes[4][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};

    explicit CAIOptionsDialog(const enXml& node) : CAIDialog(node) {}

    // Reloads modes, volumes and switches, except when coming back from a configuration screen.
    bool SetActive(bool active) override;
    void Tick() override;

    // The modes on offer out of a display's list: the four sizes above over 40 Hz, each size and
    // rate once, in display order; a display offering none of them offers its own modes, still
    // over 40 Hz, or of a rate it does not tell.
    [[nodiscard]] static std::vector<tDisplayMode> FilterModes(const std::vector<tDisplayMode>& modes);
    [[nodiscard]] const std::vector<tDisplayMode>& GetModes() const noexcept { return modes; }
    [[nodiscard]] int GetSelectedMode() const noexcept { return selected; }
    [[nodiscard]] bool IsWindowedChosen() const noexcept { return bWindowed; }

private:
    void Reload();
    void HandleButton(const std::string& id);
    void NextResolution();
    void NextFrequency();
    void RefreshLabels();
    void Back();
    void Apply();

    std::vector<tDisplayMode> modes;
    int selected = 0;
    bool bWindowed = true;
    float musicShown = 0.0f;
    float musicApplied = 0.0f;
    float soundShown = 0.0f;
    float soundApplied = 0.0f;
    bool bJoystick = false;
    bool bShadows = false;
    bool bSoundChanged = false;
    bool bSkipReload = false;
};

class CAIConfigureControlsDialog : public CAIDialog {
public:
    // `prefix` is the start of the screen's control IDs ("ConfigKeyboard").
    CAIConfigureControlsDialog(const enXml& node, std::string prefix) : CAIDialog(node), m_prefix(std::move(prefix)) {}

    void Tick() override;
    // The slider's value into the device's sensitivity option, and back.
    virtual void SaveSensitivity() = 0;
    virtual void LoadSensitivity() = 0;
    virtual void HandleButton(const std::string& id);

protected:
    [[nodiscard]] std::string SliderID() const { return m_prefix + "\\Sensivity"; }
    [[nodiscard]] float GetSliderValue(float fallback) const;
    void SetSliderValue(float value) const;
    // Reset (discard) or Apply (keep) every key picker of this screen.
    void ForEachPicker(bool apply) const;

private:
    std::string m_prefix;
    bool bFirstTick = true;
};

class CAIConfigureKeyboardDialog final : public CAIConfigureControlsDialog {
public:
    explicit CAIConfigureKeyboardDialog(const enXml& node) : CAIConfigureControlsDialog(node, "ConfigKeyboard") {}
    void SaveSensitivity() override;
    void LoadSensitivity() override;
};

class CAIConfigureMouseDialog final : public CAIConfigureControlsDialog {
public:
    explicit CAIConfigureMouseDialog(const enXml& node) : CAIConfigureControlsDialog(node, "ConfigMouse") {}
    void SaveSensitivity() override;
    void LoadSensitivity() override;
};

class CAIConfigureJoystickDialog final : public CAIConfigureControlsDialog {
public:
    explicit CAIConfigureJoystickDialog(const enXml& node) : CAIConfigureControlsDialog(node, "ConfigJoystick") {}
    void SaveSensitivity() override;
    void LoadSensitivity() override;
};
