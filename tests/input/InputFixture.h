#pragma once

// Input started on a scripted back end inside a temporary game folder, with the controllers
// writing into the fixture's own action state record.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/Broker.h"
#include "data/Localisation.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "input/ActionState.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "input/InputSystem.h"
#include "platform/FileSystem.h"
#include "platform/Input.h"
#include "support/TempFolder.h"

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game.PointGameHere();
        FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
        DestroyAll();
    }
    void TearDown() override { DestroyAll(); }

    // Starts the devices on a fresh scripted back end, and the controllers unless told not to.
    void Start(bool withControllers = true) {
        auto scripted = std::make_unique<CScriptedInputBackend>();
        backend = scripted.get();
        PrepareBackend(*backend);
        ASSERT_EQ(Devices().Init(std::move(scripted)), 0);
        if (withControllers) {
            ASSERT_TRUE(CInputControllerManager::GetInstance().Init(record));
        }
    }
    // Hook for tests that need the back end set up before the devices open.
    virtual void PrepareBackend(CScriptedInputBackend&) {}

    static void DestroyAll() {
        CInputControllerManager::DestroyInstance();
        CInputDeviceManager::DestroyInstance();
        CLocalisation::DestroyInstance();
        CGlobalOptions::DestroyInstance();
        CBroker::DestroyInstance();
        XmlCache::DestroyInstance();
        CDebugLog::DestroyInstance();
    }
    static CInputDeviceManager& Devices() { return CInputDeviceManager::GetInstance(); }
    static CInputController& Controller(int kind) {
        return *CInputControllerManager::GetInstance().GetController(kind);
    }
    // One frame step's input, as the application runs it.
    void Step() { UpdateInputFrame(record); }
    std::string Log() const { return game.ReadText("DebugLogs/Debug0000.log"); }

    TempFolder game;
    tActionState record;
    CScriptedInputBackend* backend = nullptr;
};
