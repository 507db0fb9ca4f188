// The built game on a modder's scene whose entity files include themselves: one directly, two
// through each other. The includes that close a ring are refused and logged; the game runs on.

#include <string>

#include <gtest/gtest.h>

#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

using IncludeRingSceneRun = GameRunTest;

TEST_F(IncludeRingSceneRun, SelfAndTwoFileRingsRunThirtyTicks) {
    WriteXmlAsLbm(game, "Scenes/Rings.xml", R"(<Scene><AllEntities>
        <Entity FileName="Rings\Self.xml"/><Entity FileName="Rings\A.xml"/>
    </AllEntities></Scene>)");
    WriteXmlAsLbm(game, "Entities/Rings/Self.xml", R"(<Entity Name="Self"><Model FileName="Orb.xml"/>
        <SubEntityList><SubEntity FileName="Self.xml" p3Position="1,0,0"/></SubEntityList><AIList/></Entity>)");
    WriteXmlAsLbm(game, "Entities/Rings/A.xml", R"(<Entity Name="A"><Model FileName="Orb.xml"/>
        <SubEntityList><SubEntity FileName="B.xml"/></SubEntityList><AIList/></Entity>)");
    WriteXmlAsLbm(game, "Entities/Rings/B.xml", R"(<Entity Name="B"><Model FileName="Orb.xml"/>
        <SubEntityList><SubEntity FileName="A.xml"/></SubEntityList><AIList/></Entity>)");

    ASSERT_EQ(Run("--headless --fixed-step --ticks 30 /scene Rings.xml"), 0) << game.ReadText("out.txt");
    const std::string log = game.ReadText("DebugLogs/Debug0000.log");
    EXPECT_NE(log.find("\\rings\\self.lbm includes "), std::string::npos) << log;
    EXPECT_NE(log.find("\\rings\\b.lbm includes "), std::string::npos) << log;
    EXPECT_NE(log.find("=========== Program Finished ==========="), std::string::npos) << log;
}

} // namespace
