/*
 * Tests the HUD dialog and its monitor behaviours against values put in the broker. BuildDialog
 * creates one CAIHUDDialog whose children are text statics, one per field, and the dialog rewrites
 * their text on each tick from the ship's broker values. Monitor wraps a single monitor behaviour
 * in an entity with a model, so its alpha can be read. Hull writes the cabin hit points and
 * maximum that the health monitor reads through the keys in kHealth. Each test sets broker values,
 * ticks, then reads text or alpha.
 */
#include "frontend/HUD.h"

#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "data/Broker.h"
#include "entities/Entity.h"

namespace {

class HUDTest : public FrontendTest {
protected:
    // A HUD dialog with one text static per ID.
    void BuildDialog() {
        std::vector<std::string> subs;
        for (const char* name : {"LaserLevel", "NumRockets", "Score", "Money", "Lives"}) {
            WriteXml(std::string("Entities/") + name + ".xml",
                     Entity(name, std::string(R"(<AI Name="CAIStatic" sID="HUD\)") + name + R"(" sOwnerID="HUD"/>)",
                            R"(bTextLabel="true")"));
            subs.push_back(std::string(name) + ".xml");
        }
        Create("HUD.xml", Entity("HUD", R"(<AI Name="CAIHUDDialog" sID="HUD"/>)", "", subs));
    }
    static std::string Shown(const char* id) { return Control(std::string("HUD\\") + id)->GetEntity()->GetText(); }
    // An element with a model (so it has an alpha) carrying one monitor.
    CEntity* Monitor(const std::string& ai) {
        // A file of its own each time: entity files are cached by name.
        return Create("Monitor" + std::to_string(++m_monitors) + ".xml", "<Entity Name=\"Monitor\"><Model FileName=\"Flat.xml\"/><AIList><PrefixAIList>" +
                                         ai + "</PrefixAIList></AIList></Entity>");
    }
    // Counts the monitors created, giving each one its own file name.
    int m_monitors = 0;

    static void Hull(int value, int maximum) {
        GetBroker().SetIntSubParameter("Zevezodoz\\HitPoints\\Cabin", value);
        GetBroker().SetIntSubParameter("Zevezodoz\\HitPoints\\Cabin_Max", maximum);
    }
};

// The tag is left open, so each test appends its own attributes and the closing "/>".
constexpr const char* kHealth =
    R"(<AI Name="CAIHUDMonitorHealthBlink" sBrokerValue="Zevezodoz\HitPoints\Cabin" sBrokerMaxValue="Zevezodoz\HitPoints\Cabin_Max")";

TEST_F(HUDTest, DialogShowsTheShipStateFromTheBroker) {
    WriteXml("Localisation.xml", R"(<Localisation><Translator String="Cheating" LocalString="Tricheur"/></Localisation>)");
    BuildDialog();
    // Nothing in the broker yet: numbers read 0, the rocket count is empty.
    Tick();
    // The laser level is shown one above the broker value: missing (0) reads "1", and 3 later
    // reads "4".
    EXPECT_EQ(Shown("LaserLevel"), "1");
    EXPECT_EQ(Shown("NumRockets"), "");
    EXPECT_EQ(Shown("Score"), "0");
    EXPECT_EQ(Shown("Lives"), "");

    CBroker& broker = GetBroker();
    broker.SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", 3);
    broker.SetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", 1);
    // Rocket type 1 picks Rocket2's count, so NumRockets shows 4, not Rocket1's 9.
    broker.SetIntSubParameter("Zevezodoz\\State\\Rockets\\Rocket1\\iNumber", 9);
    broker.SetIntSubParameter("Zevezodoz\\State\\Rockets\\Rocket2\\iNumber", 4);
    broker.SetIntSubParameter("Zevezodoz\\Score\\iScore", 12345);
    broker.SetIntSubParameter("Zevezodoz\\Score\\iMoney", 678);
    struct tCase {
        int lives;
        const char* shown;
    };
    // Zero or negative lives show nothing, 1 to 5 show one "s" each, and more than 5 show the
    // count then "xs", e.g. 12 gives "12xs".
    for (const tCase& c : {tCase{0, ""}, tCase{-2, ""}, tCase{1, "s"}, tCase{3, "sss"}, tCase{5, "sssss"},
                           tCase{6, "6xs"}, tCase{12, "12xs"}}) {
        broker.SetIntSubParameter("Zevezodoz\\State\\iLives", c.lives);
        Tick();
        EXPECT_EQ(Shown("Lives"), c.shown) << c.lives << " lives";
    }
    EXPECT_EQ(Shown("LaserLevel"), "4");
    EXPECT_EQ(Shown("NumRockets"), "4");
    EXPECT_EQ(Shown("Score"), "12345");
    EXPECT_EQ(Shown("Money"), "678");

    // A cheater's score is replaced by the localised word; the money still shows.
    broker.SetBoolSubParameter("Zevezodoz\\State\\bCheater", true);
    Tick();
    // Only the score is replaced, and with the translated word.
    EXPECT_EQ(Shown("Score"), "Tricheur");
    EXPECT_EQ(Shown("Money"), "678");
}

TEST_F(HUDTest, HitFlashesTheOverlayThenSettlesByATenthOfTheGapEachTick) {
    Hull(100, 100);
    CEntity* overlay = Monitor(std::string(kHealth) + "/>");
    Tick();
    // A full hull leaves the overlay at alpha 0.
    EXPECT_EQ(overlay->GetAlpha(), 0);
    // The monitor is the entity's first prefix behaviour, cast so its shown value can be read.
    auto* monitor = static_cast<CAIHUDMonitorHealthBlink*>(overlay->GetPrefixAIs().front().get());

    // 10 of 100 lost: +510 at once, then a tenth of the way to 25.5 in the same tick.
    Hull(90, 100);
    // The settled level is the share of hull lost times 255: 10 of 100 gives 25.5. The first tick
    // shows 510 - (510 - 25.5) * 0.1 = 461.55.
    Tick();
    EXPECT_FLOAT_EQ(monitor->GetShown(), 510.0f - 48.45f);
    // A shown value above 255 gives an alpha of 255.
    EXPECT_EQ(overlay->GetAlpha(), 255);
    float previous = monitor->GetShown();
    for (int i = 0; i < 60; ++i) {
        Tick();
        const float gap = previous - 25.5f;
        // Only steps with a gap of at least 2 are checked, since the last small steps are not held
        // to the tenth.
        if (gap >= 2.0f) {
            ASSERT_NEAR(monitor->GetShown(), previous - gap * 0.1f, 1e-3f) << "tick " << i;
        }
        previous = monitor->GetShown();
    }
    EXPECT_FLOAT_EQ(monitor->GetShown(), 25.5f);
    // The shown value settles at exactly 25.5, and the alpha is the whole-number part, 25.
    EXPECT_EQ(overlay->GetAlpha(), 25);
}

TEST_F(HUDTest, InverseOverlayAndAFullHullOfZeroHitPoints) {
    Hull(50, 100);
    CEntity* overlay = Monitor(std::string(kHealth) + R"( bInverse="true"/>)");
    // At half hull the shown value settles at 127.5, with 80 ticks allowing for the approach.
    Ticks(80);
    // Settled at 127.5 shown: 255 - 127.
    EXPECT_EQ(overlay->GetAlpha(), 128);
    // A maximum of 0 has no overlay: the alpha stays where it was.
    Hull(0, 0);
    Ticks(3);
    EXPECT_EQ(overlay->GetAlpha(), 128);
}

TEST_F(HUDTest, LowHealthBlinksBetweenTheLimitsAndStopsAboveTheThreshold) {
    Hull(100, 100);
    // A summary of 80 is above the threshold of 30, so there is no blink yet.
    GetBroker().SetFloatSubParameter("Zevezodoz\\HitPoints\\fSummary", 80.0f);
    CEntity* light = Monitor(std::string(kHealth) +
                             R"( sOverallHealthBrokerValue="Zevezodoz\HitPoints\fSummary")"
                             R"( fThreshold="30" fSpeed="-100" fMinAlpha="50" fMaxAlpha="255"/>)");
    Tick();
    // The hull is gone: the overlay is fully up.
    Hull(0, 100);
    Tick();
    ASSERT_EQ(light->GetAlpha(), 255);
    // Falling to 20, below the threshold, starts the blink. The negative speed takes it down
    // first.
    GetBroker().SetFloatSubParameter("Zevezodoz\\HitPoints\\fSummary", 20.0f);
    // Factor 255 -> 155 -> 55 -> 50 (clamped, turns) -> 150 -> 250 -> 255 (clamped, turns).
    std::vector<int> alphas;
    // Each of the six ticks is recorded, to compare against the stepped sequence described above.
    for (int i = 0; i < 6; ++i) {
        Tick();
        alphas.push_back(light->GetAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{155, 55, 50, 150, 250, 255}));
    // Healthy again: the blink holds still.
    GetBroker().SetFloatSubParameter("Zevezodoz\\HitPoints\\fSummary", 80.0f);
    // Back above the threshold, the alpha holds at 255, where the blink left it.
    Ticks(2);
    EXPECT_EQ(light->GetAlpha(), 255);
}

TEST_F(HUDTest, ValueRangeFadesWithTheValueAndIgnoresABadRange) {
    struct tCase {
        const char* range;
        float value;
        int alpha;
    };
    // The alpha is 255 * (value - min) / (max - min), kept to 0..255 and truncated. So 5 in 0..10
    // and 45 in 20..70 both give 127. Equal ends or a missing fRangeMin leave the 200 set
    // beforehand.
    const tCase cases[] = {
        {R"(fRangeMin="0" fRangeMax="10")", 5.0f, 127},   {R"(fRangeMin="0" fRangeMax="10")", -3.0f, 0},
        {R"(fRangeMin="0" fRangeMax="10")", 10.0f, 255},  {R"(fRangeMin="0" fRangeMax="10")", 99.0f, 255},
        {R"(fRangeMin="20" fRangeMax="70")", 45.0f, 127}, {R"(fRangeMin="10" fRangeMax="10")", 5.0f, 200},
        {R"(fRangeMax="10")", 5.0f, 200},
    };
    for (const tCase& c : cases) {
        GetBroker().SetFloatSubParameter("Zevezodoz\\Weapons\\fEnergySummary", c.value);
        CEntity* bar = Monitor(std::string(R"(<AI Name="CAIHUDMonitorValueRange" sBrokerValue="Zevezodoz\Weapons\fEnergySummary" )") +
                               c.range + "/>");
        // Alpha 200 is set first, so a range that is ignored shows as an unchanged 200.
        bar->SetAlpha(200, false);
        Tick();
        EXPECT_EQ(bar->GetAlpha(), c.alpha) << c.range << " at " << c.value;
        // Each case's entity is killed and ticked away before the next one is made.
        bar->Kill();
        Tick();
    }
    // Multiplied by the element's own alpha; a missing value changes nothing.
    CEntity* bar = Monitor(R"(<AI Name="CAIHUDMonitorValueRange" sBrokerValue="Zevezodoz\Weapons\fMissing" fRangeMin="0" fRangeMax="10" bMultiplyAlpha="true"/>)");
    bar->SetAlpha(100, false);
    Tick();
    // With no value in the broker yet, the element's own 100 is kept.
    EXPECT_EQ(bar->GetAlpha(), 100);
    GetBroker().SetFloatSubParameter("Zevezodoz\\Weapons\\fMissing", 5.0f);
    Tick();
    // The range factor 127 scales the element's 100: 100 * 127 / 255 = 49.
    EXPECT_EQ(bar->GetAlpha(), 100 * 127 / 255);
}

} // namespace
