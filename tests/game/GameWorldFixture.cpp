/*
 * Builds an isolated game world for tests. SetUp points the game at a temporary folder, tears down
 * every singleton and installs render hooks that use fake models in place of real ones. The fake
 * hooks and DefineModel share one static map from model file name to box, so a box a test gives is
 * what both GetModelBox and GetGeometryBox report. Tests write entity, catalogue and level files
 * into that folder through WriteXmlAsLbm. They then read results back from the entity manager's
 * lists and the debug log file. Rows added by DefineEntity reach the game only once WriteCatalogue
 * has run.
 */
#include "GameWorldFixture.h"

#include <sstream>

#include "data/Broker.h"
#include "data/GroupFile.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/HitManager.h"
#include "entities/RenderSeam.h"
#include "game/GameEntityHooks.h"
#include "game/GameManager.h"
#include "game/LevelManager.h"
#include "game/SceneManager.h"
#include "log/DebugLog.h"
#include "platform/FileSystem.h"
#include "render/LightManager.h"
#include "sound/MusicManager.h"
#include "support/XmlFixture.h"

namespace {

// Boxes of the fake models by model file name (folder dropped); geometry files are named after
// their model files.
std::map<std::string, Box3>& Boxes() {
    // A function-local static, so the hook lambdas, which capture nothing, can reach it; SetUp
    // clears it so boxes from one test never carry into the next.
    static std::map<std::string, Box3> boxes;
    return boxes;
}

std::string FileName(std::string_view path) {
    // Both separators count, so "Models/Big.xml" and "Models\\Big.xml" both give "Big.xml", the
    // key DefineModel stores under.
    const size_t slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A fake model is its file name; entities only pass the pointer back to these hooks.
struct tFakeModel {
    std::string file;
    // Starts opaque; GetAlpha and SetAlpha only read and write this field, so entity code gets
    // back the alpha it set.
    uint8_t alpha = 255;
};

const tFakeModel* AsFake(const CModel* model) {
    return reinterpret_cast<const tFakeModel*>(model);
}

void InstallFakeModels() {
    tEntityRenderHooks& hooks = GetEntityRenderHooks();
    // Resets the whole table first, so any hook not assigned below is left empty instead of
    // keeping a value from an earlier test.
    hooks = {};
    hooks.LoadModel = [](std::string_view path, bool) {
        // Each load allocates a fake model; DestroyModel below is the matching delete.
        return reinterpret_cast<CModel*>(new tFakeModel{FileName(path)});
    };
    hooks.DestroyModel = [](CModel* model) { delete reinterpret_cast<tFakeModel*>(model); };
    hooks.AdvanceFrame = [](CModel*) {};
    hooks.GetFrameCount = [](const CModel*) { return 0; };
    hooks.GetModelBox = [](const CModel* model) {
        const auto found = Boxes().find(AsFake(model)->file);
        // A model whose file has no box defined gets a default-constructed Box3.
        return found == Boxes().end() ? Box3{} : found->second;
    };
    hooks.Is2D = [](const CModel*) { return false; };
    hooks.UsesAlpha = [](const CModel*) { return false; };
    hooks.GetAlpha = [](const CModel* model) { return AsFake(model)->alpha; };
    hooks.SetAlpha = [](CModel* model, uint8_t alpha) {
        reinterpret_cast<tFakeModel*>(model)->alpha = alpha;
    };
    hooks.SetColor = [](CModel*, uint32_t) {};
    hooks.RenderModel = [](CModel*, const Matrix4&) {};
    hooks.RenderShadow = [](CModel*, const Matrix4&) {};
    hooks.ModelDeviceEvent = [](CModel*, eDeviceEvent, RenderDevice*) { return true; };
    hooks.GetGeometryBox = [](std::string_view path, Box3& box) {
        const auto found = Boxes().find(FileName(path));
        // Unknown geometry reports false and leaves the caller's box untouched.
        if (found == Boxes().end())
            return false;
        box = found->second;
        return true;
    };
}

} // namespace

void GameWorldTest::SetUp() {
    m_folder.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    // Runs after the game folder is pointed at the temporary one and before options or hooks are
    // touched, so no singleton from an earlier test survives into this one.
    DestroyAll();
    // Set on the fresh options instance created after DestroyAll; the LogLines checks rely on what
    // this level writes to the log.
    CGlobalOptions::GetInstance().iDebugInfoLevel = 5;
    Boxes().clear();
    InstallFakeModels();
    InstallGameEntityHooks();
    gaGameManager::Install();
    CMusicManager::GetInstance().InitAudio(Audio::EOutput::NoSound);
}

void GameWorldTest::TearDown() {
    DestroyAll();
    // Emptying the hook tables stops later tests from calling into the fake models or the game
    // hooks installed in SetUp.
    GetEntityRenderHooks() = {};
    GetEntityGameHooks() = {};
    GetGameFrontendHooks() = {};
}

void GameWorldTest::DestroyAll() {
    enGameManager::DestroyInstance();
    CLevelManager::DestroyInstance();
    CSceneManager::DestroyInstance();
    enEntityManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CLightManager::DestroyInstance();
    CMusicManager::DestroyInstance();
    CMessagesBroker::DestroyInstance();
    CBroker::DestroyInstance();
    XmlCache::DestroyInstance();
    CGroupFile::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    CDebugLog::DestroyInstance();
}

void GameWorldTest::DefineEntity(const std::string& name, const std::string& entityXml) {
    // Does not touch AllEntities.xml; the name reaches the game only when WriteCatalogue writes
    // the rows.
    WriteXmlAsLbm(m_folder, "Entities/" + name + ".xml", entityXml);
    m_catalogue.push_back(name);
}

void GameWorldTest::WriteCatalogue() const {
    std::string xml = "<AllEntities>";
    for (const std::string& name : m_catalogue)
        xml += "<Entity Name=\"" + name + "\" FileName=\"" + name + ".xml\"/>";
    WriteXmlAsLbm(m_folder, "AllEntities.xml", xml + "</AllEntities>");
}

void GameWorldTest::DefineModel(const std::string& file, const Box3& box) {
    Boxes()[file] = box;
    // The model file names itself as its geometry, so GetGeometryBox finds the same box through
    // FileName.
    WriteXmlAsLbm(m_folder, "Models/" + file, "<Model><FileName Value=\"" + file + "\"/></Model>");
}

void GameWorldTest::WriteFile(const std::string& relative, const std::string& xml) const {
    WriteXmlAsLbm(m_folder, relative, xml);
}

std::string GameWorldTest::Log() const {
    return m_folder.ReadText("DebugLogs/Debug0000.log");
}

std::vector<std::string> GameWorldTest::LogLines(const std::string& part) const {
    std::vector<std::string> lines;
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line)) {
        if (line.find(part) == std::string::npos)
            continue;
        // "<number> <time> <text>": the text starts after the second space.
        const size_t first = line.find(' ');
        // A line with fewer than two spaces is kept whole; for example, "12 00:01 Spawned x"
        // becomes "Spawned x".
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        lines.push_back(second == std::string::npos ? line : line.substr(second + 1));
    }
    return lines;
}

std::vector<std::string> GameWorldTest::NewNames() {
    std::vector<std::string> names;
    for (const CEntity* entity : enEntityManager::GetInstance().GetNewEntities())
        names.push_back(entity->Name);
    return names;
}

std::vector<std::string> GameWorldTest::World() {
    std::vector<std::string> names;
    const enEntityManager& manager = enEntityManager::GetInstance();
    // Active entities come first, then the ones still in the new list.
    for (const auto* list : {&manager.GetActiveEntities(), &manager.GetNewEntities()})
        for (const CEntity* entity : *list)
            names.push_back(entity->Name);
    return names;
}
