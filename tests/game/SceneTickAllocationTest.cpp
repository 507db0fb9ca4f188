// A loaded scene of several hundred moving entities ticks without touching the heap once the
// world has settled, and so do a flying ship and the HUD.

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "log/DebugLog.h"
#include "data/GroupFile.h"
#include "data/MessageQueue.h"
#include "data/Options.h"
#include "data/XmlCache.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "frontend/FrontendManager.h"
#include "game/GameManager.h"
#include "game/SceneManager.h"
#include "platform/FileSystem.h"
#include "support/TempFolder.h"
#include "support/XmlFixture.h"
#include "AllocationCounter.h"
#include "ShipFixture.h"
#include "data/Broker.h"
#include "game/ZevezodozInputController.h"

namespace {

// What the tests below count: every form of allocation once, each block freed by its partner
// (the sanitizer build reports a block freed by another allocator's form).
void* volatile g_escape = nullptr; // keeps the compiler from eliding a new/delete pair

// Aligned to 64 bytes, wider than the default alignment of new, so new and new[] of this type go
// through the align_val_t forms of the operators.
struct alignas(64) tWideBlock {
    char bytes[64];
};

// Each case must add exactly one allocation between start and stop. This shows the counter sees
// each form of operator new, and a buffer taken inside the standard library, once and only once.
TEST(AllocationCounterTest, EveryFormOfAllocationIsCountedOnce) {
    std::vector<int> unsorted(1000);
    // 7919 and 1000 share no factor, so every value from 0 to 999 appears once, scrambled, and
    // stable_sort has real work. For example, i = 2 gives 15838 % 1000 = 838.
    for (int i = 0; i < 1000; ++i)
        unsorted[static_cast<size_t>(i)] = (i * 7919) % 1000;
    const struct {
        const char* form;
        void (*allocateAndFree)(std::vector<int>&);
    } cases[] = {
        {"new", [](std::vector<int>&) { delete static_cast<int*>(g_escape = new int(1)); }},
        {"new[]", [](std::vector<int>&) { delete[] static_cast<int*>(g_escape = new int[8]); }},
        {"nothrow new", [](std::vector<int>&) { delete static_cast<int*>(g_escape = new (std::nothrow) int(1)); }},
        {"aligned new", [](std::vector<int>&) { delete static_cast<tWideBlock*>(g_escape = new tWideBlock()); }},
        {"aligned new[]",
         [](std::vector<int>&) { delete[] static_cast<tWideBlock*>(g_escape = new tWideBlock[3]); }},
        {"stable_sort's buffer", [](std::vector<int>& v) { std::stable_sort(v.begin(), v.end()); }},
    };
    for (const auto& c : cases) {
        // Labels any failure with the form being counted.
        SCOPED_TRACE(c.form);
        StartCountingAllocations();
        // Every case gets the same vector, but only the stable_sort case uses it.
        c.allocateAndFree(unsorted);
        EXPECT_EQ(1, StopCountingAllocations());
    }
}

// Each drone carries two Part sub-entities, so 150 drones make 450 entities in all. The world
// first settles over 30 uncounted ticks, then must tick 300 more times with no allocation.
TEST(SceneTickAllocationTest, SteadyStateManagerTicksAllocateNothing) {
    TempFolder folder;
    folder.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    CGlobalOptions::GetInstance().iDebugInfoLevel = 2;

    WriteXmlAsLbm(folder, "Entities/Part.xml", R"(<Entity Name="Part" sHitGroup="Enemy" sHitsWith="Zevezodoz">
        <AIList><PrefixAIList><AI Name="CAIMoveSinX" fAmplitude="0.5"/><AI Name="CAIRotateZ"/></PrefixAIList></AIList>
    </Entity>)");
    WriteXmlAsLbm(folder, "Entities/Drone.xml",
                  R"(<Entity Name="Drone" sHitGroup="Enemy" sHitsWith="Zevezodoz"
        bMonitorAngularVelocity="true">
        <SubEntityList><SubEntity FileName="Part.xml" p3Position="1,0,0"/><SubEntity FileName="Part.xml"/></SubEntityList>
        <AIList><PrefixAIList>
            <AI Name="CAIVolumePingPong" p3InitialSpeedVector="0.05,0.07,0.01"/><AI Name="CAIRotateY"/>
        </PrefixAIList></AIList>
    </Entity>)");
    std::string scene = "<Scene><AllEntities>";
    for (int i = 0; i < 150; ++i)
        scene += R"(<Entity FileName="Drone.xml"/>)";
    scene += "</AllEntities></Scene>";
    WriteXmlAsLbm(folder, "Scenes/Swarm.xml", scene);

    CSceneManager& scenes = CSceneManager::GetInstance();
    ASSERT_TRUE(scenes.LoadScene("Swarm.xml"));
    enEntityManager& manager = enEntityManager::GetInstance();
    // Warm-up ticks let the entities made by the load move from new to active, and let any
    // first-tick growth happen outside the count.
    for (int tick = 0; tick < 30; ++tick) {
        manager.Tick();
        scenes.Tick();
    }
    // Checks the count: 150 drones times three (one drone and two parts) gives 450.
    ASSERT_EQ(450u, manager.GetActiveEntities().size());

    StartCountingAllocations();
    for (int tick = 0; tick < 300; ++tick) {
        manager.Tick();
        scenes.Tick();
    }
    EXPECT_EQ(0, StopCountingAllocations());

    // No fixture does it here, so the test destroys its singletons itself, the debug log last.
    CSceneManager::DestroyInstance();
    enEntityManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CMessagesBroker::DestroyInstance();
    XmlCache::DestroyInstance();
    CGroupFile::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    CDebugLog::DestroyInstance();
}

// The tick lambda below switches windowed mode, so TearDown sets fullscreen back before the base
// teardown destroys the singletons.
class ShipTickAllocationTest : public ShipTest {
protected:
    void TearDown() override {
        SetGameWindowed(false);
        ShipTest::TearDown();
    }
};

TEST_F(ShipTickAllocationTest, FlyingShipTicksWithoutTouchingTheHeap) {
    // None of these files exist yet, so the catalogue call writes a default entity file for Bolt
    // and for both wings.
    WriteCatalogue({"Bolt", "WingR", "WingL"});
    WriteFile("Weapons/Zevezodoz/1.xml", R"(<Weapon Name="Gun"><Level><Shot sShotEntity="Bolt"/></Level></Weapon>)");
    WriteEntity("Ship.xml", R"(<Entity Name="Zevezodoz" sHitGroup="Zevezodoz" sHitsWith="Enemy">
        <SubEntityList><SubEntity FileName="WingR.xml"/><SubEntity FileName="WingL.xml"/></SubEntityList>
        <AIList><PrefixAIList>
            <AI Name="CAIInputController"/>
            <AI Name="CAISpawnAutoPilot" p3StartPosition="0,14,0" iMoveTime="10"/>
            <AI Name="CAIVendorAutoPilot" p3VendorPosition="0,-24,3"/>
            <AI Name="CAIZevezodozWeapons"/>
            <AI Name="CAIUpdateZevezodozBrokerInfo"/>
        </PrefixAIList>
        <AILifeTime Name="CAIZevezodozLifeTime" iBlinkImmortalSphereTime="45"/></AIList></Entity>)");
    enXml& broker = Broker();
    // Sets a total of 1000 hit points, shared 33.3 each across cabin and wings, 300 energy and 3
    // lives before the ship is created.
    broker.SetIntSubParameter("Zevezodoz\\HitPoints\\iTotalMaxHPs", 1000);
    for (const char* share : {"Cabin_Part", "WingR_Part", "WingL_Part"})
        broker.FindNode("Zevezodoz\\HitPoints")->SetFloatSubParameter(share, 33.3f);
    broker.SetIntSubParameter("Zevezodoz\\Weapons\\iMaxEnergy", 300);
    broker.SetIntSubParameter("Zevezodoz\\State\\iLives", 3);
    ASSERT_NE(nullptr, Create("Ship.xml"));

    // Past the fly-in and the immortality, steering about in fullscreen and under the cursor in
    // a window.
    const auto tick = [this, &broker](int t) {
        // Clears the previous tick's actions before this tick's input is set.
        actions.ClearFrame();
        actions.fKeyboardX = t % 40 < 20 ? 1.0f : -1.0f;
        actions.fKeyboardY = t % 60 < 30 ? 0.5f : -0.5f;
        SetGameWindowed(t % 100 >= 50);
        broker.SetFloatSubParameter("Mouse\\fXPosition", static_cast<float>(100 + t % 400));
        broker.SetFloatSubParameter("Mouse\\fYPosition", static_cast<float>(50 + t % 350));
        Tick();
    };
    for (int t = 0; t < 150; ++t)
        tick(t);
    // Checks that the 150 warm-up ticks left the ship alive and past its immortality, so the
    // counted ticks cover ordinary flight.
    ASSERT_FALSE(broker.GetBoolSubParameterDefault("Zevezodoz\\State\\bImmortal", true));
    ASSERT_TRUE(broker.GetBoolSubParameterDefault("Zevezodoz\\State\\bAlive", false));

    StartCountingAllocations();
    // Ticks 150 to 449 span three full windowed and fullscreen cycles of 100 ticks each.
    for (int t = 150; t < 450; ++t)
        tick(t);
    EXPECT_EQ(0, StopCountingAllocations());
}

// The HUD and an open shop, ticked with the numbers changing, touch the heap no more than the
// ships and swarms above once their texts have reached their longest.
TEST(HudTickAllocationTest, HudAndShopTickWithoutTouchingTheHeap) {
    TempFolder folder;
    folder.PointGameHere();
    FileSystem::CreateFolders(CDebugLog::GetLogFolder());
    CGlobalOptions::GetInstance().iDebugInfoLevel = 2;
    gaGameManager::Install();

    std::string subs;
    for (const char* id : {"LaserLevel", "NumRockets", "Score", "Money", "Lives"}) {
        WriteXmlAsLbm(folder, std::string("Entities/") + id + ".xml",
                      std::string("<Entity Name=\"") + id + "\" bTextLabel=\"true\"><AIList><PrefixAIList>"
                          "<AI Name=\"CAIStatic\" sID=\"HUD\\" + id + "\" sOwnerID=\"HUD\"/></PrefixAIList></AIList></Entity>");
        subs += std::string("<SubEntity FileName=\"") + id + ".xml\"/>";
    }
    WriteXmlAsLbm(folder, "Entities/Flash.xml", R"(<Entity Name="Flash"><AIList><PrefixAIList>
        <AI Name="CAIHUDMonitorHealthBlink" sBrokerValue="Zevezodoz\HitPoints\Cabin" sBrokerMaxValue="Zevezodoz\HitPoints\Cabin_Max"
            sOverallHealthBrokerValue="Zevezodoz\HitPoints\fSummary" fThreshold="30" fSpeed="-10" fMinAlpha="60"/>
        <AI Name="CAIHUDMonitorValueRange" sBrokerValue="Zevezodoz\Weapons\fEnergySummary" fRangeMin="0" fRangeMax="100"/>
        </PrefixAIList></AIList></Entity>)");
    WriteXmlAsLbm(folder, "Entities/HUD.xml", "<Entity Name=\"HUD\"><SubEntityList>" + subs +
                                                  "<SubEntity FileName=\"Flash.xml\"/></SubEntityList><AIList><PrefixAIList>"
                                                  "<AI Name=\"CAIHUDDialog\" sID=\"HUD\"/></PrefixAIList></AIList></Entity>");
    WriteXmlAsLbm(folder, "Entities/Info.xml", R"(<Entity Name="Info" bTextLabel="true"><AIList><PrefixAIList>
        <AI Name="CAIStatic" sID="Shop\Info" sOwnerID="Shop"/></PrefixAIList></AIList></Entity>)");
    WriteXmlAsLbm(folder, "Entities/Shop.xml", R"(<Entity Name="Shop"><SubEntityList><SubEntity FileName="Info.xml"/>
        </SubEntityList><AIList><PrefixAIList><AI Name="CAIShopDialog" sID="Shop"><Normal><Lasers><Laser1>
        <Level1><iCost Value="100"/><iDamage Value="10"/></Level1></Laser1></Lasers></Normal></AI>
        </PrefixAIList></AIList></Entity>)");
    // The catalogue is empty, because every entity here is created straight from its file.
    WriteXmlAsLbm(folder, "AllEntities.xml", "<AllEntities/>");

    CBroker& broker = GetBroker();
    broker.SetIntSubParameter("Zevezodoz\\HitPoints\\Cabin_Max", 1000);
    broker.SetBoolSubParameter("Mouse\\bVisible", true);
    enEntityManager& manager = enEntityManager::GetInstance();
    ASSERT_NE(nullptr, manager.CreateEntityFromFile(folder.Engine() + "\\Entities\\HUD.xml"));
    ASSERT_NE(nullptr, manager.CreateEntityFromFile(folder.Engine() + "\\Entities\\Shop.xml"));
    CFrontendManager& frontend = CFrontendManager::GetInstance();
    // Hits every few ticks, lives from none to many, a score that grows, a cheater now and then.
    const auto tick = [&](int t) {
        broker.SetIntSubParameter("Zevezodoz\\HitPoints\\Cabin", 1000 - (t % 50) * 20);
        broker.SetFloatSubParameter("Zevezodoz\\HitPoints\\fSummary", static_cast<float>(100 - t % 100));
        broker.SetFloatSubParameter("Zevezodoz\\Weapons\\fEnergySummary", static_cast<float>(t % 100));
        broker.SetIntSubParameter("Zevezodoz\\State\\iLives", t % 9);
        broker.SetIntSubParameter("Zevezodoz\\Score\\iScore", 1000000000 + t);
        broker.SetIntSubParameter("Zevezodoz\\Score\\iMoney", 100000 + t);
        broker.SetBoolSubParameter("Zevezodoz\\State\\bCheater", t % 40 < 20);
        broker.SetFloatSubParameter("Mouse\\fXPosition", static_cast<float>(t % 640));
        frontend.Tick();
        manager.Tick();
    };
    // The 60 warm-up ticks cover a full cabin cycle, all nine lives values and both cheater
    // states, so the texts reach their longest before counting starts.
    for (int t = 0; t < 60; ++t)
        tick(t);

    StartCountingAllocations();
    for (int t = 60; t < 360; ++t)
        tick(t);
    EXPECT_EQ(0, StopCountingAllocations());

    // Destroys the singletons this test used, the debug log last.
    enEntityManager::DestroyInstance();
    CFrontendManager::DestroyInstance();
    enGameManager::DestroyInstance();
    enHitManager::DestroyInstance();
    CBroker::DestroyInstance();
    CMessagesBroker::DestroyInstance();
    XmlCache::DestroyInstance();
    CGroupFile::DestroyInstance();
    CGlobalOptions::DestroyInstance();
    CDebugLog::DestroyInstance();
}

} // namespace
