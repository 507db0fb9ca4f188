#include "app/Autopilot.h"

#include "data/Broker.h"
#include "frontend/AIPlayVideoFile.h"
#include "frontend/FrontendManager.h"
#include "game/GameManager.h"
#include "input/InputDeviceManager.h"

namespace {

constexpr int kScanBackspace = 14;

// Frame steps to leave between two menu presses, so each one lands on a settled screen.
constexpr int kMenuPause = 4;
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

void CAutopilot::Press(const std::string& activeId, const char* controlId) {
    if (!TapReady())
        return;
    if (EqualsId(activeId, controlId))
        Tap(kScanEnter, kMenuPause);
    else
        Tap(kScanTab, kMenuPause);
}

bool CAutopilot::PlayMenus(CInputDeviceManager& manager) {
    const CFrontendManager* frontend = CFrontendManager::PeekInstance();
    const gaGameManager& game = gaGameManager::GetInstance();
    const bool clip = CAIPlayVideoFile::GetShowing() != nullptr;
    const bool menus = frontend && frontend->IsRunning();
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
