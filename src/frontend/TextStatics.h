#pragma once

// Texts that run by themselves: scrolling credits, timed text messages, and the starter that
// brings the frontend up when its scene loads.

#include <string>
#include <vector>

#include "core/Math.h"
#include "data/MessageQueue.h"
#include "frontend/FrontendElement.h"

// Rows of text spawned at the bottom of a box that scroll upward, growing in at the bottom edge
// and shrinking out at the top, fading in both bands; the entity dies when all have passed.
class CAIScrollingTextStatic : public CAIFrontendControl {
public:
    explicit CAIScrollingTextStatic(const enXml& node);
    ~CAIScrollingTextStatic() override;

    void Tick() override;
    [[nodiscard]] int GetActiveRowCount() const noexcept { return static_cast<int>(activeRows.size()); }
    [[nodiscard]] int GetSpawnInterval() const noexcept { return spawnInterval; }

private:
    void SpawnRow();
    // Scales, moves and fades one row; false when it has left the box and was killed.
    bool StepRow(CEntity& row) const;

    Vec3 p3LeftUpCorner{-300.0f, -200.0f, 0.0f};
    Vec3 p3RightDownCorner{300.0f, 200.0f, 0.0f};
    float fScaleHeaderHeight = 40.0f;
    float fScaleFooterHeight = 40.0f;
    float fFadeHeaderHeight = 100.0f;
    float fFadeFooterHeight = 100.0f;
    float fRowsIndent = 20.0f;
    Vec3 p3TextSize{1.0f, 1.0f, 1.0f};
    float fScrollSpeed = 1.0f;
    std::string sTextTemplateXml;
    std::vector<std::string> texts;
    Vec3 startPoint;
    int spawnInterval = 10;
    int counter = 10;
    size_t nextText = 0;
    std::vector<CEntity*> activeRows;
};

// Shows the text of each "TextMessage(text,ticks)" on its entity for that many ticks, one per
// line, oldest first.
class CAITextMessagesStatic : public C_AI {
public:
    explicit CAITextMessagesStatic(const enXml& node) : C_AI(node) {}

    void Tick() override;

private:
    struct tEntry {
        std::string text;
        int ticksLeft;
    };
    void Rebuild();

    std::vector<tEntry> entries;
    std::string shown;
};

// Writes the player's own keys and buttons into its entity's text: on its first tick each "%s"
// of the text, in order, becomes the name of the control bound to one action of "sBindings"
// (entries "Device\action" cut at ';', as "Keyboard\dwLeft;Mouse\dwShoot"), or the localised
// "not set" for an action without one. Help pages show what the player set, not the defaults.
class CAIKeyBindingsText : public C_AI {
public:
    explicit CAIKeyBindingsText(const enXml& node);

    void Tick() override;

private:
    std::vector<std::string> bindings;
    bool bDone = false;
};

// Starts the frontend on its first tick: "FrontendStart(sStartDialogID)", then its messages;
// dies afterwards when "bDieOnFinish" is set.
class CAIFrontendStarter : public C_AI {
public:
    explicit CAIFrontendStarter(const enXml& node);

    void Tick() override;

private:
    std::string sStartDialogID;
    tMessageList messages;
    bool bDieOnFinish = false;
    bool bStarted = false;
};
