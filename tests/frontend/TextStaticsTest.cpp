#include "frontend/TextStatics.h"

#include <cmath>

#include "FrontendFixture.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "input/InputController.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"

namespace {

class TextStaticsTest : public FrontendTest {};

TEST_F(TextStaticsTest, MessagesShowForTheirLifetime) {
    CEntity* board = Create("Board.xml", Entity("Board", R"(<AI Name="CAITextMessagesStatic"/>)", R"(bTextLabel="true")"));
    CMessagesBroker& queue = CMessagesBroker::GetInstance();
    queue.PostText("TextMessage(Hello;31)");
    queue.PostText("TextMessage(Once,1)");
    queue.PostText("TextMessage(Bare)");
    std::vector<std::string> shown;
    for (int t = 0; t < 34; ++t) {
        Tick();
        shown.push_back(board->GetText());
    }
    // Delivered one a tick; the short ones are gone in the tick they arrive.
    EXPECT_EQ(shown[0], "Hello");
    EXPECT_EQ(shown[1], "Hello");
    EXPECT_EQ(shown[2], "Hello");
    EXPECT_EQ(shown[29], "Hello");
    EXPECT_EQ(shown[30], "");
}

TEST_F(TextStaticsTest, KeyBindingsTextNamesThePlayersOwnControls) {
    StartControllers();
    WriteXml("Localisation.xml", R"(<Localisation><Translator String="Fire: %s or %s." LocalString="Feu : %s ou %s."/>)"
                                 R"(<Translator String="not set" LocalString="libre"/></Localisation>)");
    // The player moved the laser to X and took the rocket's key away.
    CInputController& keyboard = *CInputControllerManager::GetInstance().GetController(0);
    keyboard.SetCode("dwShoot", kScanX);
    keyboard.SetCode("dwShootRocket", -1);
    const CInputDeviceManager& devices = CInputDeviceManager::GetInstance();
    const std::string x = devices.GetKeyboard()->GetDisplayName(kScanX);
    const std::string button =
        devices.GetDevice(1)->GetDisplayName(CInputControllerManager::GetInstance().GetController(1)->GetCode("dwShoot"));
    // Each help text and its bindings: names fill the "%s" in order; missing names, unknown
    // devices and actions read "not set"; spare names and spare "%s" are left alone.
    const struct {
        const char* lines;
        const char* bindings;
        std::string shown;
    } cases[] = {
        {"Fire: %s or %s.", R"(Keyboard\dwShoot;Mouse\dwShoot)", "Feu : " + x + " ou " + button + "."},
        {"Rocket %s, %s, %s.", R"(Keyboard\dwShootRocket;Wheel\dwShoot;Keyboard\dwNothing)", "Rocket libre, libre, libre."},
        {"Only %s", R"(Keyboard\dwShoot;Keyboard\dwShoot)", "Only " + x},
        {"%s and %s", R"(;Keyboard\dwShoot;)", x + " and %s"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string file = "Help" + std::to_string(++n) + ".xml";
        CEntity* help = Create(file, std::string(R"(<Entity Name="Help" bTextLabel="true"><sDefaultText Value=")") + c.lines +
                                         R"("/><AIList><PrefixAIList><AI Name="CAIKeyBindingsText" sBindings=")" +
                                         c.bindings + R"("/></PrefixAIList></AIList></Entity>)");
        Tick();
        EXPECT_EQ(help->GetText(), c.shown) << c.lines;
    }
}

TEST_F(TextStaticsTest, ScrollingTextSpawnsOneRowATickAtMostAndDiesWhenDone) {
    WriteXml("Entities/Row.xml", R"(<Entity Name="Row" bTextLabel="true"><AIList><AIPhysics Name="CAINoPhysics"/></AIList></Entity>)");
    // Spawn intervals of 0, 1 and below 0 ticks (row spacing over speed): each row still gets a
    // tick of its own instead of all rows starting on top of each other.
    const struct {
        const char* indent;
        const char* speed;
    } cases[] = {{"0.5", "20"}, {"20", "20"}, {"-5", "20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.indent) + " / " + c.speed);
        CEntity* credits = Create(
            "Credits.xml",
            Entity("Credits",
                   std::string(R"(<AI Name="CAIScrollingTextStatic" sID="Credits" fRowsIndent=")") + c.indent +
                       R"(" fScrollSpeed=")" + c.speed + R"(" fScaleHeaderHeight="0" )"
                       R"(fScaleFooterHeight="0" p3LeftUpCorner="0,0,0" p3RightDownCorner="100,60,0" sTextTemplateXml="Row.xml">)"
                       R"(<Text><R Value="One"/><R Value="Two"/><R Value="Three"/></Text></AI>)"));
        // Read only while the credits live: they are freed in the tick their last row leaves.
        const int32_t creditsId = credits->id;
        std::vector<int> rows;
        for (int t = 0; t < 8; ++t) {
            Tick();
            if (!enEntityManager::GetInstance().IsEntityIdPresent(creditsId))
                break;
            int count = 0;
            for (CEntity* row = credits->GetFirstChild(); row; row = row->GetNextSibling(), ++count)
                EXPECT_FALSE(std::isnan(row->localMatrix.GetTranslation().y));
            rows.push_back(count);
        }
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[0], 1);
        EXPECT_EQ(rows[1], 2);
        EXPECT_EQ(rows[2], 3);
        Ticks(10);
        EXPECT_FALSE(enEntityManager::GetInstance().IsEntityIdPresent(creditsId));
    }
}

} // namespace
