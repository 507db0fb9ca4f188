// The ship's guns: weapon files, fire cadence per delay, energy, rockets and their automatic
// switch, laser and rocket switching.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShipFixture.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/GameSeam.h"
#include "game/GameEntityHooks.h"
#include "game/Weapon.h"
#include "game/ZevezodozWeapons.h"
#include "input/InputControllerManager.h"

namespace {

// WriteCatalogue writes a plain entity file only for names that have none yet, so the
// "Missing.xml" written next replaces that plain file. "Missing" stays listed in the catalogue but
// cannot be built.
class WeaponsTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        WriteCatalogue({"A", "B", "Rocket", "Missing"});
        WriteEntity("Missing.xml", "<NotAnEntity/>");
    }

    // Laser file i (1..5) with one level per text of `levels` (each the level's shots).
    void WriteLaser(int i, const std::vector<std::string>& levels) const {
        // Laser file i is laser type i-1 in the broker. In NoLaserFiresOutsideTheFilesLevels,
        // iLaserType 0 fires the shot of file 1 and iLaserType 2 fires the shot of file 3.
        std::string xml = "<Weapon Name=\"Laser" + std::to_string(i) + "\">";
        for (const std::string& level : levels)
            xml += "<Level>" + level + "</Level>";
        WriteFile("Weapons/Zevezodoz/" + std::to_string(i) + ".xml", xml + "</Weapon>");
    }
    // Each level text is one rocket type, in order. Level k matches the broker's "Rocket<k+1>"
    // count and iRocketType k: iRocketType 2 is the type counted under Rocket3.
    void WriteRockets(const std::vector<std::string>& types) const {
        std::string xml = "<Weapon Name=\"Rockets\">";
        for (const std::string& type : types)
            xml += "<Level>" + type + "</Level>";
        WriteFile("Weapons/Zevezodoz/Rocket.xml", xml + "</Weapon>");
    }

    // The ship with its weapons behaviour (after the weapon files are written).
    void MakeShip(const std::string& attributes = {}) {
        // CAIZevezodozWeapons must stay second in the prefix list, after CAIPosition, because
        // Weapons() reads prefix AI index 1. The position 1,2,3 is the origin that free shots are
        // placed from.
        WriteEntity("Ship.xml", ShipEntityXml("Name=\"Ship\"", "<PrefixAIList><AI Name=\"CAIPosition\" p3Position=\"1,2,3\"/>"
                                                              "<AI Name=\"CAIZevezodozWeapons\" " +
                                                                  attributes + "/></PrefixAIList>"));
        ship = Create("Ship.xml");
        Tick(); // the ship becomes active; nothing is held yet
        (void)TakeSounds();
    }
    // The static_cast is unchecked. It is only valid for a ship made by MakeShip, whose second
    // prefix AI is the weapons behaviour.
    CAIZevezodozWeapons& Weapons() const {
        return static_cast<CAIZevezodozWeapons&>(*ship->GetPrefixAIs()[1]);
    }

    static void ExpectNear(const Vec3& expected, const Vec3& actual) {
        EXPECT_NEAR(expected.x, actual.x, 1e-5f);
        EXPECT_NEAR(expected.y, actual.y, 1e-5f);
        EXPECT_NEAR(expected.z, actual.z, 1e-5f);
    }
    // Counts duplicates. Two spawns of the same name in one tick give 2.
    static int Count(const std::vector<std::string>& names, const std::string& name) {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
    // Ticks `ticks` times with the record set by `hold` before each; the ticks (from 0) in
    // which `name` was spawned.
    template <typename Hold>
    std::vector<int> FireTicks(int ticks, const std::string& name, Hold hold) {
        // ClearFrame runs before `hold` each tick, so the record holds only what `hold` sets for
        // that tick. A tick is pushed once per matching spawn, so a tick with two such spawns
        // appears twice.
        std::vector<int> fired;
        for (int t = 0; t < ticks; ++t) {
            actions.ClearFrame();
            hold(t);
            Tick();
            for (int n = Count(Spawned(), name); n > 0; --n)
                fired.push_back(t);
        }
        return fired;
    }
    // bPressed is true only at t == 0, so the press edge falls on the first tick and later ticks
    // just keep the trigger down.
    void HoldShoot(int t) { actions.Shoot.bDown = true, actions.Shoot.bPressed = t == 0; }
    void HoldRocket(int t) { actions.ShootRocket.bDown = true, actions.ShootRocket.bPressed = t == 0; }
    // The broker path counts types from 1, while iRocketType counts from 0.
    static void SetRockets(int type, int count) {
        Broker().SetIntSubParameter("Zevezodoz\\State\\Rockets\\Rocket" + std::to_string(type) + "\\iNumber", count);
    }
    static int Rockets(int type) {
        // -1 stays if the path is absent, which keeps a missing count apart from a count of zero.
        int count = -1;
        Broker().GetIntSubParameter("Zevezodoz\\State\\Rockets\\Rocket" + std::to_string(type) + "\\iNumber", count);
        return count;
    }
    static int Int(const std::string& path) {
        int value = -1;
        Broker().GetIntSubParameter(path, value);
        return value;
    }
    static bool Blink() {
        // Reads as false when the flag was never written.
        return Broker().GetBoolSubParameterDefault("Zevezodoz\\State\\bBlinkAutoSwitchRocket", false);
    }

    CEntity* ship = nullptr;
};

TEST_F(WeaponsTest, WeaponFileReadsLevelsShotsAndDefaults) {
    WriteFile("Weapons/W.xml", R"(<WEAPON Name="Gun">
        <Level>
            <Shot iDelay="7" iEnergy="3" sShotEntity="A" sPlaySound="Pew;Boom,,Whoosh" p3Position="1,2,3"
                  p3Rotation="90,0,0" bChild="true"/>
            <Other/>
            <Shot/>
        </Level>
        <Other/>
        <Level/>
    </WEAPON>)");
    CWeapon weapon;
    // Paths passed to Load use backslashes, while WriteFile takes slashes.
    ASSERT_TRUE(weapon.Load("Weapons\\W.xml"));
    EXPECT_EQ("Gun", weapon.GetName());
    // The root tag "WEAPON" in capitals still loads. Non-Level children of the root and non-Shot
    // children of a level are skipped, so two levels remain, the first with two shots.
    ASSERT_EQ(2u, weapon.GetLevels().size());
    ASSERT_EQ(2u, weapon.GetLevels()[0].size());
    EXPECT_TRUE(weapon.GetLevels()[1].empty());
    // GetLevel returns nullptr for an index outside the levels, either past the end or negative.
    EXPECT_EQ(nullptr, weapon.GetLevel(2));
    EXPECT_EQ(nullptr, weapon.GetLevel(-1));

    const tWeaponShotInfo& shot = weapon.GetLevels()[0][0];
    EXPECT_EQ(7, shot.delay);
    EXPECT_EQ(3, shot.energy);
    EXPECT_EQ("A", shot.shotEntity);
    // sPlaySound splits on both ';' and ',', and the empty piece between the two commas is
    // dropped.
    EXPECT_EQ((std::vector<std::string>{"Pew", "Boom", "Whoosh"}), shot.sounds);
    EXPECT_TRUE(shot.child);
    // 90 degrees about X: the Y axis turns to Z, the Z axis to -Y; the position is row 3.
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {1, 2, 3, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected[r][c], shot.placement.m[r][c], 1e-6f) << r << "," << c;

    const tWeaponShotInfo& plain = weapon.GetLevels()[0][1];
    // A bare Shot gives the defaults: delay 5, no energy, no entity, no sounds, not a child and an
    // identity placement.
    EXPECT_EQ(5, plain.delay);
    EXPECT_EQ(0, plain.energy);
    EXPECT_TRUE(plain.shotEntity.empty());
    EXPECT_TRUE(plain.sounds.empty());
    EXPECT_FALSE(plain.child);
    EXPECT_EQ(Matrix4::Identity(), plain.placement);
    // The warning counts levels from 0, so the empty second level is "Level 1".
    EXPECT_NE(Log().find("Warning: Weapon Gun Level 1 has no shots."), std::string::npos);
}

TEST_F(WeaponsTest, BrokenWeaponFilesLeaveTheWeaponEmpty) {
    WriteFile("Weapons/Gun.xml", R"(<Gun Name="X"><Level><Shot/></Level></Gun>)");
    WriteFile("Weapons/Empty.xml", R"(<Weapon Name="Hollow"><Shot/></Weapon>)");
    CWeapon weapon;
    // A root tag other than Weapon makes Load fail and leaves no levels.
    EXPECT_FALSE(weapon.Load("Weapons\\Gun.xml"));
    EXPECT_TRUE(weapon.GetLevels().empty());
    // The logged path is the full engine folder joined with the backslash path.
    EXPECT_NE(Log().find("Failed to create Weapon by XML: " + m_folder.Engine() +
                         "\\Weapons\\Gun.xml -- tag name must be \"Weapon\"."),
              std::string::npos)
        << Log();
    // A file that does not exist also fails.
    EXPECT_FALSE(weapon.Load("Weapons\\None.xml"));
    // A Shot directly under the root is not a level, so the load succeeds with no levels and only
    // warns.
    EXPECT_TRUE(weapon.Load("Weapons\\Empty.xml"));
    EXPECT_TRUE(weapon.GetLevels().empty());
    EXPECT_NE(Log().find("Warning: Weapon Hollow has no levels."), std::string::npos);
}

TEST_F(WeaponsTest, DelayZeroWarnsAndRocketsRefuseOncePerPress) {
    WriteFile("Weapons/W.xml", R"(<Weapon Name="W"><Level>
        <Shot iDelay="0"/><Shot iDelay="-1"/><Shot iDelay="3"/></Level></Weapon>)");
    CWeapon laser, rocket;
    // As a laser, all three shots load, including delays 0 and -1.
    ASSERT_TRUE(laser.Load("Weapons\\W.xml"));
    ASSERT_EQ(3u, laser.GetLevels()[0].size());
    // As a rocket weapon, the delay -1 shot is skipped, so the delay 3 shot moves to index 1.
    ASSERT_TRUE(rocket.Load("Weapons\\W.xml", CWeapon::eKind::Rocket));
    ASSERT_EQ(2u, rocket.GetLevels()[0].size());
    EXPECT_EQ(3, rocket.GetLevels()[0][1].delay);
    EXPECT_NE(Log().find("Warning: Weapon W Level 0 Shot 0 has delay 0: it fires only when the trigger goes down."),
              std::string::npos);
    EXPECT_NE(Log().find("Warning: Weapon W Level 0 Shot 1: delay -1 is not allowed for rockets. Skipping."),
              std::string::npos);

    // Due ticks of a held trigger, per delay.
    const struct {
        int delay;
        std::vector<int> due;
    } cases[] = {{5, {0, 5, 10}}, {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {-1, {0}}, {0, {0}}, {4, {0, 4, 8}}};
    for (const auto& c : cases) {
        // A default shot with only the delay changed, so IsDue depends on the delay alone.
        tWeaponShotInfo shot;
        shot.delay = c.delay;
        std::vector<int> due;
        for (int counter = 0; counter <= 10; ++counter)
            if (shot.IsDue(counter))
                due.push_back(counter);
        EXPECT_EQ(c.due, due) << "delay " << c.delay;
    }
}

TEST_F(WeaponsTest, HeldTriggerFiresEachShotOnItsOwnCadence) {
    // Both shots sit in one level, and each keeps its own counter against the same held trigger.
    WriteLaser(1, {R"(<Shot iDelay="5" sShotEntity="A" sPlaySound="Pew"/><Shot iDelay="10" sShotEntity="B"/>)"});
    MakeShip();
    std::vector<int> a, b;
    for (int t = 0; t < 30; ++t) {
        actions.ClearFrame();
        HoldShoot(t);
        Tick();
        const std::vector<std::string> spawned = Spawned();
        if (Count(spawned, "A"))
            a.push_back(t);
        if (Count(spawned, "B"))
            b.push_back(t);
        // Pew belongs to shot A, so it must play in exactly the ticks that A spawns.
        EXPECT_EQ(Count(spawned, "A") > 0, TakeSounds().count("Pew") > 0) << t;
    }
    // Delay 5 is six shots a second; the 10 fires with it at 0, 10, 20.
    EXPECT_EQ((std::vector<int>{0, 5, 10, 15, 20, 25}), a);
    EXPECT_EQ((std::vector<int>{0, 10, 20}), b);

    // Letting go restarts the cadence: the next press fires at once.
    actions.ClearFrame();
    // One tick with nothing held lets the trigger go.
    Tick();
    // Seven ticks of a fresh press: A fires at 0 and again at 5.
    EXPECT_EQ((std::vector<int>{0, 5}), FireTicks(7, "A", [this](int t) { HoldShoot(t); }));
}

TEST_F(WeaponsTest, OncePerPressShotsFireOncePerPressOfAnyDevice) {
    WriteLaser(1, {R"(<Shot iDelay="-1" sShotEntity="A"/>)"});
    MakeShip();
    // A delay -1 shot fires once over 20 held ticks.
    EXPECT_EQ((std::vector<int>{0}), FireTicks(20, "A", [this](int t) { HoldShoot(t); }));
    // Let go, then mouse and joystick, each held for a while with a gap between.
    const auto presses = [this](int t) {
        if (t >= 1 && t < 5)
            actions.MouseShoot.bDown = true;
        else if (t > 6)
            actions.JoystickShoot.bDown = true;
    };
    // bPressed is never set for mouse or joystick, so bDown going up alone counts as a new press.
    // The mouse fires at 1 and the joystick, after the gap at 5 and 6, fires at 7.
    EXPECT_EQ((std::vector<int>{1, 7}), FireTicks(12, "A", presses));
}

TEST_F(WeaponsTest, EnergyShortStopsTheRestOfTheLevel) {
    // Costs 2, 2 and 0: with 3 only the first fires; the free third waits behind the second.
    WriteLaser(1, {R"(<Shot iDelay="1" iEnergy="2" sShotEntity="A"/><Shot iDelay="1" iEnergy="2" sShotEntity="B"/>
                      <Shot iDelay="1" sShotEntity="Rocket"/>)"});
    MakeShip();
    // Energy is read from and paid into this broker value.
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", 3);
    actions.Shoot.bDown = true;
    Tick();
    // A costs 2 of the 3, leaving 1. B costs 2 and cannot be paid, so neither B nor the free shot
    // after it fires.
    EXPECT_EQ((std::vector<std::string>{"A"}), Spawned());
    EXPECT_EQ(1, Int("Zevezodoz\\Weapons\\iEnergy"));
    // Energy for one more volley mid-fire: 4 buys A and B, then it runs short again.
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", 4);
    // With delay 1 every shot is due again. 4 pays for A and B (2 + 2) and leaves 0, so the free
    // third fires too.
    Tick();
    EXPECT_EQ((std::vector<std::string>{"A", "B", "Rocket"}), Spawned());
    Tick();
    // With 0 energy A cannot fire, and that also holds back the free third shot.
    EXPECT_TRUE(Spawned().empty());
    EXPECT_EQ(0, Int("Zevezodoz\\Weapons\\iEnergy"));
}

TEST_F(WeaponsTest, ShotsSpawnFreeAndFlatOrAsChildrenOfTheShip) {
    // A is free with an offset and a tilt, B is a child, "Nowhere" is not in the catalogue, and
    // "Missing" is listed but fails to build while still costing 1 and naming a sound.
    WriteLaser(1, {R"(<Shot sShotEntity="A" p3Position="0,-2,0" p3Rotation="30,0,0"/>
                      <Shot sShotEntity="B" p3Position="0.5,0,0" bChild="true"/><Shot sShotEntity="Nowhere"/>
                      <Shot sShotEntity="Missing" iEnergy="1" sPlaySound="Whoosh"/>)"});
    MakeShip();
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", 10);
    actions.Shoot.bDown = true;
    Tick();
    CEntity* a = enEntityManager::GetInstance().FindEntityByName("A");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(nullptr, a->GetParent());
    // Flattened onto the playing field: the tilt about X is gone, Z stays up.
    ExpectNear({0.8660254f, 0, 0}, a->localMatrix.GetRow(0));
    ExpectNear({0, 0.8660254f, 0}, a->localMatrix.GetRow(1));
    ExpectNear({0, 0, 1}, a->localMatrix.GetRow(2));
    // Ship at (1,2,3) plus the offset (0,-2,0) gives the translation (1,0,3).
    EXPECT_NEAR(1.0f, a->localMatrix.GetTranslation().x, 1e-5f);
    EXPECT_NEAR(0.0f, a->localMatrix.GetTranslation().y, 1e-5f);
    EXPECT_NEAR(3.0f, a->localMatrix.GetTranslation().z, 1e-5f);
    // B hangs under the ship, so its local translation is just the shot's offset of 0.5.
    CEntity* b = ship->FindChild("B");
    ASSERT_NE(nullptr, b);
    EXPECT_NEAR(0.5f, b->localMatrix.GetTranslation().x, 1e-6f);
    // Entities that cannot be made still sound and cost their energy.
    EXPECT_EQ(9, Int("Zevezodoz\\Weapons\\iEnergy"));
    EXPECT_EQ(1u, TakeSounds().count("Whoosh"));
}

TEST_F(WeaponsTest, NoLaserFiresOutsideTheFilesLevels) {
    WriteLaser(1, {R"(<Shot sShotEntity="A"/>)"});
    WriteLaser(3, {R"(<Shot sShotEntity="B"/>)"});
    MakeShip();
    const struct {
        int type, level;
        const char* fired;
    } cases[] = {{0, 0, "A"}, {0, 1, nullptr}, {2, 0, "B"}, {1, 0, nullptr}, {5, 0, nullptr}, {-1, 0, nullptr}};
    for (const auto& c : cases) {
        Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iLaserType", c.type);
        Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", c.level);
        actions.ClearFrame();
        actions.Shoot.bDown = true;
        Tick();
        EXPECT_EQ(c.fired ? std::vector<std::string>{c.fired} : std::vector<std::string>{}, Spawned())
            << c.type << "/" << c.level;
        // A tick with nothing held between cases, so each case starts with a fresh press.
        actions.ClearFrame();
        Tick();
    }
}

TEST_F(WeaponsTest, LockedInputStopsEverythingIncludingTheCounters) {
    WriteLaser(1, {R"(<Shot iDelay="3" sShotEntity="A"/>)"});
    MakeShip();
    // With delay 3, two held ticks fire once, at counter 0, and leave the counter at 2.
    EXPECT_EQ((std::vector<int>{0}), FireTicks(2, "A", [this](int t) { HoldShoot(t); }));
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", true);
    // HoldShoot(1) holds the trigger without a press edge, so the trigger stays held through the
    // lock instead of restarting.
    EXPECT_TRUE(FireTicks(10, "A", [this](int) { HoldShoot(1); }).empty());
    Broker().SetBoolSubParameter("Zevezodoz\\State\\bLockInput", false);
    // The counter stood at 2: the next multiple of 3 is one tick away.
    EXPECT_EQ((std::vector<int>{1, 4}), FireTicks(5, "A", [this](int) { HoldShoot(1); }));
}

TEST_F(WeaponsTest, ARocketPerVolleyAndTheAutomaticSwitchAfterTheLast) {
    // Type 1 (Rocket1) has a delay 5 shot and a delay 10 shot. The other two types have one shot
    // each.
    WriteRockets({R"(<Shot iDelay="5" sShotEntity="Rocket" sPlaySound="Whoosh"/><Shot iDelay="10" sShotEntity="A"/>)",
                  R"(<Shot sShotEntity="B"/>)", R"(<Shot sShotEntity="B"/>)"});
    MakeShip(R"(iAutoSwitchRocketDelay="20" iAutoSwitchRocketAlertDelay="5")");
    // Two rockets of type 1, none of type 2 and four of type 3.
    SetRockets(1, 2);
    SetRockets(3, 4);
    // Volleys at 0 (both shots) and 5; the second volley is the last rocket.
    EXPECT_EQ((std::vector<int>{0, 5}), FireTicks(8, "Rocket", [this](int t) { HoldRocket(t); }));
    EXPECT_EQ(0, Rockets(1));
    EXPECT_TRUE(Blink());
    // The timer starts at 20 on tick 5 and counts down in ticks 5, 6 and 7, giving 17.
    EXPECT_EQ(20 - 3, Weapons().GetAutoSwitchTimer());
    (void)TakeSounds();

    // A press finds no rockets. The timer counts from the tick of the last rocket (5): the
    // alert comes when 5 ticks of it are gone, the switch (to type 3: type 2 has none) when
    // all 20 are.
    std::vector<int> alerts, noRockets, switches;
    for (int t = 8; t < 30; ++t) {
        actions.ClearFrame();
        // HoldRocket(0) sets the press edge, so tick 10 is a real press with no rockets left.
        if (t == 10)
            HoldRocket(0);
        Tick();
        const std::set<std::string> sounds = TakeSounds();
        if (sounds.count("Rocket Auto Switch"))
            alerts.push_back(t);
        if (sounds.count("No Rockets"))
            noRockets.push_back(t);
        if (sounds.count("Rocket Switch"))
            switches.push_back(t);
    }
    EXPECT_EQ((std::vector<int>{10}), noRockets);
    EXPECT_EQ((std::vector<int>{5 + 5 - 1}), alerts);
    EXPECT_EQ((std::vector<int>{5 + 20 - 1}), switches);
    // Index 2 is the Rocket3 type, stocked with 4. Index 1 was skipped because it has none.
    EXPECT_EQ(2, Int("Zevezodoz\\Weapons\\iRocketType"));
    EXPECT_FALSE(Blink());
    // The switch uses none of the new type's rockets.
    EXPECT_EQ(4, Rockets(3));
}

TEST_F(WeaponsTest, SwitchingByHandCancelsThePendingSwitch) {
    WriteRockets({R"(<Shot sShotEntity="Rocket"/>)", R"(<Shot sShotEntity="B"/>)", R"(<Shot sShotEntity="A"/>)"});
    MakeShip();
    // Type 1 gets a single rocket, so one volley empties it and starts the automatic switch.
    SetRockets(1, 1);
    SetRockets(2, 3);
    SetRockets(3, 3);
    EXPECT_EQ((std::vector<int>{0}), FireTicks(1, "Rocket", [this](int t) { HoldRocket(t); }));
    EXPECT_TRUE(Blink());
    (void)TakeSounds();
    // Previous from type 1 wraps to type 3.
    actions.ClearFrame();
    actions.PreviousRocket.bPressed = true;
    Tick();
    EXPECT_EQ(2, Int("Zevezodoz\\Weapons\\iRocketType"));
    EXPECT_EQ(std::set<std::string>{"Rocket Switch"}, TakeSounds());
    EXPECT_FALSE(Blink());
    // A switch by hand clears both the blink flag and the pending timer.
    EXPECT_EQ(0, Weapons().GetAutoSwitchTimer());
    // One hundred ticks with no sound show that the cancelled automatic switch never comes.
    for (int t = 0; t < 100; ++t) {
        actions.ClearFrame();
        Tick();
        EXPECT_TRUE(TakeSounds().empty()) << t;
    }
    EXPECT_EQ(2, Int("Zevezodoz\\Weapons\\iRocketType"));
    // Next wraps from the last type to type 2 (type 1 is empty).
    actions.NextRocket.bPressed = true;
    Tick();
    EXPECT_EQ(1, Int("Zevezodoz\\Weapons\\iRocketType"));
}

TEST_F(WeaponsTest, WithOneStockedRocketTypeSwitchingChangesNothing) {
    WriteRockets({R"(<Shot sShotEntity="Rocket"/>)", R"(<Shot sShotEntity="B"/>)"});
    MakeShip();
    SetRockets(1, 5);
    // The selection is set to 0, the only stocked type. Index 1 has none, so neither direction
    // finds another type.
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", 0);
    for (bool next : {true, false}) {
        actions.ClearFrame();
        (next ? actions.NextRocket : actions.PreviousRocket).bPressed = true;
        Tick();
        EXPECT_EQ(0, Int("Zevezodoz\\Weapons\\iRocketType"));
        // A switch that goes nowhere plays no sound.
        EXPECT_TRUE(TakeSounds().empty());
    }
}

TEST_F(WeaponsTest, ChangeLaserGoesToTheNextOwnedLaserAndSwallowsTheHeldTrigger) {
    for (int i = 1; i <= 5; ++i)
        WriteLaser(i, {R"(<Shot sShotEntity="A"/>)", R"(<Shot sShotEntity="A"/>)", R"(<Shot sShotEntity="B"/>)"});
    MakeShip();
    // Owned levels count from 1 here: Laser4's iLevel 3 shows as iLaserLevel 2.
    Broker().SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser1\\iLevel", 1);
    Broker().SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser4\\iLevel", 3);
    const struct {
        int type, level;
        const char* sound;
    } steps[] = {{3, 2, "Laser Switch"}, {0, 0, "Laser Switch"}, {3, 2, "Laser Switch"}};
    for (const auto& step : steps) {
        actions.ClearFrame();
        actions.ChangeLaser.bPressed = true;
        actions.Shoot.bDown = true;
        Tick();
        EXPECT_EQ(step.type, Int("Zevezodoz\\Weapons\\iLaserType"));
        EXPECT_EQ(step.level, Int("Zevezodoz\\Weapons\\iLaserLevel"));
        EXPECT_EQ(std::set<std::string>{step.sound}, TakeSounds());
        // The same tick's held Shoot is cleared and input suppression is set, so the change does
        // not also fire.
        EXPECT_FALSE(actions.Shoot.bDown);
        EXPECT_TRUE(actions.bSuppressInput);
    }
    // Only the current laser owned: nothing changes or sounds, the trigger is still swallowed.
    Broker().SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser1\\iLevel", 0);
    actions.ClearFrame();
    // Reset here so the check below shows this tick sets suppression again.
    actions.bSuppressInput = false;
    actions.ChangeLaser.bPressed = true;
    actions.Shoot.bDown = true;
    Tick();
    EXPECT_EQ(3, Int("Zevezodoz\\Weapons\\iLaserType"));
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(actions.Shoot.bDown);
    EXPECT_TRUE(actions.bSuppressInput);
}

TEST_F(WeaponsTest, ConstructionPublishesTheSelectionAndWithoutARecordNothingHappens) {
    WriteLaser(1, {R"(<Shot sShotEntity="A"/>)"});
    // Written before the ship exists: construction keeps this level and publishes type 0.
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", 2);
    MakeShip();
    EXPECT_EQ(0, Int("Zevezodoz\\Weapons\\iLaserType"));
    EXPECT_EQ(2, Int("Zevezodoz\\Weapons\\iLaserLevel"));
    EXPECT_EQ(1u, Weapons().GetLaser(0).GetLevels().size());
    // No Rocket.xml was written, so the rocket weapon has no levels.
    EXPECT_TRUE(Weapons().GetRockets().GetLevels().empty());

    // A ship made before input started never fires.
    CInputControllerManager::DestroyInstance();
    // Level 0 is in range for laser file 1, so the lack of shots below can only come from the
    // missing action record.
    Broker().SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", 0);
    ship->Kill();
    // The tick removes the killed ship before the new one is made.
    Tick();
    MakeShip();
    EXPECT_TRUE(FireTicks(3, "A", [this](int t) { HoldShoot(t); }).empty());
}

// Beams that live while fire is held ask the entity world's seam, which the game connects to
// the action record: any of the three fire buttons counts, the rocket button does not.
TEST_F(WeaponsTest, EntitySeamSeesEveryFireButtonOnceTheGameIsConnected) {
    actions.Shoot.bDown = true;
    // Shoot is held, but the seam reports no firing until the hooks are installed.
    EXPECT_FALSE(IsPlayerFiring()) << "nothing connected";
    InstallGameEntityHooks();
    const struct {
        tButtonState tActionState::*button;
        bool firing;
    } cases[] = {{&tActionState::Shoot, true},
                 {&tActionState::MouseShoot, true},
                 {&tActionState::JoystickShoot, true},
                 {&tActionState::ShootRocket, false}};
    for (const auto& c : cases) {
        // Each button is tested alone, after the record is cleared.
        actions.ClearFrame();
        EXPECT_FALSE(IsPlayerFiring());
        (actions.*c.button).bDown = true;
        EXPECT_EQ(c.firing, IsPlayerFiring());
    }
    // Clearing the hooks leaves the seam unconnected again after this test.
    GetEntityGameHooks() = {};
}

} // namespace
