/*
 * Runs the shop screen as a loop over one basket. The constructor reads the catalogue for the
 * current difficulty and copies the ship's state out of the broker. Each Tick then turns button
 * messages into basket changes and redraws every control from the basket. Prices are checked and
 * money is taken only inside the basket. Buy copies the basket back through WriteShipState, while
 * Cancel, Reset and Escape throw it away by reading the broker again. One info line is shared: a
 * timed refusal message has priority, and the hover text of the control under the mouse takes over
 * once its timer runs out.
 */
#include "game/ShopDialog.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "core/Hash.h"
#include "data/Broker.h"
#include "data/Localisation.h"
#include "data/MessageQueue.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/HitManager.h"
#include "frontend/FrontendInput.h"
#include "frontend/Controls.h"
#include "frontend/FrontendManager.h"
#include "frontend/ValueControls.h"
#include "game/GameManager.h"
#include "game/GameStats.h"
#include "input/ActionState.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "sound/MusicManager.h"

namespace {

// Indexed directly by the difficulty level; Read accepts only 0, 1 or 2, so an index outside this
// table is never used.
constexpr const char* kSections[] = {"Easy", "Normal", "High"};
// ReadShipState adds up each of these parts and its "<part>_Max" partner to get the hull's current
// and full hit points.
constexpr const char* kHullParts[] = {"Cabin", "WingR", "WingL", "EngineR", "EngineL", "RocketR", "RocketL"};
// The screen has places for this many lasers and rocket types.
constexpr int kScreenSlots = 5;

// Narrows a 64-bit sum back to 32 bits by saturating instead of wrapping, so 3,000,000,000 becomes
// 2147483647 and cannot turn negative.
[[nodiscard]] int32_t ClampToInt32(int64_t value) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The value starts at 0 and the lookup's result is ignored, so 0 is what comes back unless the
// lookup writes a value.
[[nodiscard]] int32_t SubInt(const enXml& node, const char* name) {
    int value = 0;
    (void)node.GetIntSubParameter(name, value);
    return value;
}

// The children "<prefix>1", "<prefix>2", ... of `parent` until the first missing number.
template <class F>
void ForEachNumbered(const enXml* parent, const char* prefix, F&& visit) {
    // A missing parent (for example a FindChild that found nothing) visits nothing, so callers can
    // pass a lookup result straight in.
    if (!parent)
        return;
    char name[48];
    // Numbering starts at 1 and stops at the first gap: with Laser1, Laser2 and Laser4 only the
    // first two are visited.
    for (int i = 1;; ++i) {
        std::snprintf(name, sizeof name, "%s%i", prefix, i);
        const enXml* child = parent->FindChild(name);
        if (!child)
            return;
        visit(*child);
    }
}

// Each "LevelN" child becomes one entry in file order, so entry k is the (k+1)-th level;
// `amountName` selects iHitPoints for armour or iEnergy for the battery.
[[nodiscard]] std::vector<tShopCatalogue::tUpgrade> ReadUpgrades(const enXml* list, const char* amountName) {
    std::vector<tShopCatalogue::tUpgrade> upgrades;
    ForEachNumbered(list, "Level", [&](const enXml& level) {
        upgrades.push_back({SubInt(level, "iCost"), SubInt(level, amountName)});
    });
    return upgrades;
}

// A level read from the broker: anything below 0 is 0 (nothing owned).
[[nodiscard]] int32_t OwnedCount(const enXml& node, const char* name) {
    // Example: a stored -3 becomes 0, so a bad record counts as nothing owned and the purchase
    // indexing that follows never goes negative.
    return std::max(0, SubInt(node, name));
}

// The catalogue entry `index` when it exists.
template <class T>
[[nodiscard]] const T* Entry(const std::vector<T>& list, int64_t index) noexcept {
    // Takes a 64-bit index so both negative values and values past the end give nullptr. For a
    // list of 3 levels with 3 owned, the result is nullptr, which callers read as everything
    // already bought.
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

// The entry a hover text describes: the one on offer, or the last one when all are owned.
template <class T>
[[nodiscard]] const T* OfferedOrLast(const std::vector<T>& list, int64_t owned) noexcept {
    // The owned count is clamped to the list: with 3 levels, owned 3 or more describes entry 2 and
    // a negative count describes entry 0.
    return list.empty() ? nullptr : &list[static_cast<size_t>(std::clamp<int64_t>(owned, 0, int64_t(list.size()) - 1))];
}

[[nodiscard]] const char* Localised(const char* key) {
    return CLocalisation::GetInstance().Translate(key);
}

// Builds the expected id from `format` and `number` and compares it without regard to case, the
// same way button ids are matched elsewhere.
[[nodiscard]] bool IdIs(const std::string& id, const char* format, int number) {
    char expected[48];
    std::snprintf(expected, sizeof expected, format, number);
    return EqualsNoCase(id, expected);
}

// The control with that ID without the manager's lookup warning: the hover list names every
// place of the screen, and a screen may leave some out.
[[nodiscard]] CAIFrontendControl* FindControlQuiet(const char* id) {
    // A linear search over all the manager's controls, so missing ids return nullptr silently.
    for (CAIFrontendControl* control : CFrontendManager::GetInstance().GetControls())
        if (EqualsNoCase(control->GetID(), id))
            return control;
    return nullptr;
}

// Places of the screen that the catalogue leaves empty cannot be used.
void DisableEmptyPlaces(size_t used, std::initializer_list<const char*> formats) {
    // Example: with 3 entries in the catalogue, only places 4 and 5 get disabled; a catalogue with
    // 5 or more entries disables nothing.
    char id[48];
    for (size_t number = used + 1; number <= static_cast<size_t>(kScreenSlots); ++number)
        for (const char* format : formats) {
            std::snprintf(id, sizeof id, format, static_cast<int>(number));
            // The dynamic_cast skips ids that are missing or are not buttons.
            if (auto* button = dynamic_cast<CAIButton*>(FindControlQuiet(id)))
                button->SetEnabled(false);
        }
}

// Escape as the game's action record has it: quiet while input is blocked or suppressed, and
// never the pad's B, which fires rockets in play (a player still firing as the screen comes up
// would lose the visit; the pad leaves by "Cancel"). An Escape held since the screen came up does
// not count, as for every dialog.
// What the trader answers a press with, over the button's click: a deal, a refund, a refusal.
void PlayDealSound(const char* name) {
    (void)GetMusicManager().PlaySoundByName(name);
}

// Returns false when there is no controller manager or no action state. A press still counts when
// the keyboard or the frontend manager is missing, because then the held-over test cannot run.
[[nodiscard]] bool EscapeActionPressed() {
    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    const tActionState* actions = controllers ? controllers->GetActionState() : nullptr;
    if (!actions || !actions->Escape.bPressed)
        return false;
    const CInputDeviceKeyboard* keyboard = MenuInput::Keyboard();
    const CFrontendManager* frontend = CFrontendManager::PeekInstance();
    return !(keyboard && frontend && frontend->IsHeldOver(*keyboard, kScanEscape));
}

// Formats the numbered control id and writes `value` to it as decimal text.
void SetNumber(const char* format, int index, int64_t value) {
    char id[48];
    std::snprintf(id, sizeof id, format, index);
    CAIDialog::SetControlText(id, std::to_string(value));
}

} // namespace

// Starts from an empty catalogue, so an unknown difficulty or a missing section leaves every list
// empty; the screen then disables all numbered places and every upgrade button.
void tShopCatalogue::Read(const enXml& node, int difficulty) {
    *this = {};
    const enXml* section = difficulty >= 0 && difficulty < 3 ? node.FindChild(kSections[difficulty]) : nullptr;
    if (!section)
        return;
    // Each laser gets one level per "LevelN" child, holding a cost and a damage value; a laser
    // with no levels stays listed but has nothing on offer.
    ForEachNumbered(section->FindChild("Lasers"), "Laser", [&](const enXml& laserNode) {
        tLaser& laser = lasers.emplace_back();
        laserNode.GetStringAttribute("Name", laser.name);
        ForEachNumbered(&laserNode, "Level", [&](const enXml& level) {
            laser.levels.push_back({SubInt(level, "iCost"), SubInt(level, "iDamage")});
        });
    });
    ForEachNumbered(section->FindChild("Rockets"), "Rocket", [&](const enXml& rocketNode) {
        tRocket& rocket = rockets.emplace_back();
        rocketNode.GetStringAttribute("Name", rocket.name);
        // A rocket has a single price; its damage is kept as a string because it is only printed
        // in the hover text.
        rocket.cost = SubInt(rocketNode, "iCost");
        (void)rocketNode.GetStringSubParameter("sDamage", rocket.damage);
    });
    armor = ReadUpgrades(section->FindChild("Armor"), "iHitPoints");
    battery = ReadUpgrades(section->FindChild("Battery"), "iEnergy");
}

// Order matters here: the catalogue must be read before ReadShipState, which pads the basket's
// lists to the catalogue's lengths, and both must come before RefreshControls fills the screen
// from them.
CAIShopDialog::CAIShopDialog(const enXml& node) : CAIDialog(node) {
    gaGameManager& game = gaGameManager::GetInstance();
    game.RecordProgress();
    GetBroker().SetBoolSubParameter("Game\\bShopClosed", false);
    m_catalogue.Read(node, game.GetDifficultyLevel());
    ReadShipState();
    RefreshControls();
}

CAIShopDialog::~CAIShopDialog() {
    // PeekInstance is used instead of GetInstance, so destruction does nothing when no frontend
    // manager exists.
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->HideMouseCursor();
}

bool CAIShopDialog::SetActive(bool active) {
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    if (active) {
        frontend.ShowMouseCursor();
        // The cursor is placed at the point 320,240 each time the dialog becomes active.
        frontend.SetMouseCursorPosition(320.0f, 240.0f);
    } else {
        frontend.HideMouseCursor();
    }
    return CAIDialog::SetActive(active);
}

void CAIShopDialog::ReadShipState() {
    // Only the lists, the purchase flags and the money are cleared. Armour, battery, hull and
    // energy keep their current values unless the broker supplies new ones below.
    tShopBasket& basket = m_basket;
    basket.laserLevels.clear();
    basket.rockets.clear();
    basket.armorBought = false;
    basket.repairAmount = 0;
    basket.money = 0;
    const CBroker& broker = GetBroker();
    // Laser levels are collected in broker order, so basket index i corresponds to "Laser(i+1)" in
    // both the broker and the catalogue.
    ForEachNumbered(broker.FindNode("Zevezodoz\\State\\Lasers"), "Laser",
                    [&](const enXml& laser) { basket.laserLevels.push_back(OwnedCount(laser, "iLevel")); });
    (void)broker.GetIntSubParameter("Zevezodoz\\Weapons\\iLaserType", basket.selectedLaser);
    ForEachNumbered(broker.FindNode("Zevezodoz\\State\\Rockets"), "Rocket",
                    [&](const enXml& rocket) { basket.rockets.push_back(OwnedCount(rocket, "iNumber")); });
    // The level is read only when the node has an iLevel child; otherwise the basket keeps the
    // value it already had (1 on a fresh basket).
    if (const enXml* armor = broker.FindNode("Zevezodoz\\State\\Armor"); armor && armor->FindChild("iLevel"))
        basket.armorLevel = OwnedCount(*armor, "iLevel");
    if (const enXml* battery = broker.FindNode("Zevezodoz\\State\\Battery"); battery && battery->FindChild("iLevel"))
        basket.batteryLevel = OwnedCount(*battery, "iLevel");
    if (const enXml* hitPoints = broker.FindNode("Zevezodoz\\HitPoints")) {
        int64_t current = 0;
        int64_t full = 0;
        std::string maxName;
        // The sums use 64 bits so seven large part values cannot overflow before ClampToInt32
        // narrows them.
        for (const char* part : kHullParts) {
            current += SubInt(*hitPoints, part);
            maxName.assign(part).append("_Max");
            full += SubInt(*hitPoints, maxName.c_str());
        }
        basket.hitPoints = ClampToInt32(current);
        basket.maxHitPoints = ClampToInt32(full);
    }
    if (const enXml* weapons = broker.FindNode("Zevezodoz\\Weapons")) {
        (void)weapons->GetIntSubParameter("iEnergy", basket.energy);
        (void)weapons->GetIntSubParameter("iMaxEnergy", basket.maxEnergy);
    }
    (void)broker.GetIntSubParameter("Zevezodoz\\Score\\iMoney", basket.money);
    // Padding with zeros makes every catalogue index valid in the basket, which the button
    // handlers rely on when they index m_basket.laserLevels[i] and m_basket.rockets[i] directly.
    // The lists are only ever grown here, never cut down.
    if (basket.laserLevels.size() < m_catalogue.lasers.size())
        basket.laserLevels.resize(m_catalogue.lasers.size(), 0);
    if (basket.rockets.size() < m_catalogue.rockets.size())
        basket.rockets.resize(m_catalogue.rockets.size(), 0);
}

void CAIShopDialog::WriteShipState() const {
    CBroker& broker = GetBroker();
    char name[48];
    // Levels are written back under "LaserN\iLevel" using the same 1-based numbering that
    // ReadShipState reads.
    enXml& lasers = *broker.FindNode("Zevezodoz\\State\\Lasers", true);
    for (size_t i = 0; i < m_basket.laserLevels.size(); ++i) {
        std::snprintf(name, sizeof name, "Laser%zu\\iLevel", i + 1);
        lasers.SetIntSubParameter(name, m_basket.laserLevels[i]);
    }
    // The ship fires the selected laser: one it does not own (a damaged record) gives way to the
    // first laser it owns, so no level below 1 is ever selected.
    const int32_t* selected = Entry(m_basket.laserLevels, m_basket.selectedLaser);
    int32_t laserType = m_basket.selectedLaser;
    if (!selected || *selected < 1) {
        const auto owned = std::find_if(m_basket.laserLevels.begin(), m_basket.laserLevels.end(),
                                        [](int32_t level) { return level >= 1; });
        selected = owned == m_basket.laserLevels.end() ? nullptr : &*owned;
        // When no laser is owned, `owned` is the end and laserType equals the list size; it is not
        // written because `selected` is then null.
        laserType = static_cast<int32_t>(owned - m_basket.laserLevels.begin());
    }
    if (selected) {
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iLaserType", laserType);
        // The stored level is counted from 0 while the basket counts owned levels from 1, so
        // owning 3 levels writes 2.
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", *selected - 1);
    }

    enXml& rockets = *broker.FindNode("Zevezodoz\\State\\Rockets", true);
    for (size_t i = 0; i < m_basket.rockets.size(); ++i) {
        std::snprintf(name, sizeof name, "Rocket%zu\\iNumber", i + 1);
        rockets.SetIntSubParameter(name, m_basket.rockets[i]);
    }
    int rocketType = 0;
    (void)broker.GetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", rocketType);
    const int64_t types = static_cast<int64_t>(m_basket.rockets.size());
    // The rocket type is replaced only when the selected type is missing or has none left, and
    // only if some type still has rockets.
    const int32_t* current = Entry(m_basket.rockets, rocketType);
    if (types > 0 && !(current && *current > 0)) {
        // Cyclic from the type after the selected one; a selection outside the list starts at 0.
        const int64_t start = current ? rocketType : -1;
        for (int64_t step = 1; step <= types; ++step) {
            // Example with types = 3, rocketType = 1 and counts {2,0,0}: the start is 1, so
            // candidates 2 and then 0 are tried, and type 0 is chosen. With rocketType = 7 the
            // start is -1, so candidates 0, 1 and 2 are tried in that order.
            const int64_t candidate = (start + step) % types;
            if (m_basket.rockets[static_cast<size_t>(candidate)] > 0) {
                broker.SetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", static_cast<int>(candidate));
                break;
            }
        }
    }

    broker.SetIntSubParameter("Zevezodoz\\State\\Armor\\iLevel", m_basket.armorLevel);
    broker.SetIntSubParameter("Zevezodoz\\State\\Battery\\iLevel", m_basket.batteryLevel);
    if (m_basket.armorBought)
        broker.SetIntSubParameter("Zevezodoz\\HitPoints\\iInitialHPs", m_basket.maxHitPoints);
    if (m_basket.repairAmount != 0)
        broker.SetIntSubParameter("Zevezodoz\\HitPoints\\iAdditionalHPs", m_basket.repairAmount);
    // Writing maxEnergy to both keys is what gives the ship a full battery whenever Buy is
    // pressed.
    broker.SetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", m_basket.maxEnergy);
    broker.SetIntSubParameter("Zevezodoz\\Weapons\\iMaxEnergy", m_basket.maxEnergy);
    // The starting value is the basket's own money, so a missing broker entry counts as 0 spent.
    int moneyBefore = m_basket.money;
    (void)broker.GetIntSubParameter("Zevezodoz\\Score\\iMoney", moneyBefore);
    if (CGameStats* stats = CGameStats::Active())
        stats->CountMoneySpent(moneyBefore - m_basket.money);
    broker.SetIntSubParameter("Zevezodoz\\Score\\iMoney", m_basket.money);
}

int32_t CAIShopDialog::OwnedLevels(size_t index) const noexcept {
    // Returns 0 for an index past the list, so places the basket does not cover read as not owned.
    return index < m_basket.laserLevels.size() ? m_basket.laserLevels[index] : 0;
}

void CAIShopDialog::RefreshControls() {
    char id[48];
    for (size_t i = 0; i < m_catalogue.lasers.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const int32_t owned = OwnedLevels(i);
        const tShopCatalogue::tLaserLevel* offer = Entry(m_catalogue.lasers[i].levels, owned);
        // The number shown is one past the owned count, capped at 5: owning 0 shows 1, owning 4
        // shows 5 and owning 7 still shows 5.
        SetNumber("Shop\\Laser%iLevel", number, std::min(owned + 1, kScreenSlots));
        std::snprintf(id, sizeof id, "Shop\\Laser%iCost", number);
        // The cost field is left empty, and the button disabled just below, when every level of
        // this laser is owned.
        SetControlText(id, offer ? std::to_string(offer->cost) : std::string());
        std::snprintf(id, sizeof id, "Shop\\Laser%i\\Buy", number);
        // The same button reads "buy" for a laser not yet owned and "upgrade" once at least one
        // level is owned.
        SetControlText(id, Localised(owned == 0 ? "buy" : "upgrade"));
        EnableControl(id, offer != nullptr);
    }
    for (size_t i = 0; i < m_catalogue.rockets.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        SetNumber("Shop\\Rocket%iCost", number, m_catalogue.rockets[i].cost);
        SetNumber("Shop\\Rocket%iAmount", number, i < m_basket.rockets.size() ? m_basket.rockets[i] : 0);
    }
    DisableEmptyPlaces(m_catalogue.lasers.size(), {"Shop\\Laser%i\\Buy"});
    // A rocket place has two buttons, + and -, and both are switched off when its place is empty.
    DisableEmptyPlaces(m_catalogue.rockets.size(), {"Shop\\Rocket%i+", "Shop\\Rocket%i-"});

    char level[64];
    const auto upgrade = [&](const std::vector<tShopCatalogue::tUpgrade>& list, int32_t owned, const char* levelId,
                             const char* costId, const char* buttonId) {
        const tShopCatalogue::tUpgrade* offer = Entry(list, owned);
        if (offer)
            std::snprintf(level, sizeof level, Localised("Level %.2i"), owned + 1);
        SetControlText(levelId, offer ? level : "");
        SetControlText(costId, offer ? std::to_string(offer->cost) : std::string());
        EnableControl(buttonId, offer != nullptr);
    };
    upgrade(m_catalogue.armor, m_basket.armorLevel, "Shop\\ArmorLevel", "Shop\\ArmorCost", "Shop\\Armor\\Upgrade");
    const bool damaged = m_basket.hitPoints < m_basket.maxHitPoints;
    // Both repair buttons are enabled only while the hull is below its full value.
    EnableControl("Shop\\Armor\\Repair", damaged);
    EnableControl("Shop\\Armor\\RepairAll", damaged);
    if (auto* bar = dynamic_cast<CAIProgress*>(CFrontendManager::GetInstance().FindControl("Shop\\Armor\\Progress"))) {
        // A hull of no hit points at all shows as empty rather than dividing by zero.
        const int64_t percent =
            m_basket.maxHitPoints > 0 ? int64_t(m_basket.hitPoints) * 100 / m_basket.maxHitPoints : 0;
        bar->SetPercent(static_cast<float>(percent));
    }
    upgrade(m_catalogue.battery, m_basket.batteryLevel, "Shop\\BatteryLevel", "Shop\\BatteryCost",
            "Shop\\Battery\\Upgrade");
    SetControlText("Shop\\Money", std::to_string(m_basket.money));
}

void CAIShopDialog::SetInfoText(const char* text, uint32_t argb, int ticks) {
    // While a timed message is showing, untimed hover texts are ignored, so a refusal stays on
    // screen for its full time.
    if (ticks == 0 && m_infoTimer != 0)
        return;
    m_text.assign(text);
    SetControlText("Shop\\Info", m_text);
    SetControlTextColor("Shop\\Info", argb);
    // Tick counts this value down, and hover texts are allowed back once it reaches 0.
    m_infoTimer = ticks;
}

void CAIShopDialog::NotEnoughMoney() {
    // The red text stays for kNotEnoughMoneyTicks ticks and holds off the hover texts for that
    // time.
    SetInfoText(Localised("Not enough money."), kNotEnoughMoneyColour, kNotEnoughMoneyTicks);
    PlayDealSound("Shop Deny");
}

void CAIShopDialog::Close() {
    // Killing the entity ends the dialog's presence in the scene, and the broker flag tells the
    // shop scene that it may carry on.
    if (entity)
        entity->Kill();
    GetBroker().SetBoolSubParameter("Game\\bShopClosed", true);
}

void CAIShopDialog::Tick() {
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    // While the ship is still flying in, the dialog stays hidden and inactive, and none of the
    // input below is handled.
    if (GetBroker().GetBoolSubParameterDefault("Zevezodoz\\State\\bFlyingIntoVendor", false)) {
        frontend.DeactivateDialog();
        SetVisible(false);
        return;
    }
    // Waits, active, until the shop scene shows the screen once the ship has landed.
    if (entity && !entity->bVisible) {
        frontend.DeactivateDialog();
        // Deactivating and then activating again on every tick keeps this dialog active until the
        // entity becomes visible.
        frontend.ActivateDialog(sID);
    } else if (bActive) {
        // Shown after it was activated, its focused button just switched off, or the focus left
        // on another screen's control (a hidden prompt): keys and a gamepad need one of ours.
        FocusFirstControl();
    }
    HandleEscape();
    // Escape drops the basket; a button delivered in the same step is still its press (a Buy
    // then writes the ship's own state back, with the full battery every visit gives).
    if (EscapeActionPressed()) {
        // Reading the broker again throws away the basket, so leaving with Escape buys nothing.
        ReadShipState();
        Close();
    }
    // Each button message changes the basket first, and the controls are redrawn straight after
    // it, so the next message in the same tick sees up-to-date enabled states.
    for (const tMessage& message : CMessagesBroker::GetInstance().GetCurrentMessages()) {
        if (message.type != eMessageType::ButtonPressed)
            continue;
        HandleButton(message.arguments);
        RefreshControls();
    }
    // When the countdown reaches 0 on this tick, the hover text is shown on the same tick.
    if (m_infoTimer > 0)
        --m_infoTimer;
    if (m_infoTimer == 0)
        UpdateHoverInfo();
}

void CAIShopDialog::HandleButton(const std::string& id) {
    // The item handlers run first and each one stops the search when it recognises its id; an id
    // none of them matches and that is not listed below is ignored.
    if (HandleLaserButton(id) || HandleRocketButton(id) || HandleArmorOrBatteryButton(id))
        return;
    gaGameManager& game = gaGameManager::GetInstance();
    if (EqualsNoCase(id, "Shop\\Reset")) {
        // Reset only reloads the basket from the broker; the shop stays open.
        ReadShipState();
    } else if (EqualsNoCase(id, "Shop\\Buy")) {
        // Buy writes the basket back before closing, so the progress recorded next already
        // includes the purchases.
        WriteShipState();
        Close();
        game.RecordProgress();
    } else if (EqualsNoCase(id, "Shop\\Cancel")) {
        // Cancel reloads the basket from the broker before closing, so nothing is written.
        ReadShipState();
        Close();
        game.RecordProgress();
    }
}

bool CAIShopDialog::HandleLaserButton(const std::string& id) {
    for (size_t i = 0; i < m_catalogue.lasers.size(); ++i) {
        if (!IdIs(id, "Shop\\Laser%i\\Buy", static_cast<int>(i + 1)))
            continue;
        const int32_t owned = OwnedLevels(i);
        // A laser with every level owned has its button disabled: a press changes nothing.
        const tShopCatalogue::tLaserLevel* offer = Entry(m_catalogue.lasers[i].levels, owned);
        if (!offer)
            return true;
        if (m_basket.money < offer->cost) {
            NotEnoughMoney();
            return true;
        }
        // `owned` is at least 0 and below the number of levels here, so the new level always names
        // an entry that exists; buying also selects this laser to fire.
        m_basket.laserLevels[i] = owned + 1;
        m_basket.money -= offer->cost;
        m_basket.selectedLaser = static_cast<int32_t>(i);
        PlayDealSound("Shop Buy");
        return true;
    }
    return false;
}

bool CAIShopDialog::HandleRocketButton(const std::string& id) {
    for (size_t i = 0; i < m_catalogue.rockets.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        const int32_t price = m_catalogue.rockets[i].cost;
        // The reference is valid because ReadShipState pads `rockets` to the catalogue's length.
        int32_t& count = m_basket.rockets[i];
        if (IdIs(id, "Shop\\Rocket%i+", number)) {
            if (m_basket.money < price) {
                NotEnoughMoney();
            } else {
                // The count saturates at the 32-bit maximum, while the money is still taken in
                // full on each press.
                count = ClampToInt32(int64_t(count) + 1);
                m_basket.money -= price;
                PlayDealSound("Shop Buy");
            }
            return true;
        }
        if (IdIs(id, "Shop\\Rocket%i-", number)) {
            // Every rocket sold back, also one carried before the visit, refunds its full price.
            if (count > 0) {
                --count;
                // The refund saturates instead of overflowing, so a huge price cannot turn the
                // money negative.
                m_basket.money = ClampToInt32(int64_t(m_basket.money) + price);
                PlayDealSound("Shop Sell");
            }
            return true;
        }
    }
    return false;
}

void CAIShopDialog::Repair(int32_t wanted) {
    // Nothing to repair (also a hull above its maximum) keeps the button disabled; without money
    // (none, or a debt) nothing is repaired.
    if (m_basket.hitPoints >= m_basket.maxHitPoints)
        return;
    // Any positive amount of money buys a partial repair: each hit point costs 1, capped by what
    // the player has.
    if (m_basket.money <= 0) {
        NotEnoughMoney();
        return;
    }
    // Example: a full hull of 2000, 1500 current, 120 money and a 10% button asking for 200 gives
    // min(200, 500, 120) = 120. The hull ends at 1620 and the money at 0.
    const int32_t repaired = std::min({wanted, m_basket.maxHitPoints - m_basket.hitPoints, m_basket.money});
    m_basket.hitPoints += repaired;
    m_basket.repairAmount += repaired;
    m_basket.money -= repaired;
    PlayDealSound("Shop Buy");
}

bool CAIShopDialog::HandleArmorOrBatteryButton(const std::string& id) {
    if (EqualsNoCase(id, "Shop\\Armor\\Upgrade")) {
        if (const tShopCatalogue::tUpgrade* offer = Entry(m_catalogue.armor, m_basket.armorLevel)) {
            if (m_basket.money < offer->cost) {
                NotEnoughMoney();
            } else {
                // An upgrade sets the hull to the new level's full value, which repairs it as
                // well; armorBought makes WriteShipState store that full value.
                m_basket.hitPoints = m_basket.maxHitPoints = offer->amount;
                ++m_basket.armorLevel;
                m_basket.armorBought = true;
                m_basket.money -= offer->cost;
                PlayDealSound("Shop Buy");
            }
        }
        return true;
    }
    if (EqualsNoCase(id, "Shop\\Armor\\Repair")) {
        // A tenth of the full hull, rounded down: 2000 gives 200. A full hull below 10 gives 0, so
        // the repair does nothing.
        Repair(m_basket.maxHitPoints / 10);
        return true;
    }
    if (EqualsNoCase(id, "Shop\\Armor\\RepairAll")) {
        Repair(m_basket.maxHitPoints);
        return true;
    }
    if (EqualsNoCase(id, "Shop\\Battery\\Upgrade")) {
        if (const tShopCatalogue::tUpgrade* offer = Entry(m_catalogue.battery, m_basket.batteryLevel)) {
            if (m_basket.money < offer->cost) {
                NotEnoughMoney();
            } else {
                // A battery upgrade sets both the current and the full energy to the new capacity.
                m_basket.energy = m_basket.maxEnergy = offer->amount;
                ++m_basket.batteryLevel;
                m_basket.money -= offer->cost;
                PlayDealSound("Shop Buy");
            }
        }
        return true;
    }
    return false;
}

bool CAIShopDialog::IsUnderMouse(const char* id) {
    const CAIFrontendControl* control = FindControlQuiet(id);
    const enHitManager* hits = enHitManager::PeekInstance();
    // This is true only when the control exists, has an entity and a hit manager exists.
    return control && control->GetEntity() && hits && hits->IsUnderMouse(*control->GetEntity());
}

void CAIShopDialog::UpdateHoverInfo() {
    char id[48];
    // Formats one numbered id into `id` and asks whether that control is under the mouse.
    const auto under = [&](const char* format, int number) {
        std::snprintf(id, sizeof id, format, number);
        return IsUnderMouse(id);
    };
    // Every icon of a kind is tested before that kind's buttons: where a screen lays an icon over
    // a button, the icon is described.
    for (int i = 1; i <= kScreenSlots; ++i)
        if (under("Shop\\Laser%i\\Icon", i))
            return ShowHover(eHover::LaserIcon, i - 1);
    // All five places are tested even when the catalogue is shorter; Entry in ShowHover then finds
    // nothing to describe for places past the end.
    for (int i = 1; i <= kScreenSlots; ++i)
        if (under("Shop\\Laser%i\\Buy", i))
            return ShowHover(eHover::LaserBuy, i - 1);
    for (int i = 1; i <= kScreenSlots; ++i)
        if (under("Shop\\Rocket%i\\Icon", i))
            return ShowHover(eHover::RocketIcon, i - 1);
    for (int i = 1; i <= kScreenSlots; ++i) {
        if (under("Shop\\Rocket%i+", i))
            return ShowHover(eHover::RocketAdd, i - 1);
        if (under("Shop\\Rocket%i-", i))
            return ShowHover(eHover::RocketRemove, i - 1);
    }
    // These entries are tested in listed order and the first one under the mouse wins; all of them
    // pass index 0 because they are not numbered.
    static constexpr struct {
        const char* id;
        eHover hover;
    } kFixed[] = {
        {"Shop\\Armor\\Icon", eHover::ArmorIcon},       {"Shop\\Armor\\Progress", eHover::ArmorProgress},
        {"Shop\\Armor\\Repair", eHover::Repair},        {"Shop\\Armor\\RepairAll", eHover::RepairAll},
        {"Shop\\Armor\\Upgrade", eHover::ArmorUpgrade}, {"Shop\\Battery\\Icon", eHover::BatteryIcon},
        {"Shop\\Battery\\Upgrade", eHover::BatteryUpgrade}, {"Shop\\Buy", eHover::Buy},
        {"Shop\\Reset", eHover::Reset},                 {"Shop\\Cancel", eHover::Cancel},
    };
    for (const auto& entry : kFixed)
        if (IsUnderMouse(entry.id))
            return ShowHover(entry.hover, 0);
    // Nothing is under the mouse, so an untimed empty text clears the info line.
    SetInfoText("", 0xFFFFFFFFu, 0);
}

void CAIShopDialog::ShowHover(eHover hover, int index) {
    // Localised first, then the numbers filled in.
    const auto fill = [this](const char* format, auto... values) {
        // The translated text is used as the printf format, so the translation must keep the
        // placeholders and their order.
        std::snprintf(m_format, sizeof m_format, Localised(format), values...);
    };
    const auto plain = [this](const char* key) { std::snprintf(m_format, sizeof m_format, "%s", Localised(key)); };
    // Chooses between two fixed texts according to the state, for buttons that are either useful
    // or not.
    const auto choose = [&plain](bool first, const char* yes, const char* no) { plain(first ? yes : no); };
    const tShopCatalogue::tLaser* laser = Entry(m_catalogue.lasers, index);
    const tShopCatalogue::tRocket* rocket = Entry(m_catalogue.rockets, index);
    // The index is converted to size_t, and OwnedLevels returns 0 for indexes past the list, so
    // fixed entries with index 0 still get a value.
    const int32_t owned = OwnedLevels(static_cast<size_t>(index));
    const bool damaged = m_basket.hitPoints < m_basket.maxHitPoints;
    // Clearing the buffer first means a case that describes nothing, such as an empty place, ends
    // up with an empty text.
    m_format[0] = '\0';
    switch (hover) {
    case eHover::LaserIcon:
        // A place of the screen without a laser of the catalogue (or a laser without levels) has
        // nothing to describe.
        if (const tShopCatalogue::tLaserLevel* level = laser ? OfferedOrLast(laser->levels, owned) : nullptr) {
            char damage[32];
            std::snprintf(damage, sizeof damage, "%i/%i", level->damage, level->damage);
            fill("Damage/Energy consumption of one shot = %s units", damage);
        }
        break;
    case eHover::LaserBuy:
        // Uses the same owned-or-not test as the button's "buy" or "upgrade" label in
        // RefreshControls.
        choose(owned != 0, "Upgrade your current laser", "Buy new more powerful laser");
        break;
    case eHover::RocketIcon:
        if (rocket)
            fill("%s missile. Damage = %s units", rocket->name.c_str(), rocket->damage.c_str());
        break;
    case eHover::RocketAdd:
        plain("Add one missile");
        break;
    case eHover::RocketRemove:
        plain("Remove one missile");
        break;
    case eHover::ArmorIcon:
        // Describes the level on offer, or the last level once all are owned, matching the laser
        // icon's rule.
        if (const tShopCatalogue::tUpgrade* armor = OfferedOrLast(m_catalogue.armor, m_basket.armorLevel))
            fill("Armor. Strength of hull = %i units", armor->amount);
        break;
    case eHover::ArmorProgress:
        // Shows the hull's current hit points from the basket, so repairs and upgrades show up at
        // once.
        fill("Armor. Current state = %i units", m_basket.hitPoints);
        break;
    case eHover::Repair:
        choose(damaged, "Repair 10%", "Not necessary to repair");
        break;
    case eHover::RepairAll:
        choose(damaged, "Repair all", "Not necessary to repair");
        break;
    case eHover::ArmorUpgrade:
        // Uses the same Entry test that enables the upgrade button in RefreshControls, so the text
        // agrees with the button's state.
        choose(Entry(m_catalogue.armor, m_basket.armorLevel) != nullptr, "Upgrade your armor",
               "You have maximal armor level");
        break;
    case eHover::BatteryIcon:
        if (const tShopCatalogue::tUpgrade* battery = OfferedOrLast(m_catalogue.battery, m_basket.batteryLevel))
            fill("Battery. Capacity = %i units", battery->amount);
        break;
    case eHover::BatteryUpgrade:
        choose(Entry(m_catalogue.battery, m_basket.batteryLevel) != nullptr, "Upgrade your battery",
               "You have maximal battery level");
        break;
    case eHover::Buy:
        plain("Buy all hand-picked goods and return to game");
        break;
    case eHover::Reset:
        plain("Reset all hand-picked goods to the original state");
        break;
    case eHover::Cancel:
        plain("Cancel all shopping and return to game");
        break;
    }
    // Shown with 0 ticks, so it never replaces a refusal message that is still on screen.
    SetInfoText(m_format, 0xFFFFFFFFu, 0);
}
