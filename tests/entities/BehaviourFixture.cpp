/*
 * Sets up a temporary game folder, a DebugLogs folder, log level 2, fake model hooks and the
 * entity "Mover" that Make passes to the AI factory. TearDown destroys the singletons the tests
 * touch, and Step and LogTexts read back a behaviour's effect.
 */
#include "BehaviourFixture.h"

#include <cmath>
#include <sstream>

#include "FakeModelHooks.h"
#include "log/DebugLog.h"
#include "data/Options.h"
#include "data/Xml.h"
#include "entities/AIFactory.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"
#include "platform/FileSystem.h"
#include "support/XmlFixture.h"

void BehaviourTest::SetUp() {
    game.PointGameHere();
    FileSystem::CreateFolder(game.Engine() + "\\DebugLogs");
    CGlobalOptions::GetInstance().iDebugInfoLevel = 2;
    InstallFakeModelHooks();
    entity = new CEntity();
    entity->Name = "Mover";
}

void BehaviourTest::TearDown() {
    // The singletons are destroyed so that the next test starts with fresh managers, log and
    // options.
    enEntityManager::DestroyInstance();
    CCameraManager::DestroyInstance();
    CDebugLog::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    RemoveFakeModelHooks();
}

std::unique_ptr<C_AI> BehaviourTest::Make(const std::string& aiXml) {
    auto node = XmlFromText(aiXml);
    // Text that does not parse gives a null behaviour and fails the expectation below without
    // reaching the factory.
    std::unique_ptr<C_AI> ai = node ? CreateAIFromXml(*node, entity) : nullptr;
    EXPECT_NE(nullptr, ai) << aiXml;
    return ai;
}

CEntity* BehaviourTest::MakeEntity(const std::string& entityXml, bool vlEntity) {
    auto node = XmlFromText(entityXml);
    CEntity* made = vlEntity ? new CVLEntity() : new CEntity();
    // The entity is returned even when building fails, and the caller owns it either way.
    EXPECT_TRUE(node && made->InitFromXml(*node)) << entityXml;
    return made;
}

Vec3 BehaviourTest::Step(C_AI& ai, const Matrix4& start) {
    // Overwriting the trajectory first makes each result depend only on `start` and this one tick.
    entity->trajectoryMatrix = start;
    ai.Tick();
    return entity->trajectoryMatrix.GetTranslation();
}

std::vector<std::string> BehaviourTest::LogTexts() const {
    std::vector<std::string> texts;
    if (!game.Has("DebugLogs/Debug0000.log"))
        return texts;
    std::istringstream in(game.ReadText("DebugLogs/Debug0000.log"));
    // Only the first line of the file is not taken; the rest becomes lines without "): ", which
    // are dropped, so "7 (00:00:01.250): Hi" keeps "Hi".
    for (std::string line; std::getline(in, line);)
        if (size_t at = line.find("): "); at != std::string::npos)
            texts.push_back(line.substr(at + 3));
    return texts;
}

void ExpectVecNear(const Vec3& expected, const Vec3& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void ExpectFinite(const Matrix4& m) {
    for (const auto& row : m.m)
        for (float v : row)
            EXPECT_TRUE(std::isfinite(v));
}
