/*
 * Builds the menu world for the frontend tests. Every engine singleton is destroyed before and
 * after each test. The managers are installed with flat models and a scripted input back end.
 * Tick() runs one application frame in order: input, frontend, entities. Messages current in each
 * tick are kept as text in delivered, and TakePosted() merges them with those still queued so that
 * each posted message is returned once.
 */
#include "FrontendFixture.h"

#include <algorithm>

#include "data/Broker.h"
#include "data/GroupFile.h"
#include "data/Localisation.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "entities/RenderSeam.h"
#include "frontend/FrontendElement.h"
#include "frontend/FrontendManager.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "input/InputSystem.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "sound/MusicManager.h"
#include "support/XmlFixture.h"

namespace {

// Every model is a flat square of 20 x 20 screen units around its entity.
struct tFlatModel {
    // The only state a flat model keeps; the alpha hooks read and write it.
    uint8_t alpha = 255;
};

// Every CModel the hooks hand out was allocated as a tFlatModel in LoadModel, and this cast undoes
// that one.
tFlatModel* Flat(CModel* model) {
    return reinterpret_cast<tFlatModel*>(model);
}

// Replaces the render hooks so no model file is read. LoadModel ignores its name and allocates a
// tFlatModel, and DestroyModel frees it. Every model reports the same 2D box, -10..10 on x and y
// with zero depth.
void InstallFlatModels() {
    tEntityRenderHooks& hooks = GetEntityRenderHooks();
    hooks.LoadModel = [](std::string_view, bool) { return reinterpret_cast<CModel*>(new tFlatModel); };
    hooks.DestroyModel = [](CModel* model) { delete Flat(model); };
    hooks.GetModelBox = [](const CModel*) { return Box3{{-10.0f, -10.0f, 0.0f}, {10.0f, 10.0f, 0.0f}}; };
    hooks.Is2D = [](const CModel*) { return true; };
    hooks.UsesAlpha = [](const CModel*) { return true; };
    hooks.GetAlpha = [](const CModel* model) { return reinterpret_cast<const tFlatModel*>(model)->alpha; };
    hooks.SetAlpha = [](CModel* model, uint8_t alpha) { Flat(model)->alpha = alpha; };
    hooks.SetColor = [](CModel*, uint32_t) {};
    hooks.AdvanceFrame = [](CModel*) {};
    hooks.ModelDeviceEvent = [](CModel*, eDeviceEvent, RenderDevice*) { return true; };
}

// Run in SetUp, to clear anything a previous test left, and again in TearDown.
void DestroyAll() {
    enEntityManager::DestroyInstance();
    CFrontendManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CInputControllerManager::DestroyInstance();
    CInputDeviceManager::DestroyInstance();
    CMusicManager::DestroyInstance();
    CMessagesBroker::DestroyInstance();
    CLocalisation::DestroyInstance();
    CBroker::DestroyInstance();
    XmlCache::DestroyInstance();
    CGroupFile::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    CDebugLog::DestroyInstance();
}

// Renders a message as its type name with the arguments in brackets, such as
// "LoadScene(Next.xml)", the form the tests compare.
std::string Describe(const tMessage& message) {
    return std::string(CMessagesBroker::GetTypeName(message.type)) + "(" + message.arguments + ")";
}

} // namespace

// `attributes` goes into the root tag as raw text, and the sub-entity list is written only when
// subs is non-empty. An empty `ai` gives an empty prefix list.
std::string Entity(const std::string& name, const std::string& ai, const std::string& attributes,
                   const std::vector<std::string>& subs) {
    std::string text = "<Entity Name=\"" + name + "\" " + attributes + ">";
    if (!subs.empty()) {
        text += "<SubEntityList>";
        for (const std::string& sub : subs)
            text += "<SubEntity FileName=\"" + sub + "\"/>";
        text += "</SubEntityList>";
    }
    return text + "<AIList><PrefixAIList>" + ai + "</PrefixAIList></AIList></Entity>";
}

// The model file name is never read, since the flat LoadModel ignores it; a hidden child only
// gains bVisible="false".
std::string FlatChild(const std::string& name, bool visible) {
    return "<Entity Name=\"" + name + "\" sHitGroup=\"Mouse\"" + (visible ? "" : " bVisible=\"false\"") +
           "><Model FileName=\"Flat.xml\"/><AIList/></Entity>";
}

void FrontendTest::SetUp() {
    game.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    // Run before the options are set, so that the debug level is set on the options instance that
    // this test uses.
    DestroyAll();
    CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
    gaEntityManager::Install();
    gaHitManager::Install();
    WriteXml("AllEntities.xml", "<AllEntities/>");
    InstallFlatModels();
    auto scripted = std::make_unique<CScriptedInputBackend>();
    // The raw pointer is kept before ownership moves into the device manager; Key and Click reach
    // the back end through it.
    backend = scripted.get();
    ASSERT_EQ(CInputDeviceManager::GetInstance().Init(std::move(scripted)), 0);
}

void FrontendTest::TearDown() {
    DestroyAll();
    // Reset so that the flat model hooks do not outlive this fixture.
    GetEntityRenderHooks() = {};
}

void FrontendTest::StartControllers() {
    ASSERT_TRUE(CInputControllerManager::GetInstance().Init(record));
}

void FrontendTest::WriteXml(const std::string& relative, const std::string& xml) const {
    WriteXmlAsLbm(game, relative, xml);
}

CEntity* FrontendTest::Create(const std::string& file, const std::string& xml) {
    WriteXml("Entities/" + file, xml);
    return enEntityManager::GetInstance().CreateEntityFromFile(game.Engine() + "\\Entities\\" + file);
}

void FrontendTest::Tick() {
    // Devices are read into record first, so the frontend and the entities see this tick's input.
    // The messages current after the entity tick are then logged, and typed text is cleared so
    // that a character counts for one tick only.
    UpdateInputFrame(record);
    CFrontendManager::GetInstance().Tick();
    enEntityManager::GetInstance().Tick();
    for (const tMessage& message : CMessagesBroker::GetInstance().GetCurrentMessages())
        delivered.push_back(Describe(message));
    CInputDeviceManager::GetInstance().ClearTypedText();
}

void FrontendTest::Key(int scanCode, bool down) {
    backend->SetKey(scanCode, down);
    // Only a press sends the key-down message; a release changes only the back end's key state.
    if (down)
        CInputDeviceManager::GetInstance().OnKeyDownMessage();
}

void FrontendTest::Tap(int scanCode) {
    // Down on one tick and up on the next, so the key-down tick and the release tick are separate
    // frames.
    Key(scanCode, true);
    Tick();
    Key(scanCode, false);
    Tick();
}

void FrontendTest::PointAt(float x, float y) {
    CBroker& broker = GetBroker();
    // The pointer is set through broker parameters and is also made visible.
    broker.SetBoolSubParameter("Mouse\\bVisible", true);
    broker.SetFloatSubParameter("Mouse\\fXPosition", x);
    broker.SetFloatSubParameter("Mouse\\fYPosition", y);
}

void FrontendTest::Type(const std::string& text) {
    for (const char c : text)
        CInputDeviceManager::GetInstance().OnCharacterMessage(c);
}

std::vector<std::string> FrontendTest::TakePosted() {
    // Messages count by their place in the queue's history: every one delivered so far, then
    // every one still waiting; each is reported once, when first seen.
    std::vector<std::string> posted;
    // Example: with seenPosted 2, five delivered and two pending, delivered[2..4] are taken, the
    // pending ones get places 5 and 6 and are taken, and seenPosted becomes 7. Once those two are
    // delivered, delivered has 7 entries and nothing is repeated.
    for (size_t i = seenPosted; i < delivered.size(); ++i)
        posted.push_back(delivered[i]);
    size_t index = delivered.size();
    for (const tMessage& message : CMessagesBroker::GetInstance().GetPendingMessages()) {
        // A pending message reported by an earlier call has a place below seenPosted and is
        // skipped.
        if (index >= seenPosted)
            posted.push_back(Describe(message));
        ++index;
    }
    // seenPosted never moves back, even when fewer messages are pending than at the last call.
    seenPosted = std::max(seenPosted, index);
    return posted;
}

std::string FrontendTest::Log() const {
    // The first debug log in the game folder, which the tests search for warnings.
    return game.ReadText("DebugLogs/Debug0000.log");
}

CAIFrontendControl* FrontendTest::Control(const std::string& id) {
    return CFrontendManager::GetInstance().FindControl(id);
}
