#pragma once

// The replays menu: the kept runs, newest first (player, difficulty, world and episode reached,
// score, date); Watch plays the chosen one at the speed its button shows, Delete removes it,
// Back returns to the main menu. A replay this game cannot play is refused with a line saying
// why.

#include <vector>

#include "frontend/FrontendElement.h"
#include "game/ReplayFile.h"

class CAIReplaysDialog final : public CAIDialog {
public:
    explicit CAIReplaysDialog(const enXml& node);
    // Lists the files again each time it comes up: a game played since may have added one.
    bool SetActive(bool active) override;
    void Tick() override;

private:
    void Fill(int selectRow);
    static void ShowSpeed();
    static void Say(const char* text);
    void HandleButton(const std::string& id);

    std::vector<tReplayHead> m_replays;
    bool bAnyReplay = false;
};
