/*
 * Shows the saved replays in the Replays list box and lets the player watch or delete the selected
 * one and cycle the playback speed. Fill reads the replay headers into m_replays and writes one
 * row per header, so row numbers index m_replays, which HandleButton relies on. Tick enables Watch
 * and Delete only while the list is not empty and dispatches ButtonPressed messages.
 */
#include "frontend/ReplaysDialog.h"

#include <algorithm>

#include "core/Hash.h"
#include "data/Localisation.h"
#include "data/MessageQueue.h"
#include "frontend/FrontendManager.h"
#include "frontend/ValueControls.h"
#include "game/GameManager.h"
#include "game/Replays.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"

namespace {

CAIListBox* List() {
    return dynamic_cast<CAIListBox*>(CFrontendManager::GetInstance().FindControl("Replays\\ListBox"));
}

std::string Localised(const char* key) {
    return CLocalisation::GetInstance().Translate(key);
}

// A world past the last one means the game was completed.
std::string Progress(const tReplayHead& replay) {
    if (replay.world > gaGameManager::kLastWorld)
        return Localised("Completed");
    return CLocalisation::GetInstance().TranslateNumbers("World %i Episode %i", {replay.world, replay.episode});
}

} // namespace

CAIReplaysDialog::CAIReplaysDialog(const enXml& node) : CAIDialog(node) {
    Fill(0);
    ShowSpeed();
}

// Refills only when turning from inactive to active, checked before the base call changes bActive.
bool CAIReplaysDialog::SetActive(bool active) {
    if (active && !bActive)
        Fill(0);
    return CAIDialog::SetActive(active);
}

void CAIReplaysDialog::Fill(int selectRow) {
    // m_replays is refreshed even without a list box, so Tick still sees whether any replays
    // exist.
    m_replays = ReplayFile::List();
    CAIListBox* list = List();
    if (!list)
        return;
    list->ClearRows();
    int row = 0;
    for (const tReplayHead& replay : m_replays) {
        list->AddRow();
        list->SetCellText(row, 0, replay.player);
        list->SetCellText(row, 1, Localised(gaGameManager::GetDifficultyLabel(replay.difficulty)));
        list->SetCellText(row, 2, Progress(replay));
        list->SetCellText(row, 3, std::to_string(replay.score));
        list->SetCellText(row, 4, replay.date);
        ++row;
    }
    list->ShowCursor(row > 0);
    // After deleting the last of three rows, row 2 is clamped to 1.
    if (row > 0)
        list->SelectRow(std::clamp(selectRow, 0, row - 1));
    Say(row > 0 ? "" : "No replays yet. Every game you play is kept here when it ends.");
}

void CAIReplaysDialog::ShowSpeed() {
    SetControlText("Replays\\Speed", CLocalisation::GetInstance().TranslateNumber("Speed %dx", CReplays::GetInstance().GetSpeed()));
}

// An empty text clears the message without being translated.
void CAIReplaysDialog::Say(const char* text) {
    SetControlText("Replays\\Message", *text ? Localised(text) : std::string());
}

void CAIReplaysDialog::Tick() {
    HandleEscape();
    const bool any = !m_replays.empty();
    // The controls change only when emptiness changes, and focus moves to Watch, or to Back when
    // there are no replays.
    if (any != bAnyReplay) {
        EnableControl("Replays\\Watch", any);
        EnableControl("Replays\\Delete", any);
        CFrontendManager::GetInstance().ActivateControl(any ? "Replays\\Watch" : "Replays\\Back");
        bAnyReplay = any;
    }
    if (const CMessagesBroker* queue = CMessagesBroker::PeekInstance())
        for (const tMessage& message : queue->GetCurrentMessages())
            if (message.type == eMessageType::ButtonPressed)
                HandleButton(message.arguments);
}

void CAIReplaysDialog::HandleButton(const std::string& id) {
    // Speed needs no selection, so it is handled before the row check. It doubles from 1 to 2 to 4
    // and then returns to 1.
    if (EqualsNoCase(id, "Replays\\Speed")) {
        CReplays& replays = CReplays::GetInstance();
        replays.SetSpeed(replays.GetSpeed() == 4 ? 1 : replays.GetSpeed() * 2);
        ShowSpeed();
        return;
    }
    const CAIListBox* list = List();
    const int row = list ? list->GetSelectedRow() : -1;
    // With no selection (-1) or a row beyond the list, the button does nothing.
    if (row < 0 || row >= static_cast<int>(m_replays.size()))
        return;
    const tReplayHead& replay = m_replays[static_cast<size_t>(row)];
    if (EqualsNoCase(id, "Replays\\Watch")) {
        std::string refusal;
        if (!CReplays::GetInstance().Watch(replay.path, refusal))
            Say(refusal.c_str());
    } else if (EqualsNoCase(id, "Replays\\Delete")) {
        if (!FileSystem::DeleteFile(replay.path))
            CDebugLog::GetInstance().WriteLevel(1, "Error! The replay \"%s\" could not be deleted.", replay.path.c_str());
        // The list is refilled whether or not deletion worked. Keeping the row index selects the
        // replay that moved into its place.
        Fill(row);
    }
}
