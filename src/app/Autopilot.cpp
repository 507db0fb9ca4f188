#include "app/Autopilot.h"

#include <cstdio>
#include <cstdlib>

#include "data/Broker.h"
#include "entities/Entity.h"
#include "frontend/AIPlayVideoFile.h"
#include "frontend/FrontendElement.h"
#include "frontend/FrontendManager.h"
#include "game/GameManager.h"
#include "input/InputDeviceManager.h"

namespace {

constexpr int kScanBackspace = 14;

// Frame steps to leave between two menu presses, so each one lands on a settled screen.
constexpr int kMenuPause = 4;
// Twice round the trader's screen: a button the focus has not reached by then never will be.
constexpr int kShopTabsBeforeGivingUp = 80;
// Clips and picture sequences: a key now and then skips them.
constexpr int kSkipPause = 8;

bool EqualsId(const std::string& id, const char* wanted) {
    size_t i = 0;
    for (; wanted[i] != '\0'; ++i) {
        if (i >= id.size())
            return false;
        char a = id[i], b = wanted[i];
        if (a >= 'A' && a <= 'Z')
            a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = static_cast<char>(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return i == id.size();
}

} // namespace

CAutopilot::CAutopilot(const tAutopilotSettings& settings) : m_settings(settings), m_hands(&Backend()) {}

void CAutopilot::Hold(int scanCode) {
    m_hands->SetKey(scanCode, true);
    m_anyKeyDown = true;
}

void CAutopilot::Tap(int scanCode, int pause) {
    Hold(scanCode);
    m_tapCooldown = pause + 1;
}

void CAutopilot::FillFrame(CInputDeviceManager& manager) {
    m_anyKeyDown = false;
    if (m_tapCooldown > 0)
        --m_tapCooldown;
    if (!PlayMenus(manager))
        Fly();
    // The window's key-down message, as a keyboard would send it.
    if (m_anyKeyDown)
        if (CInputDeviceKeyboard* keyboard = manager.GetKeyboard())
            keyboard->SetKeyPressedFlag();
}

bool CAutopilot::Press(const std::string& activeId, const char* controlId) {
    if (!TapReady())
        return false;
    if (EqualsId(activeId, controlId)) {
        Tap(kScanEnter, kMenuPause);
        return true;
    }
    Tap(kScanTab, kMenuPause);
    return false;
}

const CAIFrontendControl* CAutopilot::FindShown(const char* controlId) const {
    // Looked up by hand: the manager's own lookup logs every miss, and a missing control is an
    // answer here.
    for (const CAIFrontendControl* control : CFrontendManager::GetInstance().GetControls())
        if (EqualsId(control->GetID(), controlId))
            return control;
    return nullptr;
}

int CAutopilot::ReadNumberShown(const char* controlId) const {
    const CAIFrontendControl* control = FindShown(controlId);
    const CEntity* entity = control ? control->GetEntity() : nullptr;
    if (!entity)
        return -1;
    // The first run of digits in the text, as a reader takes a price off the screen.
    const std::string& text = entity->GetText();
    const size_t digits = text.find_first_of("0123456789");
    return digits == std::string::npos ? -1 : std::atoi(text.c_str() + digits);
}

bool CAutopilot::PressInShop(const std::string& activeId, const char* controlId) {
    if (!TapReady())
        return false;
    if (!Press(activeId, controlId) && ++m_shopTabs < kShopTabsBeforeGivingUp)
        return false;
    m_shopTabs = 0;
    return true;
}

void CAutopilot::Shop(const std::string& activeId) {
    char id[32];
    // Each step is one press, made at most once a visit; a step whose button cannot be
    // pressed (missing, disabled) is passed over.
    for (;;) {
        switch (m_shopStep) {
        case 0: { // mend the hull
            float health = 100.0f;
            GetBroker().GetFloatSubParameter("Zevezodoz\\HitPoints\\fSummary", health);
            const CAIFrontendControl* repair = FindShown("Shop\\Armor\\RepairAll");
            if (health < 100.0f && repair && repair->IsFocusable()) {
                if (PressInShop(activeId, "Shop\\Armor\\RepairAll"))
                    ++m_shopStep;
                return;
            }
            break;
        }
        case 1: { // the next level of the laser in hand, when the money left covers it
            int laser = 0;
            GetBroker().GetIntSubParameter("Zevezodoz\\Weapons\\iLaserType", laser);
            std::snprintf(id, sizeof id, "Shop\\Laser%dCost", laser + 1);
            const int cost = ReadNumberShown(id);
            const int money = ReadNumberShown("Shop\\Money");
            std::snprintf(id, sizeof id, "Shop\\Laser%d\\Buy", laser + 1);
            const CAIFrontendControl* buy = FindShown(id);
            if (cost > 0 && money >= cost && buy && buy->IsFocusable()) {
                if (PressInShop(activeId, id))
                    ++m_shopStep;
                return;
            }
            break;
        }
        case 2: // take it all; a Buy the focus cannot reach leaves the trader empty-handed
            if (PressInShop(activeId, "Shop\\Buy")) {
                if (!EqualsId(activeId, "Shop\\Buy"))
                    Tap(kScanEscape, kMenuPause);
                ++m_shopStep;
            }
            return;
        default:
            return;
        }
        ++m_shopStep;
    }
}

bool CAutopilot::IsPromptShown(const char* dialogId, const char* controlId) const {
    return EqualsId(CFrontendManager::GetInstance().GetCurrentDialogID(), dialogId) &&
           FindShown(controlId) != nullptr;
}

bool CAutopilot::PlayMenus(CInputDeviceManager& manager) {
    const CFrontendManager* frontend = CFrontendManager::PeekInstance();
    const gaGameManager& game = gaGameManager::GetInstance();
    const bool clip = CAIPlayVideoFile::GetShowing() != nullptr;
    // The trader's screen and the game-over prompt come up while the game runs, without the
    // menus being started.
    const bool menus = frontend && (frontend->IsRunning() || IsPromptShown("Shop", "Shop\\Buy") ||
                                    IsPromptShown("GameOver", "GameOver\\No"));
    if (!menus || !EqualsId(frontend->GetCurrentDialogID(), "Shop")) {
        m_shopStep = 0; // the next visit to the shop starts over
        m_shopTabs = 0;
    }
    const bool playing = game.GetWorldNumber() >= 1 && game.GetWorldNumber() <= 5;
    if (!clip && !menus && playing)
        return false;
    if (!TapReady())
        return true;
    if (clip || !menus) {
        // The intro's clip and pictures, the finished game's screen: any key goes on.
        Tap(kScanSpace, kSkipPause);
        return true;
    }
    if (frontend->IsSwitching())
        return true;

    const std::string& dialog = frontend->GetCurrentDialogID();
    const std::string& active = frontend->GetActiveControlID();
    if (EqualsId(dialog, "Main")) {
        Press(active, "Main\\NewGame");
    } else if (EqualsId(dialog, "NewGame")) {
        GetBroker().GetStringSubParameter("Profile\\sPlayerName", m_scratch);
        if (m_scratch != kPlayerName) {
            // Whatever the box holds is erased, then the name typed, as one burst of keys.
            CInputDeviceKeyboard* keyboard = manager.GetKeyboard();
            if (keyboard) {
                for (size_t i = 0; i < m_scratch.size(); ++i)
                    keyboard->AppendTypedChar('\b');
                for (const char* c = kPlayerName; *c; ++c)
                    keyboard->AppendTypedChar(*c);
            }
            Tap(m_scratch.empty() ? kScanLeftShift : kScanBackspace, kMenuPause);
        } else if (game.GetDifficultyLevel() != m_settings.difficulty) {
            Press(active, "NewGame\\Difficulty");
        } else {
            Press(active, "NewGame\\Ok");
        }
    } else if (EqualsId(dialog, "Shop")) {
        Shop(active);
    } else if (EqualsId(dialog, "ReplaceProfile")) {
        Press(active, "ReplaceProfile\\Yes");
    } else if (EqualsId(dialog, "GameOver")) {
        // No replay: the score goes into the table and a new game starts from the menus.
        Press(active, "GameOver\\No");
    } else if (EqualsId(dialog, "Exit")) {
        Press(active, "Exit\\No");
    } else if (EqualsId(dialog, "HighScores") || EqualsId(dialog, "LoadGame") || EqualsId(dialog, "Options")) {
        Tap(kScanEscape, kMenuPause);
    } else {
        // Splash screens, the help, picture sequences: any key goes on.
        Tap(kScanSpace, kSkipPause);
    }
    return true;
}
