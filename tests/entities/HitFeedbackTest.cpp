// What an enemy's lifetime shows of the fight: the hull's flash when a hit hurts it, the burst
// and the camera shake of its end, and the score popping up where it was.

#include "entities/behaviours/HitFeedback.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EntityWorldFixture.h"
#include "entities/CameraManager.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "entities/HitManager.h"
#include "entities/VLEntity.h"

namespace {

class HitFeedbackTest : public EntityWorldTest {
protected:
    void SetUp() override {
        EntityWorldTest::SetUp();
        InstallFakeRendering();
        DefineModel("Cube.xml", {{-1, -1, -1}, {1, 1, 1}});
        // The game doubles the score (as at Ace): the pop shows what was added.
        GetEntityGameHooks().AddScore = [](int32_t points) { return points * 2; };
        WriteFile("AllEntities.xml", R"(<AllEntities>
            <Entity Name="Enemy Kill Burst" FileName="Burst.xml"/>
            <Entity Name="Enemy Big Kill" FileName="BigKill.xml"/>
            <Entity Name="Score Pop" FileName="Pop.xml"/>
            <Entity Name="Wreck" FileName="Wreck.xml"/></AllEntities>)");
        WriteEntity("Burst.xml", EntityXml(R"(Name="Enemy Kill Burst")"));
        WriteEntity("BigKill.xml", EntityXml(R"(Name="Enemy Big Kill")"));
        WriteEntity("Wreck.xml", EntityXml(R"(Name="Wreck")"));
        WriteEntity("Pop.xml", EntityXml(R"(Name="Score Pop" bTextLabel="true" sFontName="Default")"));
    }
    void TearDown() override {
        GetEntityGameHooks() = {};
        CCameraManager::DestroyInstance();
        EntityWorldTest::TearDown();
    }

    // An enemy of `hitPoints` at `position` with a wing (a part with a model of its own) and
    // these lifetime attributes, from a file of its own (files are cached once read).
    CEntity* MakeEnemy(int hitPoints, const std::string& lifetime, const char* position = "0,0,0") {
        WriteEntity("Wing.xml", R"(<Entity Name="Wing"><Model FileName="Cube.xml"/><AIList/></Entity>)");
        const std::string file = "Enemy" + std::to_string(++m_enemies) + ".xml";
        WriteEntity(file, "<Entity Name=\"Enemy\" sHitGroup=\"Enemy\" iHitPoints=\"" +
                                     std::to_string(hitPoints) + "\"><Model FileName=\"Cube.xml\"/>"
                                     "<SubEntityList><SubEntity FileName=\"Wing.xml\"/></SubEntityList>"
                                     "<AIList><PrefixAIList><AI Name=\"CAIPosition\" p3Position=\"" +
                                     position + "\"/></PrefixAIList><AILifeTime Name=\"CAIEnemyLifeTime\" " +
                                     lifetime + "/></AIList></Entity>");
        return Create(file);
    }
    static void Tick() { enEntityManager::GetInstance().Tick(); }
    static void Damage(CEntity* enemy, int damage, uint32_t attacker = HitGroup::ZevezodozLaser) {
        enEntityManager::GetInstance().ApplyDamage(enemy, damage, attacker);
    }
    static std::vector<std::string> NewNames() {
        std::vector<std::string> names;
        for (const CEntity* e : enEntityManager::GetInstance().GetNewEntities())
            names.push_back(e->Name);
        return names;
    }
    static const CEntity* NewOne(const char* name) {
        for (const CEntity* e : enEntityManager::GetInstance().GetNewEntities())
            if (e->Name == name)
                return e;
        return nullptr;
    }

    int m_enemies = 0;
};

// The flash is at its peak in the tick that sees the loss and fades to nothing over its time,
// on the hull and its parts alike; a second hit starts it again.
TEST_F(HitFeedbackTest, HullFlashesAtThePeakWhenHurtAndFadesOverItsTime) {
    struct Case {
        const char* attributes;
        std::vector<uint32_t> flashes; // after the hurting tick and each tick after it
    } cases[] = {
        {"", {0x909090, 0x6C6C6C, 0x484848, 0x242424, 0, 0}},
        {R"(dwHitFlashColor="FF8000" iHitFlashTime="2")", {0xFF8000, 0x7F4000, 0, 0}},
        {R"(dwHitFlashColor="0")", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        enEntityManager::GetInstance().DeleteAllEntities();
        CEntity* enemy = MakeEnemy(100, c.attributes);
        ASSERT_NE(nullptr, enemy);
        CEntity* wing = enemy->GetFirstChild();
        ASSERT_NE(nullptr, wing);
        Tick();
        EXPECT_EQ(0u, Fake(enemy)->hitFlash);
        Damage(enemy, 10);
        std::vector<uint32_t> hull, parts;
        for (size_t i = 0; i < c.flashes.size(); ++i) {
            Tick();
            hull.push_back(Fake(enemy)->hitFlash);
            parts.push_back(Fake(wing)->hitFlash);
        }
        EXPECT_EQ(c.flashes, hull);
        EXPECT_EQ(c.flashes, parts);
    }
}

TEST_F(HitFeedbackTest, SecondHitRestartsTheFlashAndHealingDoesNotFlash) {
    CEntity* enemy = MakeEnemy(100, "");
    ASSERT_NE(nullptr, enemy);
    Tick();
    Damage(enemy, 10);
    Tick();
    Tick();
    EXPECT_EQ(0x6C6C6Cu, Fake(enemy)->hitFlash);
    Damage(enemy, 10);
    Tick();
    EXPECT_EQ(0x909090u, Fake(enemy)->hitFlash);
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_EQ(0u, Fake(enemy)->hitFlash);
    enemy->AsHitPoints()->hitPoints += 5;
    Tick();
    EXPECT_EQ(0u, Fake(enemy)->hitFlash);
}

// A kill throws the burst at the enemy's place; from the big-kill size on it is the big burst
// and the camera shakes, by the size unless the data says how much, and rests again once the
// shake has faded by 0.002 a tick.
TEST_F(HitFeedbackTest, KillThrowsABurstAndABigKillShakesTheCameraByItsSize) {
    struct Case {
        int hitPoints;
        const char* attributes;
        const char* burst;
        float shake;
    } cases[] = {
        {50, "", "Enemy Kill Burst", 0.0f},
        {99, "", "Enemy Kill Burst", 0.0f},
        {100, "", "Enemy Big Kill", 0.025f},
        {400, "", "Enemy Big Kill", 0.04f},
        {5000, "", "Enemy Big Kill", 0.1f},
        {400, R"(fBigKillShake="0.06")", "Enemy Big Kill", 0.06f},
        {50, R"(iBigKillHitPoints="40" sBigKillParticles="Wreck")", "Wreck", 0.0225f},
        {50, R"(sKillParticles="Wreck")", "Wreck", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hitPoints) + " " + c.attributes);
        enEntityManager::GetInstance().DeleteAllEntities();
        CCameraManager::DestroyInstance();
        CEntity* enemy = MakeEnemy(c.hitPoints, c.attributes, "3,-12,0");
        ASSERT_NE(nullptr, enemy);
        Tick();
        Damage(enemy, c.hitPoints);
        Tick();
        ASSERT_FALSE(enEntityManager::GetInstance().IsEntityPresent(enemy));
        const CEntity* burst = NewOne(c.burst);
        ASSERT_NE(nullptr, burst) << ::testing::PrintToString(NewNames());
        EXPECT_NEAR(3.0f, burst->GetWorldPosition().x, 1e-4f);
        EXPECT_NEAR(-12.0f, burst->GetWorldPosition().y, 1e-4f);
        CCameraManager& camera = CCameraManager::GetInstance();
        EXPECT_NEAR(c.shake, Length(camera.GetShakeOffset()), 1e-5f);
        if (c.shake == 0.0f)
            continue;
        const int ticks = static_cast<int>(std::ceil(c.shake / 0.002f));
        for (int i = 0; i < ticks; ++i)
            camera.Tick();
        EXPECT_LT(Length(camera.GetShakeOffset()), 0.001f);
        camera.Tick();
        EXPECT_EQ(CCameraManager::kSceneUp, camera.GetSceneCamera().GetUp());
        EXPECT_FLOAT_EQ(CCameraManager::kSceneFov, camera.GetSceneCamera().GetFov());
    }
}

// A game whose catalogue lacks the default effects shows none and complains of none; a name the
// data gives is looked for and missed aloud.
TEST_F(HitFeedbackTest, DefaultEffectsMissingFromTheCatalogueAreLeftOutQuietly) {
    WriteFile("AllEntities.xml", R"(<AllEntities><Entity Name="Wreck" FileName="Wreck.xml"/></AllEntities>)");
    CEntity* enemy = MakeEnemy(400, R"(iScore="10")");
    ASSERT_NE(nullptr, enemy);
    Tick();
    Damage(enemy, 400);
    Tick();
    EXPECT_TRUE(NewNames().empty()) << ::testing::PrintToString(NewNames());
    for (const char* name : {"Enemy Kill Burst", "Enemy Big Kill", "Score Pop"})
        EXPECT_EQ(0, CountInLog(std::string("Can't create entity by name: ") + name)) << name;
    CEntity* named = MakeEnemy(10, R"(sKillParticles="Gone")");
    ASSERT_NE(nullptr, named);
    Tick();
    Damage(named, 10);
    Tick();
    EXPECT_EQ(1, CountInLog("Can't create entity by name: Gone"));
}

// The score the game added pops up as a text on the virtual screen where the kill was: the
// camera's aim point is the middle of the screen. Kills that earn nothing pop nothing.
TEST_F(HitFeedbackTest, ScoreTheKillEarnedPopsUpWhereTheEnemyWasOnTheScreen) {
    CEntity* enemy = MakeEnemy(10, R"(iScore="150")", "0,-10,0");
    ASSERT_NE(nullptr, enemy);
    Tick();
    Damage(enemy, 10);
    Tick();
    const CEntity* pop = NewOne("Score Pop");
    ASSERT_NE(nullptr, pop);
    EXPECT_EQ("300", pop->GetText());
    EXPECT_NEAR(320.0f, pop->GetWorldPosition().x, 0.01f);
    EXPECT_NEAR(240.0f, pop->GetWorldPosition().y, 0.01f);

    // Further along -y lies further up the screen; the pop stays put while its own behaviours
    // move it.
    CEntity* far = MakeEnemy(10, R"(iScore="150")", "0,-30,0");
    ASSERT_NE(nullptr, far);
    Tick();
    Damage(far, 10);
    Tick();
    const CEntity* farPop = NewOne("Score Pop");
    ASSERT_NE(nullptr, farPop);
    EXPECT_NEAR(320.0f, farPop->GetWorldPosition().x, 0.01f);
    EXPECT_LT(farPop->GetWorldPosition().y, 240.0f);

    struct Case {
        const char* attributes;
        uint32_t attacker;
    } silent[] = {{R"(iScore="150")", HitGroup::Enemy}, {R"(iScore="0")", HitGroup::ZevezodozLaser},
                  {R"(iScore="150" sScorePop="")", HitGroup::ZevezodozLaser}};
    for (const Case& c : silent) {
        SCOPED_TRACE(c.attributes);
        CEntity* quiet = MakeEnemy(10, c.attributes);
        ASSERT_NE(nullptr, quiet);
        Tick();
        Damage(quiet, 10, c.attacker);
        Tick();
        EXPECT_EQ(nullptr, NewOne("Score Pop"));
    }
}

} // namespace
