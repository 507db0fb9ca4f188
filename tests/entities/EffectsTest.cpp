/*
 * Drives the effect behaviours through the entity manager's Tick: particle generators, alpha
 * blinkers, broker-driven show switches and sound players. SetUp writes a catalogue of four plain
 * entities A to D, three short WAV samples with their sound catalogue, and starts audio with
 * manual output, so playback advances only when a test calls Audio::Mix. Each test builds an owner
 * entity whose prefix AI list holds the behaviour under test, ticks the world, and reads new
 * entities, alpha, visibility, play counts or log lines. TearDown destroys the music manager and
 * the broker before the world fixture tears down.
 */
#include "entities/behaviours/Effects.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "EntityWorldFixture.h"
#include "data/Broker.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/behaviours/TransformBehaviours.h"
#include "platform/Audio.h"
#include "sound/MusicManager.h"
#include "support/WavFixture.h"

namespace {

class EffectsTest : public EntityWorldTest {
protected:
    void SetUp() override {
        EntityWorldTest::SetUp();
        InstallFakeRendering();
        WriteFile("AllEntities.xml", R"(<AllEntities>
            <Entity Name="A" FileName="A.xml"/><Entity Name="B" FileName="B.xml"/><Entity Name="C" FileName="C.xml"/>
            <Entity Name="D" FileName="D.xml"/>
        </AllEntities>)");
        for (const char* name : {"A", "B", "C", "D"})
            WriteEntity(std::string(name) + ".xml", EntityXml(std::string("Name=\"") + name + "\""));
        WriteFile("Sound/AllSounds.xml", R"(<AllSounds>
            <Sound Name="Boom" FileName="boom.wav"/><Sound Name="Chime" FileName="chime.wav"/>
            <Sound Name="Ping" FileName="ping.wav"/></AllSounds>)");
        for (const char* file : {"Sound/boom.wav", "Sound/chime.wav", "Sound/ping.wav"}) {
            // Each sample is 44100 Hz stereo with 4410 frames, so it lasts 0.1 s. Mixing 8820
            // frames later runs past its end.
            const std::vector<uint8_t> wav = MakeWav(44100, 2, std::vector<int16_t>(2 * 4410, 8000));
            m_folder.WriteBytes(file, wav.data(), wav.size());
        }
        // With manual output nothing plays by itself, so the tests decide when a sound ends.
        GetMusicManager().InitAudio(Audio::EOutput::Manual);
    }
    void TearDown() override {
        CMusicManager::DestroyInstance();
        CBroker::DestroyInstance();
        EntityWorldTest::TearDown();
    }
    // One step of the whole world: the owner, its behaviours and everything they create.
    static void Tick() { enEntityManager::GetInstance().Tick(); }

    // An entity named `name` with `prefix` as its prefix list; `attributes` go on its root.
    CEntity* Owner(const std::string& name, const std::string& prefix,
                   const std::string& attributes = "") const {
        // Writes the file and creates the entity from it. The behaviour XML in `prefix` becomes
        // its PrefixAIList.
        WriteEntity(name + ".xml", "<Entity Name=\"" + name + "\" " + attributes + "><AIList><PrefixAIList>" +
                                       prefix + "</PrefixAIList></AIList></Entity>");
        return Create(name + ".xml");
    }
    // A text label whose alpha the blinker drives.
    CEntity* Label(const std::string& name, const std::string& blink) const {
        // The label flag and a font turn the owner into a text label, whose alpha GetAlpha
        // reports.
        return Owner(name, blink, R"(bTextLabel="true" sFontName="Any")");
    }
    // Names of the entities created during the last tick. Those entities join the active list only
    // on the next tick.
    static std::vector<std::string> NewNames() {
        std::vector<std::string> names;
        for (const CEntity* e : enEntityManager::GetInstance().GetNewEntities())
            names.push_back(e->Name);
        return names;
    }
    template <class T> static T& Behaviour(CEntity* owner) {
        // Takes the owner's first prefix behaviour. A behaviour of another type makes the
        // reference dynamic_cast throw std::bad_cast.
        return dynamic_cast<T&>(*owner->GetPrefixAIs().front());
    }
};

} // namespace

TEST_F(EffectsTest, ParticlesComeInTheFirstTwoTicksThenEveryDelayInNameOrder) {
    Owner("Default", R"(<AI Name="CAIParticleGenerator" sParticleName="A"/>)");
    // Lets the owner join the world, so the loop counts ticks from the generator's first active
    // one.
    Tick();
    std::vector<int> spawnTicks;
    for (int tick = 1; tick <= 12; ++tick) {
        if (!NewNames().empty())
            spawnTicks.push_back(tick);
        Tick();
    }
    // The generator spawns on the first two ticks, then waits the default delay, five ticks,
    // between spawns.
    EXPECT_EQ((std::vector<int>{1, 2, 7, 12}), spawnTicks);

    enEntityManager::GetInstance().DeleteAllEntities();
    // The list mixes ';' and ',' separators, has a trailing empty entry, and comes with a separate
    // sParticleName. With iDelay 0 there is one particle per tick, and the cycle shows B, C, A and
    // repeats.
    CEntity* cycling =
        Owner("Cycling",
              R"(<AI Name="CAIParticleGenerator" sParticlesNames="A;B," sParticleName="C" iDelay="0"/>)");
    std::vector<std::string> order;
    for (int tick = 0; tick < 5; ++tick) {
        Tick();
        // The owner itself is new in the first tick, so its name is filtered out.
        for (const std::string& name : NewNames())
            if (name != "Cycling")
                order.push_back(name);
    }
    EXPECT_EQ((std::vector<std::string>{"B", "C", "A", "B", "C"}), order);
    // Reset sends the cycle back to its start, so the next tick spawns B again.
    Behaviour<CAIParticleGenerator>(cycling).Reset();
    Tick();
    EXPECT_EQ(std::vector<std::string>{"B"}, NewNames()) << "the cycle starts over";
}

TEST_F(EffectsTest, ParticlesArePlacedAtTheSourceWithOrWithoutTheSpawnersTurn) {
    // With the turn inherited, the source (1,0,0) rotated a quarter about Z becomes (0,1,0), and
    // added to (0,-5,0) gives (0,-4,0). Without it, the source is simply offset: (1,-5,0).
    struct Case {
        const char* inherit;
        Vec3 at;
    } cases[] = {{"true", {0, -4, 0}}, {"false", {1, -5, 0}}};
    for (const Case& c : cases) {
        enEntityManager::GetInstance().DeleteAllEntities();
        // Turned a quarter about Z and standing at (0, -5, 0): the second particle sees that place
        // (the first one's tick still had the spawner at its start).
        Owner(
            std::string("Spawner") + c.inherit,
            std::string(R"(<AI Name="CAIRotateZ" fRotateAngle="90" fRotateSpeed="0"/>)") +
                R"(<AI Name="CAIPosition" p3Position="0,-5,0"/>)" +
                R"(<AI Name="CAIParticleGenerator" sParticleName="A" p3Source="1,0,0" bInheritSpawnerMatrix=")" +
                c.inherit + "\"/>");
        Tick();
        Tick();
        const std::vector<CEntity*>& spawned = enEntityManager::GetInstance().GetNewEntities();
        // Only the second tick's particle is new now. The first joined the active list in this
        // tick.
        ASSERT_EQ(1u, spawned.size());
        ExpectVecNear(c.at, spawned.front()->localMatrix.GetTranslation());
        ExpectVecNear(c.at, spawned.front()->worldMatrix.GetTranslation());
    }
}

TEST_F(EffectsTest, RandomParticlesSpreadOverEveryNameAndTurnByUpToHalfACircle) {
    // A fixed seed makes the random names and turns repeat from run to run.
    std::srand(5);
    Owner("Fountain", R"(<AI Name="CAIParticleGenerator" sParticlesNames="A,B,C,D" bRandomSpawn="true" )"
                      R"(bRandomDirection="true" iDelay="0"/>)");
    constexpr int kDraws = 1000;
    std::map<std::string, int> perName;
    int tiltedUp = 0;
    int steep = 0;
    for (int tick = 0; tick < kDraws; ++tick) {
        Tick();
        for (CEntity* particle : enEntityManager::GetInstance().GetNewEntities()) {
            ++perName[particle->Name];
            // Row 0 of the turn X(x) Y(y) Z(z) ends in -sin(y): a turn of 0..pi never makes it
            // positive, and lifts it past one half in two thirds of the draws.
            const auto& turn = Behaviour<CAIMatrix>(particle).GetMatrix();
            // That row entry holds -sin(y), so sinY is sin of the random turn about Y.
            const float sinY = -turn.m[0][2];
            tiltedUp += sinY < -1e-5f;
            steep += sinY > 0.5f;
            // Gone at the end of the next tick: the world stays small.
            particle->Kill();
        }
    }
    // With iDelay 0 each of the 1000 ticks spawns one particle, so every name should have roughly
    // 250, and the test allows 150 to 350.
    ASSERT_EQ(4u, perName.size());
    int total = 0;
    for (const auto& [name, count] : perName) {
        EXPECT_GE(count, kDraws * 15 / 100) << name;
        EXPECT_LE(count, kDraws * 35 / 100) << name;
        total += count;
    }
    EXPECT_EQ(kDraws, total);
    EXPECT_EQ(0, tiltedUp);
    EXPECT_GT(steep, kDraws * 55 / 100);
    EXPECT_LT(steep, kDraws * 78 / 100);
}

TEST_F(EffectsTest, GeneratorOfAnUnknownParticleTriesAgainEveryTick) {
    Owner("Lost", R"(<AI Name="CAIParticleGenerator" sParticleName="Nope"/>)");
    // A failed creation does not start the delay: each of the six ticks tries again and logs one
    // warning.
    for (int tick = 0; tick < 6; ++tick)
        Tick();
    EXPECT_EQ(6, CountInLog("Entity Manager Warning: Can't create entity by name: Nope"));
}

TEST_F(EffectsTest, BlinkSwingsBackAndForthOrJumpsAndEndsWhenNotLooped) {
    // At speed 1500 each tick moves the alpha by 50. The first case swaps min and max, yet alpha
    // still swings between 100 and 200, resting one tick at each end. With bPingPong false it
    // jumps from 100 back to 200. With defaults it starts at 255, waits 0.1 s, which here is three
    // ticks, then falls by 50.
    struct Case {
        const char* xml;
        std::vector<int> alphas; // after ticks 1, 2, ...
    } cases[] = {
        {R"(<AI Name="CAIBlinkAlpha" fMinAlpha="200" fMaxAlpha="100" fStartAlpha="200" fSpeed="-1500"/>)",
         {150, 100, 100, 150, 200, 200, 150}},
        {R"(<AI Name="CAIBlinkAlpha" fMinAlpha="100" fMaxAlpha="200" fStartAlpha="200" fSpeed="-1500" bPingPong="false"/>)",
         {150, 100, 200, 150, 100, 200}},
        {R"(<AI Name="CAIBlinkAlpha" fSpeed="-1500" fInitialWaitTime="0.1"/>)", {255, 255, 255, 205, 155}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // A distinct name for each case keeps the file and the entity of one case apart from the
        // others.
        CEntity* label = Label("Blink" + std::to_string(index++), c.xml);
        for (size_t tick = 0; tick < c.alphas.size(); ++tick) {
            Tick();
            EXPECT_EQ(c.alphas[tick], label->GetAlpha()) << "tick " << tick + 1;
        }
    }
}

// With default speed the alpha falls one step per tick: 255 ticks reach 0 and the owner still
// lives. The kill comes in the next tick and is logged once.
TEST_F(EffectsTest, OneShotBlinkWithDefaultsKillsItsOwnerInTick256) {
    CEntity* label = Label("Fading", R"(<AI Name="CAIBlinkAlpha" bLooped="false" bKillOnFinish="true"/>)");
    for (int tick = 1; tick <= 255; ++tick)
        Tick();
    EXPECT_EQ(0, label->GetAlpha());
    EXPECT_FALSE(label->IsKilled());
    Tick();
    EXPECT_EQ(1, CountInLog("Entity \"Fading\" was killed."));
}

TEST_F(EffectsTest, BlinkRunsOnlyWhileItsBrokerFlagIsTrue) {
    CEntity* label =
        Label("Shield", R"(<AI Name="CAIBlinkAlpha" sBrokerValue="Ship\bBlink" fSpeed="-1500"/>)");
    // The broker value is not set yet, which counts as false, so the alpha holds at 255.
    Tick();
    EXPECT_EQ(255, label->GetAlpha()) << "missing counts as false";
    GetBroker().SetBoolSubParameter("Ship\\bBlink", true);
    Tick();
    Tick();
    // Two running ticks: 255 - 50 - 50 = 155.
    EXPECT_EQ(155, label->GetAlpha());
    GetBroker().SetBoolSubParameter("Ship\\bBlink", false);
    Tick();
    // Clearing the flag sets the alpha back to 255 rather than freezing it at 155.
    EXPECT_EQ(255, label->GetAlpha());
}

TEST_F(EffectsTest, ShowSwitchesFollowTheBrokerAndKeepTheLastStateWhenTheValueIsMissing) {
    CEntity* onFalse =
        Owner("OnFalse", R"(<AI Name="CAIShowOnBool" sBrokerValue="Game\bFlag" bValue="false"/>)");
    CEntity* onThree =
        Owner("OnThree", R"(<AI Name="CAIShowOnIntEquals" sBrokerValue="Game\iCount" iValue="3"/>)");
    // With no broker value the switch never changes anything, so the root's bVisible="false" holds
    // through every step.
    CEntity* unset = Owner("Unset", R"(<AI Name="CAIShowOnBool"/>)", R"(bVisible="false")");
    struct Step {
        const char* flag;  // "" leaves it out
        const char* count; // "" leaves it out
        bool onFalseVisible;
        bool onThreeVisible;
    } steps[] = {
        {"", "", true, true},
        {"false", "3", true, true},
        {"true", "2", false, false},
        {"false", "3", true, true},
    };
    for (const Step& s : steps) {
        // A fresh broker each step means only that step's values exist, so an empty string leaves
        // a value missing.
        CBroker::DestroyInstance();
        if (*s.flag)
            GetBroker().SetBoolSubParameter("Game\\bFlag", std::string(s.flag) == "true");
        if (*s.count)
            GetBroker().SetIntSubParameter("Game\\iCount", std::stoi(s.count));
        // Visibility follows on the same tick: OnFalse shows while the flag is false, OnThree
        // while the count is 3, and both keep their start state while the value is missing.
        Tick();
        EXPECT_EQ(s.onFalseVisible, onFalse->effectiveVisible) << s.flag;
        EXPECT_EQ(s.onThreeVisible, onThree->effectiveVisible) << s.count;
        EXPECT_FALSE(unset->effectiveVisible);
    }
    // Missing again after "false"/"3": the last state stays.
    CBroker::DestroyInstance();
    // Hides both switches. The next tick, with an empty broker, must keep them hidden.
    GetBroker().SetBoolSubParameter("Game\\bFlag", true);
    GetBroker().SetIntSubParameter("Game\\iCount", 2);
    Tick();
    CBroker::DestroyInstance();
    Tick();
    EXPECT_FALSE(onFalse->effectiveVisible);
    EXPECT_FALSE(onThree->effectiveVisible);
}

TEST_F(EffectsTest, SoundsPlayAtOnceOrOneEveryDelayAndTheOwnerMayDieAfter) {
    // Cases in order: a single sound plays once; bDieOnFinish kills the owner in tick 2; three
    // names split by ',' or ';' all play in tick 1; iDelay 2 plays one sound every second tick
    // until the list is done; a looped delay of 1 plays one per tick; with no names the owner dies
    // at once only when it is neither looped nor waiting; and a loop with neither a delay nor a
    // wait plays its list once and warns.
    struct Case {
        const char* xml;
        std::vector<int> played; // after ticks 1, 2, ...
        int killedInTick;        // 0: lives on
    } cases[] = {
        {R"(<AI Name="CAIPlaySound" sSoundsNames="Boom"/>)", {1, 1, 1}, 0},
        {R"(<AI Name="CAIPlaySound" sSoundsNames="Boom" bDieOnFinish="true"/>)", {1, 1}, 2},
        {R"(<AI Name="CAIPlaySound" sSoundsNames="Boom,Chime;Ping" bDieOnFinish="true"/>)", {3, 3}, 2},
        {R"(<AI Name="CAIPlaySound" sSoundsNames="Boom,Chime,Ping" iDelay="2"/>)", {1, 1, 2, 2, 3, 3, 3}, 0},
        {R"(<AI Name="CAIPlaySound" sSoundsNames="Boom,Chime" iDelay="1" bLoop="true"/>)", {1, 2, 3, 4}, 0},
        {R"(<AI Name="CAIPlaySound" bDieOnFinish="true"/>)", {0, 0, 0}, 1},
        {R"(<AI Name="CAIPlaySound" iDelay="1" bLoop="true" bDieOnFinish="true"/>)", {0, 0, 0}, 0},
        {R"(<AI Name="CAIPlaySound" bLoop="true" bWaitForPrevFinish="true"/>)", {0, 0, 0}, 0},
        {R"(<AI Name="CAIPlaySound" sSoundsNames="Boom,Chime" bLoop="true"/>)", {2, 2, 2}, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        const std::string name = "Speaker" + std::to_string(index++);
        CEntity* speaker = Owner(name, c.xml);
        auto& sound = Behaviour<CAIPlaySound>(speaker);
        int killedInTick = 0;
        for (size_t tick = 0; tick < c.played.size(); ++tick) {
            Tick();
            // A killed owner is gone at the end of its tick, and its behaviour with it.
            if (!enEntityManager::GetInstance().IsEntityPresent(speaker)) {
                // The behaviour died with its owner, so it must not be read after this point.
                killedInTick = static_cast<int>(tick + 1);
                break;
            }
            EXPECT_EQ(c.played[tick], sound.GetNumberPlayed()) << "tick " << tick + 1;
        }
        EXPECT_EQ(c.killedInTick, killedInTick);
        if (killedInTick == 0) {
            // A surviving owner is killed and ticked away, so the next case starts in an empty
            // world.
            speaker->Kill();
            Tick();
        }
    }
    // Only the last case loops with neither iDelay nor bWaitForPrevFinish, so the warning appears
    // exactly once.
    EXPECT_EQ(1, CountInLog("Warning: CAIPlaySound \"Boom\" loops with no iDelay and no bWaitForPrevFinish; "
                            "its sounds play once."));
}

TEST_F(EffectsTest, ARandomSoundPlayerReachesEveryName) {
    // A fixed seed keeps the random choice the same on every run. Sixty one-per-tick draws reach
    // all three names.
    std::srand(3);
    Owner("Chatter", R"(<AI Name="CAIPlaySound" sSoundsNames="Boom,Chime,Ping" iDelay="1" bLoop="true" )"
                     R"(bRandomChoice="true"/>)");
    for (int tick = 0; tick < 60; ++tick)
        Tick();
    // A sample is loaded the first time it is chosen.
    for (const char* file : {"boom.wav\n", "chime.wav\n", "ping.wav\n"})
        EXPECT_EQ(1, CountInLog(file)) << file << Log();
}

TEST_F(EffectsTest, WaitingSoundStartsTheNextOnlyADelayAfterThePreviousEnded) {
    CEntity* speaker =
        Owner("Patient",
              R"(<AI Name="CAIPlaySound" sSoundsNames="Boom,Chime" iDelay="2" bWaitForPrevFinish="true"/>)");
    auto& sound = Behaviour<CAIPlaySound>(speaker);
    for (int tick = 0; tick < 5; ++tick)
        Tick();
    // The sample lasts 0.1 s but is never mixed here, so it is still playing after five ticks and
    // the next sound waits.
    EXPECT_EQ(1, sound.GetNumberPlayed()) << "the first still plays";
    std::vector<float> out(2 * 8820);
    // Mixing 8820 frames runs past the sample's 4410, so it ends.
    ASSERT_TRUE(Audio::Mix(out.data(), 8820)); // to its end
    Tick();
    Tick();
    // The two ticks after the end are the iDelay wait.
    EXPECT_EQ(1, sound.GetNumberPlayed());
    Tick();
    // The third tick after the end starts the second sound.
    EXPECT_EQ(2, sound.GetNumberPlayed());
}
