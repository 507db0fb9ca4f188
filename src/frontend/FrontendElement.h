#pragma once

// The behaviours menus are made of. A dialog entity carries a CAIDialog (or a subclass); each
// widget is a child entity carrying one control. Both register with the frontend manager under
// their "sID" when built from XML and unregister when destroyed.

#include <cstdint>
#include <string>
#include <string_view>

#include "entities/AI.h"
#include "frontend/FrontendInput.h"

class CEntity;

class CAIFrontendElement : public C_AI {
public:
    explicit CAIFrontendElement(const enXml& node);

    // Base: refuses.
    virtual bool SetActive(bool active);

    [[nodiscard]] const std::string& GetID() const noexcept { return sID; }

protected:
    std::string sID;
};

class CAIFrontendControl : public CAIFrontendElement {
public:
    explicit CAIFrontendControl(const enXml& node);

    // Moves the focus by Tab, Shift+Tab, the arrows or the gamepad's D-pad and stick; a control
    // whose entity is hidden gives the focus up instead.
    virtual void HandleNavigation();
    virtual bool Unpress() { return false; }
    virtual bool Press() { return false; }
    [[nodiscard]] virtual bool IsFocusable() const { return false; }

    [[nodiscard]] const std::string& GetOwnerID() const noexcept { return sOwnerID; }
    // The ID this control's link names for a move (empty for none).
    [[nodiscard]] const std::string& GetLink(eMenuMove move) const noexcept;
    // Whether the frontend manager's active control is this one.
    [[nodiscard]] bool HasFocus() const;
    // Whether the control may act now: no owner, or its owner is the current dialog.
    [[nodiscard]] bool OwnerIsCurrent() const;
    // Whether the nearest flat element under the mouse is this entity or a direct child.
    [[nodiscard]] bool IsHovered() const;

protected:
    std::string sOwnerID;
    std::string sNextID;
    std::string sPreviousID;
    std::string sUpID;
    std::string sDownID;
    std::string sLeftID;
    std::string sRightID;
};

class CAIDialog : public CAIFrontendElement {
public:
    // Registers with the frontend manager.
    explicit CAIDialog(const enXml& node);
    // Unregisters.
    ~CAIDialog() override;

    // Escape handling only.
    void Tick() override;
    // Stores the state; on activation gives the focus to this dialog's first focusable control
    // unless one of its controls holds it already (so keys and a gamepad alone can drive it).
    bool SetActive(bool active) override;
    [[nodiscard]] virtual bool CanSwitchTo() { return true; }
    // Switches to "sSwitchToByEscape" when active and Escape (or the gamepad's B) was pressed.
    virtual void HandleEscape();

    [[nodiscard]] bool IsActive() const noexcept { return bActive; }
    // The owning entity's visibility (recomputed down its subtree) and alpha (recursive).
    void SetVisible(bool visible);
    void SetAlpha(uint8_t alpha);

    // Helpers for dialogs; each answers whether it acted.
    static bool SetControlText(std::string_view id, const std::string& text);
    static bool SetControlTextColor(std::string_view id, uint32_t argb);
    static bool EnableControl(std::string_view id, bool enabled);

protected:
    // Gives the focus to the first control of this dialog that accepts it.
    void FocusFirstControl();

    std::string sSwitchToByEscape;
    bool bActive = false;
};
