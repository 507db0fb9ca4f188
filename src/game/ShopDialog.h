#pragma once

// The shop between two episodes: a dialog that sells lasers and their upgrades, rockets, armour
// upgrades and hull repairs, and battery upgrades. What the player picks goes into a basket that
// starts as a copy of the ship's state in the broker and is written back only by "Shop\Buy".
// The catalogue comes from the dialog's own XML, in the section of the game's difficulty.
// Closing kills the dialog's entity and sets "Game\bShopClosed"; the shop scene flies the ship
// out from there.

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/FrontendElement.h"

// What is on sale, read once when the shop opens.
struct tShopCatalogue {
    struct tLaserLevel {
        int32_t cost = 0;
        int32_t damage = 0;
    };
    struct tLaser {
        std::string name;
        std::vector<tLaserLevel> levels;
    };
    struct tRocket {
        std::string name;
        int32_t cost = 0;
        std::string damage;
    };
    // An armour level (amount = its full hull) or a battery level (amount = its capacity).
    struct tUpgrade {
        int32_t cost = 0;
        int32_t amount = 0;
    };

    // The "Easy", "Normal" or "High" section of `node` for difficulty 0, 1 or 2; empty for any
    // other difficulty or a missing section.
    void Read(const enXml& node, int difficulty);

    std::vector<tLaser> lasers;
    std::vector<tRocket> rockets;
    std::vector<tUpgrade> armor;
    std::vector<tUpgrade> battery;
};

// The ship as the player has shopped it so far.
struct tShopBasket {
    std::vector<int32_t> laserLevels; // levels owned per laser, 0 = not owned
    int32_t selectedLaser = 0;
    std::vector<int32_t> rockets; // rockets carried per type
    int32_t armorLevel = 1;       // armour levels owned; the entry at this index is on offer
    int32_t hitPoints = 2000;
    int32_t maxHitPoints = 2000;
    bool armorBought = false;
    int32_t repairAmount = 0;
    int32_t batteryLevel = 1;
    int32_t energy = 5000;
    int32_t maxEnergy = 5000;
    int32_t money = 0;
};

class CAIShopDialog final : public CAIDialog {
public:
    static constexpr uint32_t kNotEnoughMoneyColour = 0xFFFF0000u;
    static constexpr int kNotEnoughMoneyTicks = 90;

    // Records the game's progress (it is saved as it enters the shop), clears "Game\bShopClosed",
    // reads the catalogue and the ship's state and fills the controls.
    explicit CAIShopDialog(const enXml& node);
    // Hides the mouse cursor.
    ~CAIShopDialog() override;

    // Hidden while the ship flies in; then Escape (leave without buying), the pressed buttons and
    // the hover texts.
    void Tick() override;
    // Shows the mouse cursor in the middle of the screen while active.
    bool SetActive(bool active) override;

    // The basket := the ship's state in the broker, the lists as long as the catalogue's.
    void ReadShipState();
    // The basket into the broker; the ship leaves with a full battery.
    void WriteShipState() const;
    // Levels, prices, money, enabled states and the hull bar from the basket.
    void RefreshControls();
    // "Shop\Info" shows `text` for `ticks` ticks; a text with 0 ticks does not replace a timed one.
    void SetInfoText(const char* text, uint32_t argb, int ticks);
    // The info text of the first control under the mouse (empty when none).
    void UpdateHoverInfo();

    [[nodiscard]] const tShopCatalogue& GetCatalogue() const noexcept { return m_catalogue; }
    [[nodiscard]] const tShopBasket& GetBasket() const noexcept { return m_basket; }
    [[nodiscard]] int GetInfoTimer() const noexcept { return m_infoTimer; }

private:
    void HandleButton(const std::string& id);
    // Each answers whether the id was its button.
    bool HandleLaserButton(const std::string& id);
    bool HandleRocketButton(const std::string& id);
    bool HandleArmorOrBatteryButton(const std::string& id);
    void Repair(int32_t wanted);
    void NotEnoughMoney();
    // Kills the dialog's entity and tells the scene the shop is closed.
    void Close();
    // The levels of laser `index` owned in the basket (0 when the list is shorter).
    [[nodiscard]] int32_t OwnedLevels(size_t index) const noexcept;
    // The controls with a hover text, in the order they are looked at.
    enum class eHover {
        LaserIcon, LaserBuy, RocketIcon, RocketAdd, RocketRemove, ArmorIcon, ArmorProgress, Repair, RepairAll,
        ArmorUpgrade, BatteryIcon, BatteryUpgrade, Buy, Reset, Cancel
    };
    // The control exists and its entity, or one of its descendants, is under the mouse.
    [[nodiscard]] static bool IsUnderMouse(const char* id);
    // The info text of that control (`index`: the laser or rocket type, from 0).
    void ShowHover(eHover hover, int index);

    tShopCatalogue m_catalogue;
    tShopBasket m_basket;
    int m_infoTimer = 0;
    // Reused buffers, so the hover texts allocate nothing once the shop runs.
    std::string m_text;
    char m_format[256] = {};
};
