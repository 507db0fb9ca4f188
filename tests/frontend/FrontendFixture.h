#pragma once

// A menu world in a temporary game folder: entity files written as text XML, flat stand-in
// models (every model is flat with the box -10..10 around its entity), input on a scripted back
// end, and a Tick() that runs the frontend and entity managers in the application's order.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/MessageQueue.h"
#include "input/ActionState.h"
#include "platform/Input.h"
#include "support/TempFolder.h"

class CEntity;
class CAIFrontendControl;

class FrontendTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "Entities/<file>" and creates the entity from it (and its sub-entities).
    CEntity* Create(const std::string& file, const std::string& xml);
    // Writes any file of the game folder as the binary form ("Scenes/A.xml").
    void WriteXml(const std::string& relative, const std::string& xml) const;
    // Starts the input controllers too (key pickers need them).
    void StartControllers();

    // One frame step: devices read, frontend tick, entity tick (messages, entities, hits), typed
    // text cleared.
    void Tick();
    void Ticks(int count) {
        for (int i = 0; i < count; ++i)
            Tick();
    }
    // Holds or releases a key / the left mouse button for the next ticks.
    // A key going down also sends the window's key-down message, as typing does.
    void Key(int scanCode, bool down);
    void Click(bool down) { backend->SetMouseButton(0, down); }
    // Presses and releases a key over two ticks.
    void Tap(int scanCode);
    // The game's pointer on the 640 x 480 screen.
    void PointAt(float x, float y);
    void Type(const std::string& text);

    // Messages posted since the last call, in order, as "Type(arguments)".
    std::vector<std::string> TakePosted();
    [[nodiscard]] std::string Log() const;
    [[nodiscard]] static CAIFrontendControl* Control(const std::string& id);

    TempFolder game;
    tActionState record;
    CScriptedInputBackend* backend = nullptr;
    std::vector<std::string> delivered;
    size_t seenPosted = 0;
};

// An entity file: `attributes` on the root, `ai` inside its prefix list, `subs` as sub-entities
// (file names).
[[nodiscard]] std::string Entity(const std::string& name, const std::string& ai, const std::string& attributes = "",
                                 const std::vector<std::string>& subs = {});
// A flat child named `name` in the mouse hit group.
[[nodiscard]] std::string FlatChild(const std::string& name, bool visible = true);
