// What scripts reach of the game through the global functions: the broker, the frontend manager,
// the game manager and the sound table, and values that pass through scripts unchanged.

#include <memory>

#include <lua.hpp>

#include "ScriptFixture.h"
#include "data/Broker.h"
#include "data/Xml.h"
#include "entities/VLEntity.h"
#include "frontend/FrontendElement.h"
#include "frontend/FrontendManager.h"
#include "game/GameManager.h"
#include "script/AIFSM.h"
#include "sound/MusicManager.h"

namespace {

using ScriptBindingsTest = ScriptTest;

// CreateFSM runs while MakeMachine builds the machine, since the checks below need no Tick. Reads
// use the same broker the C++ side sees, so read is 7 + 2.5 = 9.5. Unset keys come back as 0, ""
// and false rather than nil. An unknown sound name gives a channel that is neither valid nor
// playing, and SetVolume and Stop on it raise no script failure.
TEST_F(ScriptBindingsTest, GlobalsReachTheBrokerTheGameManagerAndTheSounds) {
    WriteScript("Globals", R"(
function CreateFSM(root)
    local broker = GetBroker()
    broker:SetIntSubParameter("Test\\iValue", 7)
    broker:SetFloatSubParameter("Test\\fValue", 2.5)
    broker:SetBoolSubParameter("Test\\bValue", true)
    broker:SetStringSubParameter("Test\\sValue", "from script")
    read = broker:GetIntSubParameter("Test\\iValue") + broker:GetFloatSubParameter("Test\\fValue")
    readText = broker:GetStringSubParameter("Test\\sValue")
    missing = broker:GetIntSubParameter("No\\iValue") == 0 and broker:GetStringSubParameter("No\\sValue") == ""
        and broker:GetBoolSubParameter("No\\bValue") == false
    local game = GetGameManager()
    episode = game:GetWorldNumber() * 100 + game:GetEpisodeNumber() * 10 + game:GetDifficultyLevel()
    alive = game:IsZevezodozAlive()
    local channel = GetMusicManager():PlaySoundByName("No Such Sound")
    channelValid = channel:IsValid() or channel:IsPlaying()
    channel:SetVolume(50)
    channel:Stop()
    noSample = GetMusicManager():GetSoundByName("No Such Sound") == nil
end
)");
    // Set before the machine is made, so IsZevezodozAlive inside CreateFSM reads true.
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bAlive", true);
    auto machine = MakeMachine("Globals.lua", MakeEntity("Ship"));
    lua_State* state = machine->GetScriptHost().GetScriptState();
    // Any script error would leave a pending failure, and the log printed with it shows the Lua
    // message.
    ASSERT_FALSE(ScriptFailure::IsPending()) << Log();
    int value = 0;
    EXPECT_TRUE(GetBroker().GetIntSubParameter("Test\\iValue", value));
    EXPECT_EQ(value, 7);
    bool flag = false;
    EXPECT_TRUE(GetBroker().GetBoolSubParameter("Test\\bValue", flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(LuaGlobal(state, "read"), "9.5");
    EXPECT_EQ(LuaGlobal(state, "readText"), "from script");
    EXPECT_EQ(LuaGlobal(state, "missing"), "true");
    const gaGameManager& game = gaGameManager::GetInstance();
    // The script packs the three game numbers as world·100 + episode·10 + difficulty. The same
    // formula here checks each number without fixing their values.
    EXPECT_EQ(LuaGlobal(state, "episode"),
              std::to_string(game.GetWorldNumber() * 100 + game.GetEpisodeNumber() * 10 + game.GetDifficultyLevel()));
    EXPECT_EQ(LuaGlobal(state, "alive"), "true");
    EXPECT_EQ(LuaGlobal(state, "channelValid"), "false");
    EXPECT_EQ(LuaGlobal(state, "noSample"), "true");
    // The fixture's TearDown does not destroy the music and game managers, so this test destroys
    // them. The machine, which holds the script state, goes first.
    machine.reset();
    CMusicManager::DestroyInstance();
    gaGameManager::DestroyInstance();
}

TEST_F(ScriptBindingsTest, ControllersPassThroughScriptsAsValues) {
    // Keep is the only child state and its EnterCondition is always true, so the first Tick enters
    // it and OnEnter stores the controllers in globals.
    WriteScript("Values", R"(
class 'Keep' (CAIFSMState)
function Keep:__init() CAIFSMState.__init(self) end
function Keep:EnterCondition() return true end
function Keep:ExitCondition() return false end
function Keep:OnEnter()
    kept = self:GetEntityController()
    gun = kept:GetChild("Gun")
    x, y, z = gun:GetPosition()
    none = kept:GetChild("Nothing"):IsNull()
    hp, initial = kept:GetHitPoints()
end
function CreateFSM(root) root:AddChild(Keep()) end
)");
    CVLEntity* ship = MakeEntity("Ship");
    // Hit points are set directly so GetHitPoints must return both numbers, current then initial,
    // as 3 and 5.
    ship->hitPoints = 3;
    ship->initialHitPoints = 5;
    // The gun sits at local position 1,2,3 under the ship at the origin, so GetPosition gives
    // 1,2,3.
    CVLEntity* gun = MakeEntity("Gun", {1, 2, 3});
    ship->AddChild(gun);
    auto machine = MakeMachine("Values.lua", ship);
    machine->Tick();
    lua_State* state = machine->GetScriptHost().GetScriptState();
    EXPECT_EQ(LuaGlobal(state, "x") + "," + LuaGlobal(state, "y") + "," + LuaGlobal(state, "z"), "1,2,3");
    // GetChild with an unknown name gives a controller whose IsNull is true, not nil, so the
    // method call on it does not raise.
    EXPECT_EQ(LuaGlobal(state, "none"), "true");
    EXPECT_EQ(LuaGlobal(state, "hp") + "/" + LuaGlobal(state, "initial"), "3/5");
    // A controller kept by the script follows its entity's life.
    RunLua(state, "valid = kept:IsValid()");
    EXPECT_EQ(LuaGlobal(state, "valid"), "true");
    // Deleting the ship ends both the ship and its child gun. The controllers kept in Lua must
    // then report invalid instead of reaching freed entities.
    delete ship;
    // One chunk: Lua needs no separators between statements. GetPosition on the dead gun yields
    // zeros, so x becomes 0.
    RunLua(state, "valid = kept:IsValid() or gun:IsValid() x, y, z = gun:GetPosition()");
    EXPECT_EQ(LuaGlobal(state, "valid"), "false");
    EXPECT_EQ(LuaGlobal(state, "x"), "0");
}

TEST_F(ScriptBindingsTest, ScriptsSwitchAndActivateMenuDialogs) {
    WriteScript("Menus", R"(
function CreateFSM(root)
    local frontend = GetFrontendManager()
    activated = frontend:ActivateDialog("main")
    switched = frontend:SwitchDialog("Options")
    refused = frontend:SwitchDialog("") or frontend:ActivateDialog("No Such Dialog")
end
)");
    // Each dialog is built from an "AI" node carrying only its sID. Both exist before the machine
    // runs, so the frontend manager can find them by ID.
    const auto dialog = [](const char* id) {
        enXml node("AI");
        node.SetStringAttribute("sID", id);
        return std::make_unique<CAIDialog>(node);
    };
    const std::unique_ptr<CAIDialog> mainMenu = dialog("Main");
    const std::unique_ptr<CAIDialog> options = dialog("Options");
    auto machine = MakeMachine("Menus.lua", MakeEntity("Ship"));
    lua_State* state = machine->GetScriptHost().GetScriptState();
    ASSERT_FALSE(ScriptFailure::IsPending()) << Log();
    EXPECT_EQ(LuaGlobal(state, "activated") + "," + LuaGlobal(state, "switched"), "true,true");
    // Both an empty ID and an unknown ID are refused, so the or of the two is false.
    EXPECT_EQ(LuaGlobal(state, "refused"), "false");
    // The switch is the manager's own cross-fade: the main dialog was left, the fade runs.
    const CFrontendManager& frontend = CFrontendManager::GetInstance();
    // ActivateDialog("main") found the dialog whose ID is "Main", so the lookup ignores case. The
    // switch then deactivated it at once.
    EXPECT_FALSE(mainMenu->IsActive());
    EXPECT_TRUE(frontend.IsSwitching());
    // Options becomes current only after the full fade of kFadeLength frontend ticks.
    for (int tick = 0; tick < CFrontendManager::kFadeLength; ++tick)
        CFrontendManager::GetInstance().Tick();
    EXPECT_EQ(frontend.GetCurrentDialogID(), "Options");
    EXPECT_TRUE(options->IsActive());
    machine.reset();
    CFrontendManager::DestroyInstance();
}

} // namespace
