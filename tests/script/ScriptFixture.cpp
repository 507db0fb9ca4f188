/*
 * Sets up each script test in a temporary game folder that is also the working folder, and
 * destroys the entity, hit, broker, options and log singletons before and after every test.
 * Message boxes are recorded into boxes instead of being shown. The helpers write .lub scripts,
 * build a CAIFSM from an XML node, make positioned entities, fake a measured velocity, read the
 * debug log, and run Lua or read Lua globals as text.
 */
#include "ScriptFixture.h"

#include <lua.hpp>

#include "data/Broker.h"
#include "data/Options.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "script/AIFSM.h"
#include "script/Scriptable.h"
#include "support/XmlFixture.h"

// Running this chunk resets enter, leave and calls. The conditions compare with == true, so any
// other value, nil included, keeps a state shut.
const char* const kPhaseClass = R"(
enter = {}
leave = {}
calls = {}
class 'Phase' (CAIFSMState)
function Phase:__init(name)
    CAIFSMState.__init(self)
    self.name = name
end
function Phase:EnterCondition() return enter[self.name] == true end
function Phase:ExitCondition() return leave[self.name] == true end
function Phase:OnEnter() calls[#calls + 1] = "enter " .. self.name end
function Phase:OnExit() calls[#calls + 1] = "exit " .. self.name end
function Phase:Tick() calls[#calls + 1] = "tick " .. self.name end
)";

namespace {

// ScriptFailure::Reset clears a pending failure; without it, every guarded script call of later
// tests would be refused.
void DestroyAll() {
    enEntityManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CBroker::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    CDebugLog::DestroyInstance();
    ScriptFailure::Reset();
}

} // namespace

void ScriptTest::SetUp() {
    folder.PointGameHere();
    // The old working folder is kept so TearDown can return to it.
    m_previousFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder.Host());
    // The log folder must exist before the log singleton writes to it.
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    // Clearing first as well means singletons left behind by any earlier test never leak into this
    // one.
    DestroyAll();
    CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
    // Entity IDs restart each test, so IDs appearing in logs are the same in every run.
    CEntity::ResetIdCounter();
    // Each box is kept as "title: text"; the handler returns false for every request.
    MessageBox::SetHandler([this](const MessageBox::tRequest& request) {
        boxes.push_back(request.title + ": " + request.text);
        return false;
    });
}

void ScriptTest::TearDown() {
    DestroyAll();
    MessageBox::SetHandler({});
    std::filesystem::current_path(m_previousFolder);
}

void ScriptTest::WriteScript(const std::string& name, const std::string& source) const {
    // Tests name scripts as ".lua" while the file is written as ".lub", since ScriptFilePath maps
    // one to the other.
    folder.WriteText("Scripts/" + name + ".lub", source);
}

std::unique_ptr<CAIFSM> ScriptTest::MakeMachine(const std::string& source, CEntity* owner) const {
    // source goes into the attribute as it is, so it must not contain quotes or other characters
    // XML treats specially.
    const std::unique_ptr<enXml> node = XmlFromText("<AI Name=\"CAIFSM\" sScriptSource=\"" + source + "\"/>");
    auto machine = std::make_unique<CAIFSM>(*node);
    machine->SetEntity(owner);
    return machine;
}

// The caller owns the returned entity; nothing in the fixture deletes it.
CVLEntity* ScriptTest::MakeEntity(const std::string& name, const Vec3& position) {
    auto* entity = new CVLEntity();
    entity->Name = name;
    entity->localMatrix.SetTranslation(position);
    // Updating the transform copies the local translation into worldMatrix, which GetPosition and
    // SetVelocity read.
    entity->UpdateTransform(true);
    return entity;
}

// Two samples one velocity apart: first at position − velocity, then at position. For position
// (5,0,0) and velocity (1,0,0) the samples are at 4 and 5, so the measured velocity is (1,0,0) and
// the entity ends where it began.
void ScriptTest::SetVelocity(CVLEntity* entity, const Vec3& velocity) {
    const Vec3 position = entity->worldMatrix.GetTranslation();
    entity->worldMatrix.SetTranslation(position - velocity);
    entity->MonitorLinearVelocity();
    entity->worldMatrix.SetTranslation(position);
    entity->MonitorLinearVelocity();
}

void ScriptTest::SetPlayer(const Vec3& position) {
    GetBroker().FindNode("Zevezodoz\\Placement", true)->SetVector3SubParameter("p3Position", position);
}

std::string ScriptTest::Log() const {
    std::vector<uint8_t> raw;
    // A missing or unreadable log gives an empty string.
    if (!FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw))
        return {};
    return std::string(raw.begin(), raw.end());
}

void RunLua(lua_State* state, const std::string& code) {
    // On failure the error message is on top of the stack. It is reported and then popped, so the
    // stack stays as it was.
    if (luaL_dostring(state, code.c_str()) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(state, -1);
        lua_pop(state, 1);
    }
}

std::string LuaGlobal(lua_State* state, const std::string& name) {
    // The global is pushed, turned into text and popped, so the stack is unchanged. An unset
    // global reads as "nil".
    lua_getglobal(state, name.c_str());
    const std::string text = ScriptValueText(state, -1);
    lua_pop(state, 1);
    return text;
}
