/*
 * Drives the shop screen through the frontend fixture. Each test builds a catalogue in XML, writes
 * one entity file per screen control on a grid, seeds the ship's state in the broker, and opens
 * the shop. It then presses buttons, moves the mouse or taps keys while ticking the frontend.
 * Assertions read three places: the control texts and button states, the shop's basket, and the
 * broker paths, which stay as they were until Buy. Press, Hover and Tap act only through posted
 * messages, the mouse position and the key backend, so each check comes after the ticks that let
 * the shop handle them. A shop is taken down with CloseShop before another opens, because both use
 * the same control ids.
 */
#include "game/ShopDialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FrontendFixture.h"
#include "data/Broker.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "frontend/Controls.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "frontend/ValueControls.h"
#include "data/Options.h"
#include "game/GameManager.h"
#include "platform/Audio.h"
#include "platform/AudioMixer.h"
#include "sound/MusicManager.h"
#include "support/WavFixture.h"

namespace {

// Builds one self-closing parameter tag: Sub("iCost", "100") gives <iCost Value="100"/>.
std::string Sub(const char* name, const std::string& value) {
    return std::string("<") + name + " Value=\"" + value + "\"/>";
}

// Wraps a cost and one amount in a numbered level tag: Level(2, "iDamage", 200, 20) yields a
// Level2 element holding iCost 200 and iDamage 20.
std::string Level(int number, const char* amountName, int cost, int amount) {
    const std::string tag = "Level" + std::to_string(number);
    return "<" + tag + ">" + Sub("iCost", std::to_string(cost)) + Sub(amountName, std::to_string(amount)) + "</" +
           tag + ">";
}

// Normal: two lasers (3 and 2 levels), three rocket types, three armour and battery levels.
// Easy and High: one laser each, at their own prices.
std::string Catalogue(bool withHigh = true) {
    // Laser1 prices its levels 100, 200 and 300, and Laser2 prices its levels 500 and 900. The
    // tests rely on these numbers: buying Laser2 from nothing costs 500, and its next level then
    // shows 900.
    std::string normal = "<Normal><Lasers><Laser1 Name=\"Pulse\">" + Level(1, "iDamage", 100, 10) +
                         Level(2, "iDamage", 200, 20) + Level(3, "iDamage", 300, 30) + "</Laser1><Laser2 Name=\"Arc\">" +
                         Level(1, "iDamage", 500, 50) + Level(2, "iDamage", 900, 90) + "</Laser2></Lasers><Rockets>";
    // Each row is name, cost and damage. The cost feeds the rocket price texts and the damage
    // feeds the icon hover text, so Swarm shows 120.
    const char* rockets[][3] = {{"Straight", "100", "50"}, {"Swarm", "250", "120"}, {"Nuke", "400", "900"}};
    for (int i = 0; i < 3; ++i) {
        const std::string tag = "Rocket" + std::to_string(i + 1);
        normal += "<" + tag + " Name=\"" + rockets[i][0] + "\">" + Sub("iCost", rockets[i][1]) +
                  Sub("sDamage", rockets[i][2]) + "</" + tag + ">";
    }
    // Level 1 of armour and of battery costs 0. With the ship stored at level 1, the next levels
    // on offer are armour at 300 for 2500 hit points and battery at 200 for 450 energy.
    normal += "</Rockets><Armor>" + Level(1, "iHitPoints", 0, 1000) + Level(2, "iHitPoints", 300, 2500) +
              Level(3, "iHitPoints", 600, 3200) + "</Armor><Battery>" + Level(1, "iEnergy", 0, 300) +
              Level(2, "iEnergy", 200, 450) + Level(3, "iEnergy", 400, 600) + "</Battery></Normal>";
    // The Easy section has no armour or battery, so at that difficulty the armour upgrade stays
    // off. Its rocket has a cost of 40 but no name or damage.
    std::string text = "<Easy><Lasers><Laser1>" + Level(1, "iDamage", 50, 5) + "</Laser1></Lasers><Rockets><Rocket1>" +
                       Sub("iCost", "40") + "</Rocket1></Rockets></Easy>" + normal;
    // Leaving High out lets the difficulty test show that difficulty 2 then offers no laser and no
    // rocket.
    if (withHigh)
        text += "<High><Lasers><Laser1>" + Level(1, "iDamage", 999, 9) + "</Laser1></Lasers></High>";
    return text;
}

// Every control of the screen, each with a flat part the mouse can hit, on a grid.
const std::vector<std::string>& ControlIds() {
    // Built once: 5 laser slots of 9 ids each, then 16 single controls, 61 ids in all. The order
    // fixes each control's file name Ck.xml and its grid place, so inserting an id moves every
    // control after it.
    static const std::vector<std::string> ids = [] {
        std::vector<std::string> list;
        // Slots 4 and 5 have no catalogue entry; their controls exist so the tests can check that
        // an empty slot stays off.
        for (int i = 1; i <= 5; ++i)
            for (const char* f : {"Shop\\Laser%iLevel", "Shop\\Laser%iCost", "Shop\\Laser%i\\Buy", "Shop\\Laser%i\\Icon",
                                  "Shop\\Rocket%iCost", "Shop\\Rocket%iAmount", "Shop\\Rocket%i+", "Shop\\Rocket%i-",
                                  "Shop\\Rocket%i\\Icon"}) {
                char id[48];
                // snprintf puts the slot number in place of %i; a buffer of 48 holds the longest
                // of these ids.
                std::snprintf(id, sizeof id, f, i);
                list.emplace_back(id);
            }
        for (const char* id : {"Shop\\ArmorLevel", "Shop\\ArmorCost", "Shop\\Armor\\Icon", "Shop\\Armor\\Progress",
                               "Shop\\Armor\\Upgrade", "Shop\\Armor\\Repair", "Shop\\Armor\\RepairAll",
                               "Shop\\BatteryLevel", "Shop\\BatteryCost", "Shop\\Battery\\Icon", "Shop\\Battery\\Upgrade",
                               "Shop\\Money", "Shop\\Info", "Shop\\Buy", "Shop\\Reset", "Shop\\Cancel"})
            list.emplace_back(id);
        return list;
    }();
    return ids;
}

// Where control `k` of the list stands on the screen.
float GridX(size_t k) {
    // Twelve columns 50 apart, starting at 30: control 13 stands at x = 30 + 50 * 1 = 80.
    return static_cast<float>(30 + 50 * (k % 12));
}
float GridY(size_t k) {
    // The row is k / 12, so control 13 is on row 1 at y = 80, and the last control, 60, is on row
    // 5 at y = 280.
    return static_cast<float>(30 + 50 * (k / 12));
}

// Decides by the id's ending alone. Shop\\Buy counts through \\Buy, and \\RepairAll needs its own
// entry because it does not end with \\Repair.
bool IsButton(const std::string& id) {
    for (const char* end : {"\\Buy", "+", "-", "\\Upgrade", "\\Repair", "\\RepairAll", "\\Reset", "\\Cancel"})
        if (id.size() >= std::string(end).size() && id.compare(id.size() - std::string(end).size(), std::string::npos, end) == 0)
            return true;
    return false;
}

class ShopDialogTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        // The shop reads the difficulty from the game manager, so the manager is installed before
        // any shop opens. TearDown destroys it only after the fixture's own teardown.
        gaGameManager::Install();
        // Buttons show their state images (which the mouse hits); other controls one flat part.
        for (const char* part : {"Hit", "Normal", "HighLighted", "Pressed", "Disabled"})
            WriteXml(std::string("Entities/") + part + ".xml", FlatChild(part));
        Create("Cursor.xml", R"(<Entity Name="Mouse Cursor" bVisible="false"><AIList/></Entity>)");
        // The point 630, 470 lies right of and below every grid point (the grid ends at 580, 280).
        // No hover text shows until a test moves the mouse.
        PointAt(630, 470);
        // Each control first stands at its own grid place; a test may rewrite one with
        // WriteControl before Open reads the files.
        for (size_t k = 0; k < ControlIds().size(); ++k)
            WriteControl(k, k);
        Ship();
        // The shop reads Escape from the action record, which the controllers feed.
        StartControllers();
    }
    // The file of control `k`, standing at the place of the grid of control `place`.
    void WriteControl(size_t k, size_t place) const {
        // k picks the id and the file, while place picks only the position, so one control can be
        // made to stand on another.
        const std::string& id = ControlIds()[k];
        const std::string at = std::to_string(GridX(place)) + "," + std::to_string(GridY(place)) + ",0";
        std::string ai = "<AI Name=\"CAIPosition\" p3Position=\"" + at + "\"/>";
        // Buttons get the four state images, so even a disabled button has a part the mouse can
        // hit. Every other control gets the single Hit part.
        const std::vector<std::string> parts =
            IsButton(id) ? std::vector<std::string>{"Normal.xml", "HighLighted.xml", "Pressed.xml", "Disabled.xml"}
                         : std::vector<std::string>{"Hit.xml"};
        // The armour progress bar is a CAIProgress so the repair tests can read its percent; every
        // other non-button is a CAIStatic.
        if (id == "Shop\\Armor\\Progress")
            ai += "<AI Name=\"CAIProgress\" sID=\"" + id + "\" sOwnerID=\"Shop\"/>";
        else
            ai += std::string("<AI Name=\"") + (IsButton(id) ? "CAIButton" : "CAIStatic") + "\" sID=\"" + id +
                  "\" sOwnerID=\"Shop\"/>";
        // The file name follows k, matching the child list Open builds, so Open needs every Ck.xml
        // to have been written.
        WriteXml("Entities/C" + std::to_string(k) + ".xml", Entity("C" + std::to_string(k), ai, R"(bTextLabel="true")", parts));
    }
    void TearDown() override {
        FrontendTest::TearDown();
        enGameManager::DestroyInstance();
    }

    // Laser 1 at level 1, three straight rockets, hull 900 of 1000, energy 100 of 300, 1000 money.
    static void Ship() {
        // Each test starts from these values. Tests that need other values overwrite single paths
        // after SetUp and before Open.
        CBroker& broker = GetBroker();
        broker.SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser1\\iLevel", 1);
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iLaserType", 0);
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", 0);
        for (int i = 1; i <= 3; ++i)
            broker.SetIntSubParameter("Zevezodoz\\State\\Rockets\\Rocket" + std::to_string(i) + "\\iNumber", i == 1 ? 3 : 0);
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", 0);
        broker.SetIntSubParameter("Zevezodoz\\State\\Armor\\iLevel", 1);
        broker.SetIntSubParameter("Zevezodoz\\State\\Battery\\iLevel", 1);
        Hull(900, 1000);
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iEnergy", 100);
        broker.SetIntSubParameter("Zevezodoz\\Weapons\\iMaxEnergy", 300);
        Money(1000);
    }
    static void Hull(int value, int maximum) {
        GetBroker().SetIntSubParameter("Zevezodoz\\HitPoints\\Cabin", value);
        GetBroker().SetIntSubParameter("Zevezodoz\\HitPoints\\Cabin_Max", maximum);
    }
    static void Money(int money) { GetBroker().SetIntSubParameter("Zevezodoz\\Score\\iMoney", money); }
    // The read result is ignored, so a path that cannot be read returns -12345. The tests expect
    // that value for paths the shop must not write.
    static int Broker(const char* path) {
        int value = -12345;
        (void)GetBroker().GetIntSubParameter(path, value);
        return value;
    }

    CAIShopDialog* Open(bool withHigh = true) {
        std::string subs;
        std::vector<std::string> files;
        for (size_t k = 0; k < ControlIds().size(); ++k)
            files.push_back("C" + std::to_string(k) + ".xml");
        m_shop = Create(withHigh ? "Shop.xml" : "ShopWithoutHigh.xml", Entity("Shop", "<AI Name=\"CAIShopDialog\" sID=\"Shop\">" + Catalogue(withHigh) + "</AI>",
                                           "", files));
        // The shop AI is the first prefix AI of the created entity. When Create fails this returns
        // null, which callers assert against.
        return m_shop ? static_cast<CAIShopDialog*>(m_shop->GetPrefixAIs().front().get()) : nullptr;
    }
    // Takes the shop down so the next one can register its controls.
    void CloseShop() {
        // Kill only marks the entity; the Tick lets the manager remove it so its control ids are
        // free again. The IsOpen check skips Kill when Buy, Cancel or Escape has already closed
        // the shop.
        if (IsOpen())
            m_shop->Kill();
        Tick();
        m_shop = nullptr;
    }
    void Press(const std::string& id) {
        tMessage pressed;
        pressed.type = eMessageType::ButtonPressed;
        pressed.arguments = id;
        CMessagesBroker::GetInstance().PostMessage(pressed);
        // Two ticks run after posting, so the message is handled before the caller checks
        // anything. These ticks also count down any timer the press starts.
        Ticks(2);
    }
    static std::string Text(const std::string& id) { return Control(id)->GetEntity()->GetText(); }
    static bool Enabled(const std::string& id) {
        // Valid only for button ids, because the control is cast to CAIButton without a check.
        return static_cast<CAIButton*>(Control(id))->GetState() != CAIButton::Disabled;
    }
    static size_t IndexOf(const std::string& id) {
        const std::vector<std::string>& ids = ControlIds();
        // An id that is not in the list gives ids.size(), a place past the last control.
        return static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
    }
    // Points at the middle of a control of the grid.
    void Hover(const std::string& id) { PointAt(GridX(IndexOf(id)), GridY(IndexOf(id))); }

    // The shop's entity is still there (it goes at the end of the tick that closes it).
    [[nodiscard]] bool IsOpen() const {
        // Kill leaves the entity present until its tick ends, so both presence and the killed flag
        // are checked.
        return m_shop && enEntityManager::GetInstance().IsEntityPresent(m_shop) && !m_shop->IsKilled();
    }

    // Set by Open and cleared by CloseShop. The entity manager removes the entity itself; here the
    // pointer is only reset.
    CEntity* m_shop = nullptr;
};

TEST_F(ShopDialogTest, CatalogueAndPricesFollowTheDifficulty) {
    // No laser owned: the first level of laser 1 is on offer.
    GetBroker().SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser1\\iLevel", 0);
    // Difficulty 0 reads Easy, 1 reads Normal and 2 reads High. Difficulty 3 has no section, and
    // neither has 2 once High is left out. Prices are empty where nothing is on offer.
    const struct {
        int difficulty;
        bool withHigh;
        size_t lasers;
        const char* laserPrice;
        const char* rocketPrice;
    } cases[] = {{0, true, 1, "50", "40"}, {1, true, 2, "100", "100"}, {2, true, 1, "999", ""},
                 {2, false, 0, "", ""},    {3, true, 0, "", ""}};
    for (const auto& c : cases) {
        gaGameManager::GetInstance().SetDifficultyLevel(c.difficulty);
        CAIShopDialog* shop = Open(c.withHigh);
        ASSERT_NE(shop, nullptr);
        EXPECT_EQ(shop->GetCatalogue().lasers.size(), c.lasers) << c.difficulty;
        EXPECT_EQ(Text("Shop\\Laser1Cost"), c.laserPrice) << c.difficulty;
        EXPECT_EQ(Text("Shop\\Rocket1Cost"), c.rocketPrice) << c.difficulty;
        EXPECT_EQ(Text("Shop\\Money"), "1000");
        // A place of the screen with nothing of the catalogue in it cannot be used.
        EXPECT_EQ(Enabled("Shop\\Laser1\\Buy"), c.lasers > 0) << c.difficulty;
        EXPECT_EQ(Enabled("Shop\\Rocket1+"), *c.rocketPrice != '\0') << c.difficulty;
        EXPECT_FALSE(Enabled("Shop\\Laser3\\Buy"));
        // Only Normal has armour, so the upgrade is on at difficulty 1 alone.
        EXPECT_EQ(Enabled("Shop\\Armor\\Upgrade"), c.difficulty == 1);
        CloseShop();
    }
}

TEST_F(ShopDialogTest, BuyingAndSellingEachKindIsWrittenToTheShipOnBuy) {
    // The ship comes from SetUp: laser 1 at level 1, three Straight rockets and 1000 money.
    CAIShopDialog* shop = Open();
    Press("Shop\\Laser2\\Buy");
    // Levels show one above the stored value. Laser2 is stored as 1 after Buy but shows 2, and
    // battery level 2 shows Level 03.
    EXPECT_EQ(Text("Shop\\Laser2Level"), "2");
    EXPECT_EQ(Text("Shop\\Laser2Cost"), "900");
    EXPECT_EQ(Text("Shop\\Laser2\\Buy"), "upgrade");
    Press("Shop\\Rocket1-"); // carried before the visit: refunded in full
    Press("Shop\\Rocket2+");
    Press("Shop\\Battery\\Upgrade");
    EXPECT_EQ(Text("Shop\\Rocket1Amount"), "2");
    EXPECT_EQ(Text("Shop\\Rocket2Amount"), "1");
    EXPECT_EQ(Text("Shop\\BatteryLevel"), "Level 03");
    EXPECT_EQ(Text("Shop\\Money"), "150"); // 1000 - 500 + 100 - 250 - 200
    // 450 is the energy of the battery level now in the basket; Buy then fills the ship's energy
    // to it.
    EXPECT_EQ(shop->GetBasket().maxEnergy, 450);
    // Nothing reaches the ship before Buy.
    EXPECT_EQ(Broker("Zevezodoz\\Score\\iMoney"), 1000);

    Press("Shop\\Buy");
    // Laser1 keeps level 1, the untouched rocket counts are written back, and the selection moves
    // to laser 2 at level 0. The hull paths stay at -12345 because no repair or armour was bought.
    const struct {
        const char* path;
        int value;
    } expected[] = {{"Zevezodoz\\State\\Lasers\\Laser1\\iLevel", 1}, {"Zevezodoz\\State\\Lasers\\Laser2\\iLevel", 1},
                    {"Zevezodoz\\Weapons\\iLaserType", 1},          {"Zevezodoz\\Weapons\\iLaserLevel", 0},
                    {"Zevezodoz\\State\\Rockets\\Rocket1\\iNumber", 2}, {"Zevezodoz\\State\\Rockets\\Rocket2\\iNumber", 1},
                    {"Zevezodoz\\State\\Rockets\\Rocket3\\iNumber", 0}, {"Zevezodoz\\Weapons\\iRocketType", 0},
                    {"Zevezodoz\\State\\Armor\\iLevel", 1},          {"Zevezodoz\\State\\Battery\\iLevel", 2},
                    {"Zevezodoz\\Weapons\\iEnergy", 450},            {"Zevezodoz\\Weapons\\iMaxEnergy", 450},
                    {"Zevezodoz\\Score\\iMoney", 150},               {"Zevezodoz\\HitPoints\\iInitialHPs", -12345},
                    {"Zevezodoz\\HitPoints\\iAdditionalHPs", -12345}};
    for (const auto& e : expected)
        EXPECT_EQ(Broker(e.path), e.value) << e.path;
    EXPECT_TRUE(GetBroker().GetBoolSubParameterDefault("Game\\bShopClosed", false));
    EXPECT_FALSE(IsOpen());
}

TEST_F(ShopDialogTest, NotEnoughMoneyHoldsNinetyTicksOverTheHoverTexts) {
    // 150 money covers one Straight rocket at 100, but not a second.
    Money(150);
    CAIShopDialog* shop = Open();
    // Hovering Cancel first gives the info line a hover text for the refusal to cover.
    Hover("Shop\\Cancel");
    Press("Shop\\Rocket1+");
    EXPECT_EQ(Text("Shop\\Info"), "Cancel all shopping and return to game");
    // The second press is refused with 50 left, so the amount and money stay at 4 and 50.
    Press("Shop\\Rocket1+");
    EXPECT_EQ(Text("Shop\\Rocket1Amount"), "4");
    EXPECT_EQ(Text("Shop\\Money"), "50");
    EXPECT_EQ(Text("Shop\\Info"), "Not enough money.");
    EXPECT_EQ(Control("Shop\\Info")->GetEntity()->dwTextColor, 0xFFFF0000u);
    // Two ticks of Press have run down: 88 left, during which the hover text waits.
    EXPECT_EQ(shop->GetInfoTimer(), 88);
    // After 87 more ticks one is left. The next tick ends the message, and the hover text comes
    // back with its own colour.
    Ticks(87);
    EXPECT_EQ(Text("Shop\\Info"), "Not enough money.");
    Ticks(1);
    EXPECT_EQ(Text("Shop\\Info"), "Cancel all shopping and return to game");
    EXPECT_EQ(Control("Shop\\Info")->GetEntity()->dwTextColor, 0xFFFFFFFFu);
}

// Each deal answers with a sound of its own: a purchase or a repair, a refund, a refusal.
TEST_F(ShopDialogTest, DealsAreHeardAsBoughtSoldOrRefused) {
    // Constant samples of amplitude 100, 200 and 400: the mixed level tells which play.
    const char* const names[] = {"Shop Buy", "Shop Sell", "Shop Deny"};
    std::string table = "<AllSounds>";
    // Each deal sound gets its own file. The amplitudes 100, 200 and 400 become separate bits
    // after scaling, so any mix of them decodes to one set of names.
    for (int i = 0; i < 3; ++i) {
        const std::string file = "deal" + std::to_string(i) + ".wav";
        table += std::string("<Sound Name=\"") + names[i] + "\" FileName=\"" + file + "\"/>";
        const std::vector<uint8_t> wav =
            MakeWav(Audio::kOutputRate, 2, std::vector<int16_t>(2 * 4410, static_cast<int16_t>(100 << i)));
        game.WriteBytes("Sound/" + file, wav.data(), wav.size());
    }
    WriteXml("Sound/AllSounds.xml", table + "</AllSounds>");
    // Full volume and no mute let heard() divide by the plain sample amplitude.
    CGlobalOptions::GetInstance().iSoundVolume = 100;
    CGlobalOptions::GetInstance().bMute = false;
    // The manual output lets heard() mix single frames on demand.
    GetMusicManager().InitAudio(Audio::EOutput::Manual);
    const auto heard = [&names] {
        float frame[2] = {};
        EXPECT_TRUE(Audio::Mix(frame, 1));
        // Undoes the headroom and the 16-bit scale. A lone Shop Buy gives 100 / 100 = 1; Buy
        // together with Deny gives 500 / 100 = 5, bits 0 and 2.
        const long mask = std::lround(frame[0] / CAudioMixer::kHeadroom * 32768.0f / 100.0f);
        std::string playing;
        for (int i = 0; i < 3; ++i) {
            if (mask & (1L << i))
                playing += names[i];
            // Every sample is stopped after each check, so no sound leaks into the next deal's
            // frame.
            if (CSoundSample* sample = GetMusicManager().GetSoundByName(names[i]))
                sample->Stop();
        }
        return playing;
    };
    ASSERT_NE(Open(), nullptr);
    const struct {
        const char* press;
        const char* sound;
    } deals[] = {{"Shop\\Laser2\\Buy", "Shop Buy"},   {"Shop\\Rocket1-", "Shop Sell"},
                 {"Shop\\Armor\\Repair", "Shop Buy"}, {"Shop\\Laser2\\Buy", "Shop Deny"},
                 {"Shop\\Rocket3-", ""}};
    for (const auto& deal : deals) {
        Press(deal.press);
        EXPECT_EQ(deal.sound, heard()) << deal.press;
    }
}

TEST_F(ShopDialogTest, RepairsByTenthsOrAllWithinTheMoney) {
    // Repairs cost one money per hit point. Repair adds a tenth of the maximum but stops at the
    // maximum, so 1900 of 2000 gains only 100, for 100. RepairAll spends whatever money is left,
    // so 50 buys 50 points.
    const struct {
        int hull, full, money;
        const char* button;
        int hullAfter, moneyAfter;
        bool refused;
    } cases[] = {
        {1900, 2000, 500, "Shop\\Armor\\Repair", 2000, 400, false},
        {1000, 2000, 1000, "Shop\\Armor\\Repair", 1200, 800, false},
        {1000, 2000, 50, "Shop\\Armor\\RepairAll", 1050, 0, false},
        {1000, 2000, 5000, "Shop\\Armor\\RepairAll", 2000, 4000, false},
        {1000, 2000, 0, "Shop\\Armor\\Repair", 1000, 0, true},
        // A debt buys nothing: the hull must not shrink.
        {1000, 2000, -10, "Shop\\Armor\\RepairAll", 1000, -10, true},
        // Nothing to repair, also a hull above its maximum: the buttons are off and change nothing.
        {2000, 2000, 500, "Shop\\Armor\\Repair", 2000, 500, false},
        {2500, 2000, 500, "Shop\\Armor\\RepairAll", 2500, 500, false},
    };
    for (const auto& c : cases) {
        Hull(c.hull, c.full);
        Money(c.money);
        // Opened after Hull and Money so the basket starts from this case's values.
        CAIShopDialog* shop = Open();
        // Both repair buttons are on only while the hull is below its maximum.
        EXPECT_EQ(Enabled(c.button), c.hull < c.full) << c.button;
        Press(c.button);
        EXPECT_EQ(shop->GetBasket().hitPoints, c.hullAfter) << c.hull << " " << c.money << " " << c.button;
        EXPECT_EQ(shop->GetBasket().money, c.moneyAfter) << c.hull << " " << c.money << " " << c.button;
        EXPECT_EQ(Text("Shop\\Info") == "Not enough money.", c.refused) << c.hull << " " << c.money;
        const auto* bar = static_cast<CAIProgress*>(Control("Shop\\Armor\\Progress"));
        // The percent uses integer division: 1050 * 100 / 2000 = 52. A hull of 2500 against 2000
        // gives 125, so the bar is expected above 100 in that case.
        EXPECT_FLOAT_EQ(bar->GetPercent(), static_cast<float>(c.hullAfter * 100 / c.full));
        CloseShop();
    }
    // A hull without hit points shows an empty bar.
    Hull(0, 0);
    Open();
    EXPECT_FLOAT_EQ(static_cast<CAIProgress*>(Control("Shop\\Armor\\Progress"))->GetPercent(), 0.0f);
}

TEST_F(ShopDialogTest, RepairThenArmourChargesBothAndLeavesWithTheNewFullHull) {
    CAIShopDialog* shop = Open();
    // RepairAll costs 100 for the 100 points missing from 900 of 1000. The armour upgrade then
    // costs 300 and sets the hull to the new level's full 2500, so Repair turns off.
    Press("Shop\\Armor\\RepairAll");
    Press("Shop\\Armor\\Upgrade");
    EXPECT_EQ(shop->GetBasket().money, 1000 - 100 - 300);
    EXPECT_EQ(shop->GetBasket().hitPoints, 2500);
    EXPECT_FALSE(Enabled("Shop\\Armor\\Repair"));
    EXPECT_EQ(Text("Shop\\ArmorLevel"), "Level 03");
    Press("Shop\\Buy");
    // Buy writes the new maximum as the initial hit points and the repaired 100 as additional
    // ones.
    EXPECT_EQ(Broker("Zevezodoz\\HitPoints\\iInitialHPs"), 2500);
    EXPECT_EQ(Broker("Zevezodoz\\HitPoints\\iAdditionalHPs"), 100);
    EXPECT_EQ(Broker("Zevezodoz\\State\\Armor\\iLevel"), 2);
}

TEST_F(ShopDialogTest, DisabledButtonsChangeNothingAndLevelsStayInRange) {
    CBroker& broker = GetBroker();
    // These stored levels lie at or beyond the catalogue's last level: laser 1 at 9 of 3 levels,
    // armour at its last, battery at 7. No next level exists, so the costs are empty and the
    // buttons are off.
    broker.SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser1\\iLevel", 9);
    broker.SetIntSubParameter("Zevezodoz\\State\\Armor\\iLevel", 3);
    broker.SetIntSubParameter("Zevezodoz\\State\\Battery\\iLevel", 7);
    CAIShopDialog* shop = Open();
    EXPECT_EQ(Text("Shop\\Laser1Level"), "5");
    EXPECT_EQ(Text("Shop\\Laser1Cost"), "");
    EXPECT_EQ(Text("Shop\\ArmorLevel"), "");
    EXPECT_EQ(Text("Shop\\BatteryCost"), "");
    // Laser4 has no catalogue entry at all.
    for (const char* id : {"Shop\\Laser1\\Buy", "Shop\\Armor\\Upgrade", "Shop\\Battery\\Upgrade", "Shop\\Laser4\\Buy"}) {
        EXPECT_FALSE(Enabled(id)) << id;
        Press(id);
    }
    // Presses on disabled buttons change nothing in the basket and set no info text, not even the
    // refusal.
    EXPECT_EQ(shop->GetBasket().money, 1000);
    EXPECT_EQ(shop->GetBasket().laserLevels, (std::vector<int32_t>{9, 0}));
    EXPECT_EQ(shop->GetBasket().armorLevel, 3);
    EXPECT_EQ(Text("Shop\\Info"), "");
}

TEST_F(ShopDialogTest, BuySelectsAnOwnedLaserAndTheNextRocketTypeThatHasRockets) {
    const struct {
        int counts[3];
        int selected;
        int after;
    } rocketCases[] = {{{0, 3, 0}, 0, 1}, {{2, 0, 5}, 1, 2}, {{0, 0, 4}, 2, 2}, {{3, 0, 0}, 2, 0},
                       {{0, 0, 0}, 1, 1}, {{0, 6, 0}, 9, 1}};
    for (const auto& c : rocketCases) {
        for (int i = 0; i < 3; ++i)
            GetBroker().SetIntSubParameter("Zevezodoz\\State\\Rockets\\Rocket" + std::to_string(i + 1) + "\\iNumber",
                                           c.counts[i]);
        GetBroker().SetIntSubParameter("Zevezodoz\\Weapons\\iRocketType", c.selected);
        Open();
        Press("Shop\\Buy");
        EXPECT_EQ(Broker("Zevezodoz\\Weapons\\iRocketType"), c.after) << "selected " << c.selected;
        CloseShop();
    }
    // A selected laser the ship does not own gives way to an owned one, never to level -1; with
    // no laser at all the selection is left alone.
    const struct {
        int laser1, laser2, selected;
        int type, level;
    } laserCases[] = {{2, 0, 1, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 1, 1, 7}};
    // The laser level is written one below the stored level, so laser 1 stored at 2 gives
    // iLaserLevel 1.
    for (const auto& c : laserCases) {
        GetBroker().SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser1\\iLevel", c.laser1);
        GetBroker().SetIntSubParameter("Zevezodoz\\State\\Lasers\\Laser2\\iLevel", c.laser2);
        GetBroker().SetIntSubParameter("Zevezodoz\\Weapons\\iLaserType", c.selected);
        GetBroker().SetIntSubParameter("Zevezodoz\\Weapons\\iLaserLevel", 7);
        Open();
        Press("Shop\\Buy");
        EXPECT_EQ(Broker("Zevezodoz\\Weapons\\iLaserType"), c.type) << c.laser1 << c.laser2;
        EXPECT_EQ(Broker("Zevezodoz\\Weapons\\iLaserLevel"), c.level) << c.laser1 << c.laser2;
        CloseShop();
    }
}

TEST_F(ShopDialogTest, CancelEscapeAndResetDropTheBasket) {
    for (const char* leave : {"Cancel", "Escape", "Reset"}) {
        CAIShopDialog* shop = Open();
        Press("Shop\\Laser2\\Buy");
        Press("Shop\\Rocket3+");
        // Laser2 at 500 and one Nuke at 400 leave 100 in the basket before leaving.
        ASSERT_EQ(shop->GetBasket().money, 100);
        if (std::string(leave) == "Escape")
            Tap(kScanEscape);
        else
            Press(std::string("Shop\\") + leave);
        // Reset keeps the screen open and returns the basket to the ship's values; Cancel and
        // Escape close it. None of them writes the broker, so Laser2's level stays unset at
        // -12345.
        const bool closes = std::string(leave) != "Reset";
        EXPECT_EQ(IsOpen(), !closes) << leave;
        EXPECT_EQ(GetBroker().GetBoolSubParameterDefault("Game\\bShopClosed", false), closes) << leave;
        if (!closes) {
            EXPECT_EQ(shop->GetBasket().money, 1000);
            EXPECT_EQ(shop->GetBasket().laserLevels, (std::vector<int32_t>{1, 0}));
            EXPECT_EQ(Text("Shop\\Rocket3Amount"), "0");
        }
        EXPECT_EQ(Broker("Zevezodoz\\Score\\iMoney"), 1000) << leave;
        EXPECT_EQ(Broker("Zevezodoz\\State\\Lasers\\Laser2\\iLevel"), -12345) << leave;
        EXPECT_EQ(Broker("Zevezodoz\\State\\Rockets\\Rocket3\\iNumber"), 0) << leave;
        CloseShop();
    }
}

TEST_F(ShopDialogTest, OnlyAFreshEscapeFromTheKeyboardLeaves) {
    // Leaving drops the basket and the visit: a press that is not the player's fresh Escape
    // must not do it.
    enum class eHow { Escape, PadB, StepWithoutInput, HeldFromBeforeTheScreenShowed };
    const struct {
        const char* name;
        eHow how;
        bool leaves;
    } cases[] = {
        {"Escape", eHow::Escape, true},
        {"the pad's B, which fires rockets in play", eHow::PadB, false},
        {"Escape in a step the game asked to run without input", eHow::StepWithoutInput, false},
        {"Escape pressed while the screen waited to show", eHow::HeldFromBeforeTheScreenShowed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        Ticks(2);
        switch (c.how) {
        case eHow::Escape:
            Key(kScanEscape, true);
            break;
        case eHow::PadB:
            backend->SetJoystickButton(MenuInput::kPadB, true);
            break;
        case eHow::StepWithoutInput:
            // The record's suppression flag marks the step as running without input; an Escape
            // pressed then must be ignored.
            record.bSuppressInput = true;
            Key(kScanEscape, true);
            break;
        case eHow::HeldFromBeforeTheScreenShowed:
            // Hidden, Escape goes down and a tick passes. When the screen shows again the key is
            // still held rather than freshly pressed.
            m_shop->bVisible = false;
            m_shop->UpdateVisibility();
            Key(kScanEscape, true);
            Tick();
            m_shop->bVisible = true;
            m_shop->UpdateVisibility();
            break;
        }
        Ticks(3);
        EXPECT_EQ(IsOpen(), !c.leaves);
        EXPECT_EQ(GetBroker().GetBoolSubParameterDefault("Game\\bShopClosed", false), c.leaves);
        // Releases every key and pad button so nothing held carries into the next case.
        backend->ClearAll();
        CloseShop();
    }
}

TEST_F(ShopDialogTest, AButtonDeliveredWithEscapeIsStillPressed) {
    // Escape drops the basket; the Buy delivered in the same step then buys nothing but still
    // gives the full battery of every visit.
    Open();
    Press("Shop\\Laser2\\Buy");
    tMessage buy;
    buy.type = eMessageType::ButtonPressed;
    buy.arguments = "Shop\\Buy";
    // Posted without ticking, so Buy and Escape reach the shop in the same step that Tap runs.
    CMessagesBroker::GetInstance().PostMessage(buy);
    Tap(kScanEscape);
    EXPECT_FALSE(IsOpen());
    // Energy fills to the ship's 300, not to a basket value. Money stays 1000 and Laser2's level
    // is written as 0, so Buy wrote the ship's own values.
    EXPECT_EQ(Broker("Zevezodoz\\Weapons\\iEnergy"), 300);
    EXPECT_EQ(Broker("Zevezodoz\\Score\\iMoney"), 1000);
    EXPECT_EQ(Broker("Zevezodoz\\State\\Lasers\\Laser2\\iLevel"), 0);
}

TEST_F(ShopDialogTest, HiddenWhileFlyingInThenDrivenByKeysWithTheCursorShown) {
    // While bFlyingIntoVendor is set, the shop stays hidden and is not the current dialog.
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bFlyingIntoVendor", true);
    Open();
    Ticks(3);
    EXPECT_FALSE(m_shop->bVisible);
    EXPECT_NE(CFrontendManager::GetInstance().GetCurrentDialogID(), "Shop");
    // Landed: the shop waits active until the scene shows it.
    GetBroker().SetBoolSubParameter("Zevezodoz\\State\\bFlyingIntoVendor", false);
    Tick();
    EXPECT_EQ(CFrontendManager::GetInstance().GetCurrentDialogID(), "Shop");
    EXPECT_TRUE(CFrontendManager::GetInstance().GetMouseCursor()->bVisible);
    // The test plays the scene's part by showing the entity itself.
    m_shop->bVisible = true;
    m_shop->UpdateVisibility();
    Tick();
    // The focus is on the first button; Enter buys the first laser's next level.
    EXPECT_EQ(CFrontendManager::GetInstance().GetActiveControlID(), "Shop\\Laser1\\Buy");
    Tap(kScanEnter);
    Tick();
    EXPECT_EQ(static_cast<CAIShopDialog*>(m_shop->GetPrefixAIs().front().get())->GetBasket().laserLevels,
              (std::vector<int32_t>{2, 0}));
    CloseShop();
    // Closing the shop hides the cursor again; SetUp's cursor entity starts hidden.
    EXPECT_FALSE(CFrontendManager::GetInstance().GetMouseCursor()->bVisible);
}

TEST_F(ShopDialogTest, HoverTextsDescribeTheControlUnderTheMouse) {
    Open();
    // Icon texts describe the next level on offer. Laser 1, owned at level 1, shows level 2's 20,
    // and armour and battery show their next levels' 2500 and 450. The progress bar shows the
    // current hull of 900. Empty slots and plain texts such as the money give no text.
    const struct {
        const char* id;
        const char* text;
    } cases[] = {
        {"Shop\\Laser1\\Icon", "Damage/Energy consumption of one shot = 20/20 units"},
        {"Shop\\Laser1\\Buy", "Upgrade your current laser"},
        {"Shop\\Laser2\\Buy", "Buy new more powerful laser"},
        {"Shop\\Laser4\\Icon", ""},
        {"Shop\\Rocket2\\Icon", "Swarm missile. Damage = 120 units"},
        {"Shop\\Rocket1-", "Remove one missile"},
        {"Shop\\Armor\\Icon", "Armor. Strength of hull = 2500 units"},
        {"Shop\\Armor\\Progress", "Armor. Current state = 900 units"},
        {"Shop\\Armor\\Repair", "Repair 10%"},
        {"Shop\\Battery\\Icon", "Battery. Capacity = 450 units"},
        {"Shop\\Battery\\Upgrade", "Upgrade your battery"},
        {"Shop\\Reset", "Reset all hand-picked goods to the original state"},
        {"Shop\\Money", ""},
    };
    for (const auto& c : cases) {
        Hover(c.id);
        // Two ticks let the shop see the new mouse position before the text is read.
        Ticks(2);
        EXPECT_EQ(Text("Shop\\Info"), c.text) << c.id;
    }
}

TEST_F(ShopDialogTest, WhereControlsOverlapTheIconsAreDescribedFirst) {
    // Each icon moved onto a button of a lower place: every icon of a kind is tested before the
    // buttons of that kind.
    const struct {
        const char* icon;
        const char* button;
        const char* text;
    } cases[] = {
        {"Shop\\Laser2\\Icon", "Shop\\Laser1\\Buy", "Damage/Energy consumption of one shot = 50/50 units"},
        {"Shop\\Rocket2\\Icon", "Shop\\Rocket1+", "Swarm missile. Damage = 120 units"},
    };
    for (const auto& c : cases)
        WriteControl(IndexOf(c.icon), IndexOf(c.button));
    Open();
    for (const auto& c : cases) {
        Hover(c.button);
        Ticks(2);
        // Hovering the button's point finds the icon's text, such as Laser2's 50/50 from its level
        // 1.
        EXPECT_EQ(Text("Shop\\Info"), c.text) << c.icon;
    }
}

} // namespace
