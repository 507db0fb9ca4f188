/*
 * Provides the entity-test fixture and the fake rendering behind it. SetUp points the game at a
 * test folder, destroys every singleton, raises the debug level and resets entity ids; TearDown
 * destroys the singletons again. Entity files are written as LBM files under Entities and created
 * by full path through the entity manager. InstallFakeRendering replaces the render hooks with
 * in-memory fake models looked up by bare file name. Fake models, fonts and draw calls then show
 * up in Drawn. Log checks reread the log file from disk on every call.
 */
#include "EntityWorldFixture.h"

#include <vector>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/Localisation.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "platform/FileSystem.h"
#include "support/XmlFixture.h"

namespace {

// Definitions are keyed by bare file name. Each loaded model is a separate copy owned here until
// DestroyAll. The drawn list records model, shadow and text draws in order.
std::map<std::string, tFakeModel> s_modelDefinitions;
std::vector<std::unique_ptr<tFakeModel>> s_liveModels;
std::vector<std::string> s_drawn;
// Any non-null font will do: the fake text hook never reads through it.
int s_fontToken = 0;

// The CModel pointers handed to the engine are really tFakeModel addresses, so they are cast
// straight back.
tFakeModel* AsFake(CModel* model) {
    return reinterpret_cast<tFakeModel*>(model);
}
const tFakeModel* AsFake(const CModel* model) {
    return reinterpret_cast<const tFakeModel*>(model);
}

// The path is cut after its last backslash, so a path ending in "\Ship.xml" finds "Ship.xml". An
// unknown name returns null. The flag argument is ignored.
CModel* FakeLoad(std::string_view path, bool) {
    const std::string text(path);
    const size_t slash = text.find_last_of('\\');
    auto it = s_modelDefinitions.find(text.substr(slash == std::string::npos ? 0 : slash + 1));
    if (it == s_modelDefinitions.end())
        return nullptr;
    // Each load copies its definition, so alpha and counters are per loaded model, and a later
    // DefineModel does not change models already loaded.
    s_liveModels.push_back(std::make_unique<tFakeModel>(it->second));
    return reinterpret_cast<CModel*>(s_liveModels.back().get());
}

// This also runs in SetUp, so nothing from an earlier test carries over. Resetting the hooks to
// empty means a test without InstallFakeRendering gets default hooks.
void DestroyAll() {
    enEntityManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CCameraManager::DestroyInstance();
    CMessagesBroker::DestroyInstance();
    CLocalisation::DestroyInstance();
    XmlCache::DestroyInstance();
    CGroupFile::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    CDebugLog::DestroyInstance();
    GetEntityRenderHooks() = {};
    s_modelDefinitions.clear();
    s_liveModels.clear();
    s_drawn.clear();
}

} // namespace

void EntityWorldTest::SetUp() {
    // The log folder is created before the singletons are reset. ResetIdCounter makes ids start
    // afresh in each test.
    m_folder.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    DestroyAll();
    CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
    CEntity::ResetIdCounter();
}

void EntityWorldTest::TearDown() {
    DestroyAll();
}

void EntityWorldTest::WriteEntity(const std::string& file, const std::string& xml) const {
    WriteXmlAsLbm(m_folder, "Entities/" + file, xml);
}

void EntityWorldTest::WriteFile(const std::string& relative, const std::string& xml) const {
    WriteXmlAsLbm(m_folder, relative, xml);
}

CEntity* EntityWorldTest::Create(const std::string& file) const {
    // WriteEntity writes to "Entities/" relative to the folder, and this reads the same file
    // through the engine path with backslashes. Failure returns null.
    return enEntityManager::GetInstance().CreateEntityFromFile(m_folder.Engine() + "\\Entities\\" + file);
}

std::string EntityWorldTest::Log() const {
    std::vector<uint8_t> raw;
    if (!FileSystem::ReadFile(CDebugLog::GetInstance().GetFilePath(), raw))
        return {};
    return std::string(raw.begin(), raw.end());
}

int EntityWorldTest::CountInLog(const std::string& text) const {
    const std::string log = Log();
    int count = 0;
    // The search resumes one character past each match, so overlapping matches count: "aa" is
    // found twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

void EntityWorldTest::DefineModel(const std::string& file, const Box3& box, bool is2D, bool usesAlpha) {
    tFakeModel model;
    model.file = file;
    model.box = box;
    model.is2D = is2D;
    model.usesAlpha = usesAlpha;
    // A second definition with the same name replaces the first, but only for loads after this
    // call.
    s_modelDefinitions[file] = model;
}

void EntityWorldTest::InstallFakeRendering() {
    tEntityRenderHooks& hooks = GetEntityRenderHooks();
    hooks.LoadModel = &FakeLoad;
    hooks.DestroyModel = [](CModel*) {};
    hooks.AdvanceFrame = [](CModel*) {};
    hooks.GetFrameCount = [](const CModel* m) { return AsFake(m)->frameCount; };
    hooks.GetModelBox = [](const CModel* m) { return AsFake(m)->box; };
    hooks.Is2D = [](const CModel* m) { return AsFake(m)->is2D; };
    hooks.UsesAlpha = [](const CModel* m) { return AsFake(m)->usesAlpha; };
    hooks.GetAlpha = [](const CModel* m) { return AsFake(m)->alpha; };
    hooks.SetAlpha = [](CModel* m, uint8_t alpha) { AsFake(m)->alpha = alpha; };
    hooks.SetColor = [](CModel*, uint32_t) {};
    hooks.SetHitFlash = [](CModel* m, uint32_t rgb) { AsFake(m)->hitFlash = rgb; };
    hooks.RenderModel = [](CModel* m, const Matrix4&) { s_drawn.push_back(AsFake(m)->file); };
    hooks.RenderShadow = [](CModel* m, const Matrix4&) { s_drawn.push_back("shadow:" + AsFake(m)->file); };
    // Each device event is counted, and the call reports failure when failDeviceEvents is set.
    hooks.ModelDeviceEvent = [](CModel* m, eDeviceEvent, RenderDevice*) {
        ++AsFake(m)->deviceEvents;
        return !AsFake(m)->failDeviceEvents;
    };
    hooks.FindFont = [](std::string_view name) {
        // Only "Missing" finds no font. Every other name gets the same token address.
        return name == "Missing" ? nullptr : reinterpret_cast<CFont*>(&s_fontToken);
    };
    hooks.DrawText = [](CFont*, const Vec3&, float, float, uint32_t, uint32_t, std::string_view text) {
        s_drawn.push_back("text:" + std::string(text));
    };
    hooks.FlushDeferred = [] {};
}

std::vector<std::string>& EntityWorldTest::Drawn() {
    return s_drawn;
}

tFakeModel* EntityWorldTest::Fake(CEntity* entity) {
    return AsFake(entity->GetModel());
}

// An empty AIList is always appended, so creation passes the missing-AIList check. When the
// children already hold an AIList, theirs comes first, and the tests read its AIs.
std::string EntityXml(const std::string& attributes, const std::string& children) {
    return "<Entity " + attributes + ">" + children + "<AIList/></Entity>";
}
