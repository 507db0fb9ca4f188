/*
 * Registers the game's C++ classes with a Lua state through luabind so scripts can drive entities,
 * sounds, broker values, dialogs, the game session and state trees. The free functions in the
 * anonymous namespace adapt calls luabind cannot bind directly. They turn Lua strings into the
 * views the engine takes and broker out-parameters into return values. They also wrap static or
 * noexcept queries and hand out singletons as raw pointers. The state-tree adapters convert script
 * objects to CAIFSMState pointers and anchor each attached child to its own script object.
 */
#include "script/ScriptBindings.h"

#include <string>

#include <lua.hpp>
#include <luabind/luabind.hpp>
#include <luabind/out_value_policy.hpp>

#include "data/Broker.h"
#include "entities/Entity.h"
#include "frontend/FrontendManager.h"
#include "game/GameManager.h"
#include "log/DebugLog.h"
#include "script/AIFSMStateWrapper.h"
#include "script/EntityController.h"
#include "sound/MusicManager.h"

namespace {

// Scripts pass texts as Lua strings; the engine takes views.
CSoundChannel PlaySoundByName(CMusicManager& manager, const std::string& name) {
    // The Lua string arrives as a std::string that the engine call sees as a view; the channel
    // goes back to the script by value.
    return manager.PlaySoundByName(name);
}
CSoundSample* GetSoundByName(CMusicManager& manager, const std::string& name) {
    // A name missing from the sound table, or one whose file cannot be loaded, yields a null
    // pointer, which luabind gives the script as nil.
    return manager.GetSoundByName(name);
}
CMusicManager* ScriptGetMusicManager() {
    // Returned without an adopt policy, so Lua never owns or deletes the manager; the same holds
    // for the other singleton getters below.
    return &GetMusicManager();
}

// Broker reads answer the type's zero when the value is missing.
void SetString(CBroker& broker, const std::string& path, const std::string& value) {
    broker.SetStringSubParameter(path, value);
}
std::string GetString(const CBroker& broker, const std::string& path) {
    // The read's result is ignored; the script gets whatever the broker leaves in this preset
    // empty string.
    std::string value;
    broker.GetStringSubParameter(path, value);
    return value;
}
void SetFloat(CBroker& broker, const std::string& path, float value) {
    broker.SetFloatSubParameter(path, value);
}
float GetFloat(const CBroker& broker, const std::string& path) {
    // Preset so that a read the broker does not fill hands back 0.0 rather than an uninitialised
    // float.
    float value = 0.0f;
    broker.GetFloatSubParameter(path, value);
    return value;
}
void SetInt(CBroker& broker, const std::string& path, int value) {
    broker.SetIntSubParameter(path, value);
}
int GetInt(const CBroker& broker, const std::string& path) {
    int value = 0;
    broker.GetIntSubParameter(path, value);
    return value;
}
void SetBool(CBroker& broker, const std::string& path, bool value) {
    broker.SetBoolSubParameter(path, value);
}
bool GetBool(const CBroker& broker, const std::string& path) {
    bool value = false;
    broker.GetBoolSubParameter(path, value);
    return value;
}
CBroker* ScriptGetBroker() {
    return &GetBroker();
}

// Dialog IDs arrive as Lua strings.
CFrontendManager* ScriptGetFrontendManager() {
    return &CFrontendManager::GetInstance();
}
bool SwitchDialog(CFrontendManager& manager, const std::string& id) {
    return manager.SwitchDialog(id);
}
bool ActivateDialog(CFrontendManager& manager, const std::string& id) {
    return manager.ActivateDialog(id);
}

// The game manager's queries are noexcept, which the bindings cannot take directly.
gaGameManager* ScriptGetGameManager() {
    return &gaGameManager::GetInstance();
}
void StopGame(gaGameManager& manager) {
    manager.StopGame();
}
// The query is static and the instance is unused; taking it only lets the query bind as a method
// scripts call on the manager object.
bool IsZevezodozAlive(const gaGameManager&) {
    return gaGameManager::IsZevezodozAlive();
}
int GetWorldNumber(const gaGameManager& manager) {
    return manager.GetWorldNumber();
}
int GetEpisodeNumber(const gaGameManager& manager) {
    return manager.GetEpisodeNumber();
}
int GetDifficultyLevel(const gaGameManager& manager) {
    return manager.GetDifficultyLevel();
}
void AddScore(gaGameManager& manager, int points) {
    manager.AddScore(points);
}

// The tree operations take the script objects themselves, so the tree can keep a state's
// object alive while the state is attached.
CAIFSMState* ToState(const luabind::object& value) {
    if (!value.is_valid() || luabind::type(value) == LUA_TNIL)
        return nullptr;
    // Any other value that is not a CAIFSMState, such as a number or a plain table, also becomes
    // nullptr here instead of raising a cast error.
    return luabind::object_cast_nothrow<CAIFSMState*>(value).get_value_or(nullptr);
}
void AddChild(CAIFSMState& self, const luabind::object& child) {
    // A nil or non-state child does nothing: state stays null and neither AddChild nor Anchor
    // runs.
    CAIFSMState* state = ToState(child);
    // Anchor runs only when the add succeeds, so a child the tree refused is not kept alive on its
    // behalf.
    if (state && self.AddChild(state))
        state->Anchor(child);
}
void InsertChild(CAIFSMState& self, const luabind::object& child, const luabind::object& after) {
    // The child must convert to a state; an after value that is nil or not a state reaches
    // InsertChild as nullptr.
    CAIFSMState* state = ToState(child);
    if (state && self.InsertChild(state, ToState(after)))
        state->Anchor(child);
}
luabind::object RemoveChild(CAIFSMState& self, const luabind::object& child) {
    self.RemoveChild(ToState(child));
    // Hands back the script's own object, so the caller still holds a reference to the state it
    // removed.
    return child;
}

} // namespace

// Needs a state already opened with luabind::open, as the CScriptable constructor does. Each
// CAIFSMState virtual is bound with two pointers: luabind calls the wrapper's Default function
// when a script class does not override the method or calls the base version. Naming the wrapper
// as the held type is what lets scripts derive their own states.
void RegisterScriptBindings(lua_State* state) {
    using namespace luabind;
    // Everything lands in the global table in one declaration. A pure_out_value parameter (_2 to
    // _4, with _1 being self) is not passed by the script. Its value comes back as an extra result
    // after any result of the method itself, so GetPosition is called with no arguments and yields
    // three extra values. CSoundSample and CEntity get no methods, so scripts can only hold such
    // pointers and pass them back.
    module(state)[
        class_<CEntityController>("CEntityController")
            .def(constructor<>())
            .def("GetChild", &CEntityController::GetChild)
            .def("IsNull", &CEntityController::IsNull)
            .def("IsValid", &CEntityController::IsValid)
            .def("SetEntityScale", &CEntityController::SetEntityScale)
            .def("ScaleEntity", &CEntityController::ScaleEntity)
            .def("MoveForward", &CEntityController::MoveForward)
            .def("MoveByVector", &CEntityController::MoveByVector)
            .def("GetDistanceToPlayer", &CEntityController::GetDistanceToPlayer)
            .def("GetPlayerPosition", &CEntityController::GetPlayerPosition,
                 pure_out_value(_2) + pure_out_value(_3) + pure_out_value(_4))
            .def("MoveTowardsThePlayer", &CEntityController::MoveTowardsThePlayer)
            .def("TurnTowardsThePlayer", &CEntityController::TurnTowardsThePlayer)
            .def("TurnChildTowardsThePlayer", &CEntityController::TurnChildTowardsThePlayer)
            .def("TurnChildTowardsThePlayerLimited", &CEntityController::TurnChildTowardsThePlayerLimited)
            .def("LimitChildAngle", &CEntityController::LimitChildAngle)
            .def("Deccelerate", &CEntityController::Deccelerate)
            .def("PlayerWithinAttackSector", &CEntityController::PlayerWithinAttackSector)
            .def("IsAnyEntityWithinAttackSector", &CEntityController::IsAnyEntityWithinAttackSector)
            .def("MakeShot", &CEntityController::MakeShot)
            .def("MakeShotTowardsThePlayer", &CEntityController::MakeShotTowardsThePlayer)
            .def("AvoidPlayer", &CEntityController::AvoidPlayer)
            .def("RepulseFromEntities", &CEntityController::RepulseFromEntities)
            .def("MoveToGroundPlane", &CEntityController::MoveToGroundPlane)
            .def("IsEntityInsideLevelZone", &CEntityController::IsEntityInsideLevelZone)
            .def("IsEntityInsideShootingZone", &CEntityController::IsEntityInsideShootingZone)
            .def("KillEntity", &CEntityController::KillEntity)
            .def("Rotate", &CEntityController::Rotate)
            .def("RotateLocal", &CEntityController::RotateLocal)
            .def("TurnTowardsDirection", &CEntityController::TurnTowardsDirection)
            .def("TiltEntity", &CEntityController::TiltEntity)
            .def("SpawnEntity", &CEntityController::SpawnEntity)
            .def("SpawnChildEntity", &CEntityController::SpawnChildEntity)
            .def("SpawnEntities", &CEntityController::SpawnEntities)
            .def("ShiftByVector", &CEntityController::ShiftByVector)
            .def("GetPosition", &CEntityController::GetPosition,
                 pure_out_value(_2) + pure_out_value(_3) + pure_out_value(_4))
            .def("SetPosition", &CEntityController::SetPosition)
            .def("GetDirection", &CEntityController::GetDirection,
                 pure_out_value(_2) + pure_out_value(_3) + pure_out_value(_4))
            .def("SetDirection", &CEntityController::SetDirection)
            .def("SetVisible", &CEntityController::SetVisible)
            .def("SetAlphaFactor", &CEntityController::SetAlphaFactor)
            .def("GetHitPoints", &CEntityController::GetHitPoints, pure_out_value(_2) + pure_out_value(_3))
            .def("MakeDamage", &CEntityController::MakeDamage)
            .def("IsEntityDamaged", &CEntityController::IsEntityDamaged)
            .def("SetTextLabel", &CEntityController::SetTextLabel)
            .def("ApplyAccelerationLocal", &CEntityController::ApplyAccelerationLocal),

        def("GetMusicManager", &ScriptGetMusicManager),
        class_<CMusicManager>("CMusicManager")
            .def("PlaySoundByName", &PlaySoundByName)
            .def("GetSoundByName", &GetSoundByName),
        class_<CSoundChannel>("CSoundChannel")
            .def("Play", &CSoundChannel::Play)
            .def("Stop", &CSoundChannel::Stop)
            .def("IsPlaying", &CSoundChannel::IsPlaying)
            .def("SetVolume", &CSoundChannel::SetVolume)
            .def("IsValid", &CSoundChannel::IsValid),
        class_<CSoundSample>("CSoundSample"),

        def("GetBroker", &ScriptGetBroker),
        class_<CBroker>("CBroker")
            .def("SetStringSubParameter", &SetString)
            .def("GetStringSubParameter", &GetString)
            .def("SetFloatSubParameter", &SetFloat)
            .def("GetFloatSubParameter", &GetFloat)
            .def("SetIntSubParameter", &SetInt)
            .def("GetIntSubParameter", &GetInt)
            .def("SetBoolSubParameter", &SetBool)
            .def("GetBoolSubParameter", &GetBool),

        def("GetFrontendManager", &ScriptGetFrontendManager),
        class_<CFrontendManager>("CFrontendManager")
            .def("SwitchDialog", &SwitchDialog)
            .def("ActivateDialog", &ActivateDialog),

        def("GetGameManager", &ScriptGetGameManager),
        class_<gaGameManager>("gaGameManager")
            .def("StopGame", &StopGame)
            .def("IsZevezodozAlive", &IsZevezodozAlive)
            .def("GetWorldNumber", &GetWorldNumber)
            .def("GetEpisodeNumber", &GetEpisodeNumber)
            .def("GetDifficultyLevel", &GetDifficultyLevel)
            .def("AddScore", &AddScore),

        class_<CAIFSMState, CAIFSMState_Wrapper>("CAIFSMState")
            .def(constructor<>())
            .def("EnterCondition", &CAIFSMState::EnterCondition, &CAIFSMState_Wrapper::DefaultEnterCondition)
            .def("OnEnter", &CAIFSMState::OnEnter, &CAIFSMState_Wrapper::DefaultOnEnter)
            .def("Tick", &CAIFSMState::Tick, &CAIFSMState_Wrapper::DefaultTick)
            .def("ExitCondition", &CAIFSMState::ExitCondition, &CAIFSMState_Wrapper::DefaultExitCondition)
            .def("OnExit", &CAIFSMState::OnExit, &CAIFSMState_Wrapper::DefaultOnExit)
            .def("GetEntityController", &CAIFSMState::GetEntityController)
            .def("AddChild", &AddChild)
            .def("InsertChild", &InsertChild)
            .def("RemoveChild", &RemoveChild)
            .def("Clear", &CAIFSMState::Clear)
            .def("GetChild", &CAIFSMState::GetChild)
            .def("GetLastChild", &CAIFSMState::GetLastChild)
            .def("GetNext", &CAIFSMState::GetNext)
            .def("GetParent", &CAIFSMState::GetParent)
            .def("GetNumOfChildren", &CAIFSMState::GetNumOfChildren)
            .def("GetNumOfNodes", &CAIFSMState::GetNumOfNodes),
        class_<CEntity>("CEntity")
    ];
}
