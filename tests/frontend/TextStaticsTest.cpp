#include "frontend/TextStatics.h"

#include <cmath>

#include "FrontendFixture.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"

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

TEST_F(TextStaticsTest, ScrollingTextSpawnsOneRowATickAtMostAndDiesWhenDone) {
    WriteXml("Entities/Row.xml", R"(<Entity Name="Row" bTextLabel="true"><AIList><AIPhysics Name="CAINoPhysics"/></AIList></Entity>)");
    CEntity* credits = Create(
        "Credits.xml",
        Entity("Credits",
               R"(<AI Name="CAIScrollingTextStatic" sID="Credits" fRowsIndent="0.5" fScrollSpeed="20" fScaleHeaderHeight="0" )"
               R"(fScaleFooterHeight="0" p3LeftUpCorner="0,0,0" p3RightDownCorner="100,60,0" sTextTemplateXml="Row.xml">)"
               R"(<Text><R Value="One"/><R Value="Two"/><R Value="Three"/></Text></AI>)"));
    std::vector<int> rows;
    for (int t = 0; t < 8; ++t) {
        Tick();
        int count = 0;
        for (CEntity* row = credits->GetFirstChild(); row; row = row->GetNextSibling(), ++count)
            EXPECT_FALSE(std::isnan(row->localMatrix.GetTranslation().y));
        rows.push_back(count);
    }
    EXPECT_EQ(rows[0], 1);
    EXPECT_EQ(rows[1], 2);
    EXPECT_EQ(rows[2], 3);
    Ticks(10);
    EXPECT_FALSE(enEntityManager::GetInstance().IsEntityPresent(credits));
}

} // namespace
