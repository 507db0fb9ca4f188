// The ship's life: hit points by part, immortality, the health alert, death and the game over,
// ramming.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShipFixture.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/VLEntity.h"

namespace {

class ZevezodozLifeTimeTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        WriteCatalogue({"Debris", "Flash", "Menu"});
        WriteFile("Scenes/GameOver.xml", R"(<Scene><AllEntities><Entity Name="Menu"/></AllEntities></Scene>)");
        for (const char* part : {"WingR", "WingL", "EngineR"})
            WriteEntity(std::string(part) + ".xml",
                        ShipEntityXml(std::string("Name=\"") + part + "\" sHitGroup=\"Zevezodoz\""));
        WriteEntity("Plain.xml", ShipEntityXml(R"(Name="EngineL" sClassID="CEntity")"));
    }

    // The ship: cabin, three wings and engines, a plain-entity "EngineL" (no hit points) and no
    // rocket pods; its box is 2 x 2 x 2 about its origin.
    CVLEntity* MakeShip(const std::string& lifetimeAttributes = {}) {
        WriteEntity("Ship.xml", R"(<Entity Name="Zevezodoz" sHitGroup="Zevezodoz" sHitsWith="Enemy;Meteorit">
            <SubEntityList><SubEntity FileName="WingR.xml"/><SubEntity FileName="WingL.xml"/>
                <SubEntity FileName="EngineR.xml"/><SubEntity FileName="Plain.xml"/></SubEntityList>
            <AIList><AILifeTime Name="CAIZevezodozLifeTime" sDeathParticles="Debris;Flash" sDeathSounds="Boom"
                )" + lifetimeAttributes + R"(/></AIList></Entity>)");
        CEntity* ship = Create("Ship.xml");
        ship->localBox = Box3{{-1, -1, -1}, {1, 1, 1}};
        return ToVLEntity(ship);
    }
    // Full health 1000: cabin 40 %, each wing 20 %, the right engine 20.05 % (200.5, truncated);
    // the left engine's 10 % count for nothing, it has no hit points.
    static void WriteHitPoints(int total = 1000) {
        enXml& hp = *Broker().FindNode("Zevezodoz\\HitPoints", true);
        hp.SetIntSubParameter("iTotalMaxHPs", total);
        for (const auto& [part, share] : {std::pair{"Cabin_Part", 40.0f}, std::pair{"WingR_Part", 20.0f},
                                          std::pair{"WingL_Part", 20.0f}, std::pair{"EngineR_Part", 20.05f},
                                          std::pair{"EngineL_Part", 10.0f}})
            hp.SetFloatSubParameter(part, share);
    }
    static int Int(const std::string& path) {
        int value = -12345;
        Broker().GetIntSubParameter(path, value);
        return value;
    }
    static float Float(const std::string& path) {
        float value = -12345.0f;
        Broker().GetFloatSubParameter(path, value);
        return value;
    }
    static bool Bool(const std::string& path) { return Broker().GetBoolSubParameterDefault(path, false); }
    static CEntity* FindEntity(const char* name) {
        return enEntityManager::GetInstance().FindEntityByName(name);
    }
    static void EndImmortality() {
        Broker().SetBoolSubParameter("Zevezodoz\\State\\bImmortal", false);
    }
    static void Damage(CEntity* entity, int damage) {
        ASSERT_TRUE(enEntityManager::GetInstance().ApplyDamage(entity, damage, 0x2));
    }
};

TEST_F(ZevezodozLifeTimeTest, FirstTickGivesFullHealthByPartAndFullEnergy) {
    WriteHitPoints();
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iMaxEnergy", 400);
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", 3);
    CVLEntity* ship = MakeShip();
    Tick();
    for (const char* flag : {"bSpawning", "bImmortal", "bBlinkHealthHud", "bAlive"})
        EXPECT_TRUE(Bool(std::string("Zevezodoz\\State\\") + flag)) << flag;
    EXPECT_EQ(119, Int("Zevezodoz\\State\\iImmortalTimer"));
    // Shares of 1000, truncated; the plain entity counts nothing.
    const struct {
        const char* part;
        int hp;
    } parts[] = {{"Cabin", 400}, {"WingR", 200}, {"WingL", 200}, {"EngineR", 200}};
    for (const auto& p : parts) {
        EXPECT_EQ(p.hp, Int(std::string("Zevezodoz\\HitPoints\\") + p.part)) << p.part;
        EXPECT_EQ(p.hp, Int(std::string("Zevezodoz\\HitPoints\\") + p.part + "_Max")) << p.part;
    }
    EXPECT_EQ(-12345, Int("Zevezodoz\\HitPoints\\EngineL"));
    EXPECT_EQ(400, ship->hitPoints);
    EXPECT_EQ(200, ToVLEntity(ship->FindChild("WingL"))->initialHitPoints);
    EXPECT_EQ(0, Int("Zevezodoz\\HitPoints\\iInitialHPs"));
    EXPECT_EQ(1000, Int("Zevezodoz\\HitPoints\\iTotalMaxHPs"));
    EXPECT_FLOAT_EQ(100.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    EXPECT_EQ(400, Int("Zevezodoz\\Weapons\\iEnergy"));
    EXPECT_FLOAT_EQ(100.0f, Float("Zevezodoz\\Weapons\\fEnergySummary"));
}

TEST_F(ZevezodozLifeTimeTest, DamageByPartHealingAndANewFullHealth) {
    WriteHitPoints();
    CVLEntity* ship = MakeShip();
    Tick();
    EndImmortality();
    Damage(ship->FindChild("WingR"), 150);
    Damage(ship, 50);
    Tick();
    EXPECT_EQ(50, Int("Zevezodoz\\HitPoints\\WingR"));
    EXPECT_EQ(350, Int("Zevezodoz\\HitPoints\\Cabin"));
    EXPECT_FLOAT_EQ(80.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    // A heal of 160 fills the cabin (50) first, then gives the right wing what is left.
    Broker().SetIntSubParameter("Zevezodoz\\HitPoints\\iAdditionalHPs", 160);
    Tick();
    EXPECT_EQ(400, Int("Zevezodoz\\HitPoints\\Cabin"));
    EXPECT_EQ(160, Int("Zevezodoz\\HitPoints\\WingR"));
    EXPECT_EQ(0, Int("Zevezodoz\\HitPoints\\iAdditionalHPs"));
    // A new full health resets every part by its share.
    Broker().SetIntSubParameter("Zevezodoz\\HitPoints\\iInitialHPs", 2000);
    Tick();
    EXPECT_EQ(400, Int("Zevezodoz\\HitPoints\\WingR"));
    EXPECT_EQ(400, Int("Zevezodoz\\HitPoints\\WingR_Max"));
    EXPECT_EQ(2000, Int("Zevezodoz\\HitPoints\\iTotalMaxHPs"));
    EXPECT_FLOAT_EQ(100.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
}

TEST_F(ZevezodozLifeTimeTest, DamageIsUndoneWhileImmortalAndTheSphereBlinksAtTheEnd) {
    WriteHitPoints();
    CVLEntity* ship = MakeShip(R"(iBlinkImmortalSphereTime="30")");
    Tick();
    for (int t = 2; t <= 120; ++t) {
        Damage(ship, 300);
        Tick();
        ASSERT_EQ(t < 120, Bool("Zevezodoz\\State\\bImmortal")) << t;
        // The timer counts 120 down from the first tick; the sphere blinks below 30.
        ASSERT_EQ(120 - t < 30 && t < 120, Bool("Zevezodoz\\State\\bBlinkImmortalSphere")) << t;
        // Mortal again from the tick the timer runs out: that tick's damage stays.
        ASSERT_EQ(t < 120 ? 400 : 100, Int("Zevezodoz\\HitPoints\\Cabin")) << t;
    }
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bBlinkHealthHud"));
    Damage(ship, 300);
    Tick();
    EXPECT_EQ(-200, Int("Zevezodoz\\HitPoints\\Cabin"));
    EXPECT_FLOAT_EQ(40.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    EXPECT_TRUE(Bool("Zevezodoz\\State\\bAlive"));
}

TEST_F(ZevezodozLifeTimeTest, HealthAlertRepeatsBelowOneFifthUnlessInputIsLocked) {
    WriteHitPoints();
    CVLEntity* ship = MakeShip();
    Tick();
    EndImmortality();
    (void)TakeSounds();
    // 810 of 1000 lost: 19 %.
    Damage(ship, 400);
    Damage(ship->FindChild("WingR"), 200);
    Damage(ship->FindChild("WingL"), 190);
    Damage(ship->FindChild("EngineR"), 20);
    Tick();
    EXPECT_FLOAT_EQ(19.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    EXPECT_EQ(std::set<std::string>{"Health Alert"}, TakeSounds());
    // Once it has finished it plays again, for as long as the health stays low.
    Tick();
    EXPECT_EQ(std::set<std::string>{"Health Alert"}, TakeSounds());
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", true);
    Tick();
    EXPECT_TRUE(TakeSounds().empty());
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", false);
    Broker().SetIntSubParameter("Zevezodoz\\HitPoints\\iAdditionalHPs", 10);
    Tick();
    EXPECT_FLOAT_EQ(20.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(ZevezodozLifeTimeTest, DeathLeavesItsWreckAndEndsTheGameWhenNoLifeIsLeft) {
    const struct {
        int lives;
        bool gameOver;
    } cases[] = {{1, false}, {0, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lives);
        WriteHitPoints();
        Broker().SetIntSubParameter("Zevezodoz\\State\\iLives", c.lives);
        CVLEntity* ship = MakeShip();
        Tick();
        EndImmortality();
        (void)TakeSounds();
        Damage(ship, 400);
        Tick();
        EXPECT_TRUE(Bool("Zevezodoz\\State\\bAlive"));
        // The parts' hit points go too: the whole ship at 0 is dead.
        for (const char* part : {"WingR", "WingL", "EngineR"})
            Damage(ship->FindChild(part), 200);
        // The ship is freed in the tick it dies, so it is looked for by id afterwards.
        const int32_t shipId = ship->id;
        Tick();
        EXPECT_FALSE(Bool("Zevezodoz\\State\\bAlive"));
        EXPECT_FALSE(enEntityManager::GetInstance().IsEntityIdPresent(shipId));
        EXPECT_EQ(1u, TakeSounds().count("Boom"));
        const std::vector<std::string> spawned = Spawned();
        EXPECT_EQ(std::vector<std::string>({"Debris", "Flash"}),
                  std::vector<std::string>(spawned.begin(), spawned.begin() + 2));
        EXPECT_EQ(c.gameOver, spawned.size() == 3 && spawned[2] == "Menu");
        EXPECT_EQ(c.lives, Int("Zevezodoz\\State\\iLives"));
        enEntityManager::GetInstance().DeleteAllEntities();
    }
    EXPECT_NE(Log().find("Load scene: GameOver.xml."), std::string::npos);
}

TEST_F(ZevezodozLifeTimeTest, AShipWithoutHitPointDataDoesNotDie) {
    Broker().SetIntSubParameter("Zevezodoz\\State\\iLives", 3);
    CVLEntity* ship = MakeShip();
    for (int t = 0; t < 3; ++t)
        Tick();
    EXPECT_FALSE(ship->IsKilled());
    EXPECT_TRUE(Bool("Zevezodoz\\State\\bAlive"));
    EXPECT_FLOAT_EQ(0.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    EXPECT_EQ(3, Int("Zevezodoz\\State\\iLives"));
    const std::string log = Log();
    const std::string warning = "Warning: Zevezodoz \"Zevezodoz\" has no hit points";
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning), log.rfind(warning));
}

TEST_F(ZevezodozLifeTimeTest, RammingHurtsBothByTheOverlapTheEnemyAndTheShip) {
    // The enemy's box overlaps the ship's by 0.25 x 1 x 0.1875 = 0.046875: 14 by volume.
    const struct {
        const char* enemy;
        int enemyHp;
        int shipTotal;
        int damage;
    } cases[] = {
        {R"(sHitGroup="Enemy" iHitPoints="30")", 30, 1000, 14},
        {R"(sHitGroup="Enemy" iHitPoints="5")", 5, 1000, 5},
        {R"(sHitGroup="Enemy" iHitPoints="30")", 30, 10, 10},
        {R"(sHitGroup="Meteorit" iHitPoints="30")", 30, 1000, 0},
        {R"(sHitGroup="Enemy" sClassID="CEntity")", 0, 1000, 14},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enemy);
        const std::string enemyFile = "Enemy" + std::to_string(index++) + ".xml";
        WriteHitPoints(c.shipTotal);
        Broker().SetFloatSubParameter("Zevezodoz\\HitPoints\\Cabin_Part", 100.0f);
        for (const char* part : {"WingR_Part", "WingL_Part", "EngineR_Part", "EngineL_Part"})
            Broker().SetFloatSubParameter(std::string("Zevezodoz\\HitPoints\\") + part, 0.0f);
        WriteEntity(enemyFile, std::string(R"(<Entity Name="Enemy" sHitsWith="Zevezodoz" )") +
                                     c.enemy + R"(><AIList><PrefixAIList>
                <AI Name="CAIPosition" p3Position="1.25,0,0"/></PrefixAIList></AIList></Entity>)");
        CVLEntity* ship = MakeShip();
        CEntity* enemy = Create(enemyFile);
        enemy->localBox = Box3{{-0.5f, -0.5f, -0.09375f}, {0.5f, 0.5f, 0.09375f}};
        Tick(); // the ship's first tick; the touch is found at its end
        EndImmortality();
        Tick(); // the ship rams
        EXPECT_EQ(c.shipTotal - c.damage, ship->hitPoints);
        if (enEntityHitPoints* hp = enemy->AsHitPoints()) {
            EXPECT_EQ(c.enemyHp - c.damage, hp->hitPoints);
        }
        enEntityManager::GetInstance().DeleteAllEntities();
    }
}

TEST_F(ZevezodozLifeTimeTest, APartThatRamsTakesTheBlowItself) {
    WriteHitPoints();
    WriteEntity("Enemy.xml", R"(<Entity Name="Enemy" sHitGroup="Enemy" sHitsWith="Zevezodoz" iHitPoints="100">
        <AIList><PrefixAIList><AI Name="CAIPosition" p3Position="0,5.25,0"/></PrefixAIList></AIList></Entity>)");
    CVLEntity* ship = MakeShip();
    CVLEntity* wing = ToVLEntity(ship->FindChild("WingR"));
    ASSERT_NE(nullptr, wing);
    // The wing reaches to y = 5.5 beyond the cabin; the enemy overlaps it by 0.25 x 1 x 0.25.
    wing->localBox = Box3{{-0.5f, 4.5f, -0.5f}, {0.5f, 5.5f, 0.5f}};
    Create("Enemy.xml")->localBox = Box3{{-0.5f, 0, -0.125f}, {0.5f, 0.25f, 0.125f}};
    Tick();
    EndImmortality();
    Tick();
    // 0.0625 x 300: 18 to the wing and the enemy; the cabin is untouched.
    EXPECT_EQ(200 - 18, wing->hitPoints);
    EXPECT_EQ(400, ship->hitPoints);
    EXPECT_EQ(100 - 18, ToVLEntity(FindEntity("Enemy"))->hitPoints);
}

} // namespace

// Each tick the ship loses hit points and lives on shows its hit particles, and a hit sound
// starts when none is playing, the names taken in turn; no loss, an immortal ship or the
// tick of its death show nothing.
TEST_F(ZevezodozLifeTimeTest, EveryHitShowsItsSparksAndSoundsOneHitSoundAtATime) {
    WriteHitPoints();
    CVLEntity* ship = MakeShip(R"(sHitParticles="Flash" sHitSounds="Pew;Whoosh")");
    Tick();
    Damage(ship, 10);
    Tick();
    EXPECT_TRUE(Spawned().empty());
    EXPECT_TRUE(TakeSounds().empty());
    EndImmortality();
    Tick();
    const struct {
        bool hit;
        std::set<std::string> sounds; // playing after the tick (each check stops them)
        bool stopAfter;
    } steps[] = {{true, {"Pew"}, false}, {true, {"Pew"}, true}, {true, {"Whoosh"}, true},
                 {false, {}, true},      {true, {"Pew"}, true}};
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        if (s.hit)
            Damage(ship->FindChild("WingL"), 5);
        Tick();
        EXPECT_EQ(s.hit ? std::vector<std::string>{"Flash"} : std::vector<std::string>{}, Spawned());
        if (s.stopAfter) {
            EXPECT_EQ(s.sounds, TakeSounds());
        }
    }
    for (const char* part : {"WingR", "WingL", "EngineR"})
        Damage(ship->FindChild(part), 200);
    Damage(ship, 400);
    Tick();
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bAlive"));
    const std::set<std::string> atDeath = TakeSounds();
    EXPECT_EQ(1u, atDeath.count("Boom"));
    EXPECT_EQ(0u, atDeath.count("Pew") + atDeath.count("Whoosh"));
}

// The HUD's warning blinks while the hull is below a fifth, as the alert sounds: not while the
// game holds the controls, and not for a wreck.
TEST_F(ZevezodozLifeTimeTest, LowHealthIsPublishedWhileTheAlertWouldSound) {
    WriteHitPoints();
    CVLEntity* ship = MakeShip();
    Tick();
    EndImmortality();
    Damage(ship, 400);
    Damage(ship->FindChild("WingR"), 200);
    Damage(ship->FindChild("WingL"), 180);
    Tick();
    EXPECT_FLOAT_EQ(22.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bLowHealth"));
    Damage(ship->FindChild("WingL"), 20);
    Tick();
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bLowHealth"));
    Damage(ship->FindChild("EngineR"), 10);
    Tick();
    EXPECT_FLOAT_EQ(19.0f, Float("Zevezodoz\\HitPoints\\fSummary"));
    EXPECT_TRUE(Bool("Zevezodoz\\State\\bLowHealth"));
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", true);
    Tick();
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bLowHealth"));
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", false);
    Tick();
    EXPECT_TRUE(Bool("Zevezodoz\\State\\bLowHealth"));
    Damage(ship->FindChild("EngineR"), 200);
    Tick();
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bAlive"));
    EXPECT_FALSE(Bool("Zevezodoz\\State\\bLowHealth"));
}
