#pragma once

// A temporary game folder that is also the working folder (scripts are read from there), clean
// entity, log and broker singletons, the log at level 5, and message boxes captured.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Math.h"
#include "support/TempFolder.h"

class CAIFSM;
class CEntity;
class CVLEntity;
struct lua_State;

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "Scripts/<name>.lub".
    void WriteScript(const std::string& name, const std::string& source) const;
    // A machine for `sScriptSource` = `source`, owned by `owner` (may be null).
    [[nodiscard]] std::unique_ptr<CAIFSM> MakeMachine(const std::string& source, CEntity* owner) const;
    // A new CVLEntity named `name` at `position`, transforms up to date.
    [[nodiscard]] static CVLEntity* MakeEntity(const std::string& name, const Vec3& position = {});
    // Gives `entity` a measured velocity of `velocity` per tick (its position stays).
    static void SetVelocity(CVLEntity* entity, const Vec3& velocity);
    static void SetPlayer(const Vec3& position);

    [[nodiscard]] std::string Log() const;
    // The texts of the message boxes shown so far.
    std::vector<std::string> boxes;
    TempFolder folder;

private:
    std::filesystem::path m_previousFolder;
};

// Runs `code` in `state`; fails the test when it does not run.
void RunLua(lua_State* state, const std::string& code);
// Global `name` of `state` as text (a string, number or boolean).
[[nodiscard]] std::string LuaGlobal(lua_State* state, const std::string& name);

// A script class whose conditions and actions follow the global tables `enter` and `leave`
// (by state name) and which records its calls in the global list `calls`.
extern const char* const kPhaseClass;
