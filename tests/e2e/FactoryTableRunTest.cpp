// Every class of the behaviour table, built bare (no attributes) into every slot of an entity of
// its own, runs in the game for two seconds: each name is registered, none crashes on its
// defaults, and the run ends normally.

#include <string>

#include <gtest/gtest.h>

#include "entities/AIFactory.h"
#include "support/GameRun.h"
#include "support/XmlFixture.h"

namespace {

using FactoryTableRun = GameRunTest;

TEST_F(FactoryTableRun, OneBareEntityPerRegisteredClassRunsSixtyTicks) {
    WriteUserOptions(R"(<Options><iDebugInfoLevel Value="5"/></Options>)");
    std::string scene = "<Scene><AllEntities>";
    for (int i = 0; i < GetAIFactorySize(); ++i) {
        const std::string name = GetAIFactoryEntry(i).name;
        const std::string ai = "Name=\"" + name + "\"";
        WriteXmlAsLbm(game, "Entities/Bare/" + name + ".xml",
                      "<Entity Name=\"Bare " + name + "\"><AIList><PrefixAIList><AI " + ai +
                          "/></PrefixAIList><AIPhysics " + ai + "/><AILifeTime " + ai +
                          "/></AIList></Entity>");
        scene += "<Entity FileName=\"Bare\\" + name + ".xml\"/>";
    }
    WriteXmlAsLbm(game, "Scenes/Bare.xml", scene + "</AllEntities></Scene>");

    ASSERT_EQ(Run("--headless --fixed-step --ticks 60 /scene Bare.xml"), 0) << game.ReadText("out.txt");
    const std::string log = ReadAllLogs();
    EXPECT_NE(log.find("Load scene: Bare.xml."), std::string::npos);
    EXPECT_EQ(log.find("unregistered class name"), std::string::npos) << log;
    EXPECT_NE(log.find("=========== Program Finished ==========="), std::string::npos);
    EXPECT_EQ(log.find("Failed to create"), std::string::npos) << log;
}

} // namespace
