/*
 * Checks texture coordinate animation and scrolling on entities built from XML through the
 * fixture. The fake model hooks record each texture translation as it is set, with its u, v and
 * the model it went to. That record grows across every entity in a test, so each test reads back
 * the shifts in the order they were pushed over its run of ticks.
 */
#include "entities/behaviours/TextureAnimation.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "FakeModelHooks.h"
#include "entities/Entity.h"

namespace {

// Wraps the attributes in an entity with a model, or without one when `withModel` is false, and
// makes the behaviour its only prefix AI.
std::string AnimatedEntity(const std::string& aiAttributes, bool withModel = true) {
    return std::string(R"(<Entity Name="Sheet">)") + (withModel ? R"(<Model FileName="Sheet.xml"/>)" : "") +
           R"(<AIList><PrefixAIList><AI Name="CAIAnimateTextureCoordinates" )" + aiAttributes +
           "/></PrefixAIList></AIList></Entity>";
}

} // namespace

// Four cells in one row, and with iDelay 1 the cell changes every second tick. Cell 0 is the start
// and is never recorded. Cells 1, 2 and 3 appear at ticks 2, 4 and 6, and the entity is killed at
// tick 8, not before. Each u is fOriginU plus column times fStepU: 0.125 + 0.25 = 0.375, then
// 0.625, then 0.875.
TEST_F(BehaviourTest, SheetOfFourCellsWithDelayOneDiesAfterEightTicks) {
    CEntity* sheet =
        MakeEntity(AnimatedEntity(R"(iNumStepsU="4" iNumStepsV="1" iDelay="1" fStepU="0.25" fOriginU="0.125"
        fOriginV="0.5" bDieOnFinish="true")"));
    for (int tick = 1; tick <= 7; ++tick) {
        sheet->Tick();
        EXPECT_FALSE(sheet->IsKilled()) << "tick " << tick;
    }
    sheet->Tick();
    EXPECT_TRUE(sheet->IsKilled());

    // Cells 1, 2 and 3 in ticks 2, 4 and 6; the last one stays shown.
    const std::vector<tTextureTranslation>& shown = TextureTranslations();
    ASSERT_EQ(3u, shown.size());
    const float us[] = {0.375f, 0.625f, 0.875f};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_FLOAT_EQ(us[i], shown[i].u);
        EXPECT_FLOAT_EQ(0.5f, shown[i].v);
    }
}

// On a 3 by 2 sheet, iStart 4 is column 1 of row 1, since 4 = 1 * 3 + 1. Each tick moves to the
// next cell, with u = column and v = row times 10. The walk runs from cell 5, at (2, 10), wraps to
// cell 0, and keeps looping without finishing.
TEST_F(BehaviourTest, SheetStartsAtItsCellWalksRowsAndLoops) {
    CEntity* sheet = MakeEntity(
        AnimatedEntity(R"(iNumStepsU="3" iNumStepsV="2" iStart="4" fStepU="1" fStepV="10" bLooped="true")"));
    const auto& ai = static_cast<const CAIAnimateTextureCoordinates&>(*sheet->GetPrefixAIs()[0]);
    EXPECT_EQ(1, ai.GetColumn());
    EXPECT_EQ(1, ai.GetRow());
    for (int tick = 0; tick < 8; ++tick)
        sheet->Tick();
    const float expected[][2] = {{2, 10}, {0, 0}, {1, 0}, {2, 0}, {0, 10}, {1, 10}, {2, 10}, {0, 0}};
    ASSERT_EQ(8u, TextureTranslations().size());
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(expected[i][0], TextureTranslations()[i].u) << i;
        EXPECT_FLOAT_EQ(expected[i][1], TextureTranslations()[i].v) << i;
    }
    EXPECT_FALSE(ai.IsFinished());
    EXPECT_FALSE(sheet->IsKilled());

    // A single cell plays once: shown when it finishes, and never again.
    CEntity* single =
        MakeEntity(AnimatedEntity(R"(iNumStepsU="1" iNumStepsV="1" fOriginU="0.5" fOriginV="0.25")"));
    for (int tick = 0; tick < 5; ++tick)
        single->Tick();
    // The single cell adds exactly one entry to the eight already recorded, and later ticks add
    // nothing more.
    ASSERT_EQ(9u, TextureTranslations().size());
    EXPECT_FLOAT_EQ(0.5f, TextureTranslations().back().u);
    EXPECT_FLOAT_EQ(0.25f, TextureTranslations().back().v);
    EXPECT_TRUE(static_cast<const CAIAnimateTextureCoordinates&>(*single->GetPrefixAIs()[0]).IsFinished());
}

// Zero or negative cell counts, or a missing model, must never play or kill, even with
// bDieOnFinish set, and must record no translation.
TEST_F(BehaviourTest, SheetWithoutCellsOrWithoutModelNeverPlays) {
    const std::string empty[] = {
        R"(iNumStepsU="0" iNumStepsV="4" iStart="7" bDieOnFinish="true")",
        R"(iNumStepsU="4" iNumStepsV="0" iStart="7" bDieOnFinish="true")",
        R"(iNumStepsU="-2" iNumStepsV="3" iStart="-5" bDieOnFinish="true")",
    };
    std::vector<CEntity*> sheets;
    for (const std::string& attributes : empty)
        sheets.push_back(MakeEntity(AnimatedEntity(attributes)));
    sheets.push_back(
        MakeEntity(AnimatedEntity(R"(iNumStepsU="1" iNumStepsV="1" bDieOnFinish="true")", false)));
    for (int tick = 0; tick < 50; ++tick)
        for (CEntity* sheet : sheets)
            sheet->Tick();
    for (CEntity* sheet : sheets)
        EXPECT_FALSE(sheet->IsKilled()) << sheet->Name;
    EXPECT_TRUE(TextureTranslations().empty());

    // A negative start counts back from the last cell.
    CEntity* negative = MakeEntity(AnimatedEntity(R"(iNumStepsU="3" iNumStepsV="2" iStart="-1")"));
    const auto& ai = static_cast<const CAIAnimateTextureCoordinates&>(*negative->GetPrefixAIs()[0]);
    // With 6 cells, -1 is cell 5: column 2 of row 1.
    EXPECT_EQ(2, ai.GetColumn());
    EXPECT_EQ(1, ai.GetRow());
}

// p3Vector is scaled to unit length, (0.6, 0.8), and fSpeed 15 gives 0.5 a tick at 30 ticks a
// second. Entries alternate between the scroller and the still entity, so indices 2 and 3 belong
// to the second tick.
TEST_F(BehaviourTest, TextureMoveScrollsAlongItsUnitVector) {
    CEntity* scroller =
        MakeEntity(R"(<Entity Name="Scroller"><Model FileName="Water.xml"/><AIList><PrefixAIList>
        <AI Name="CAITextureMove" p3Vector="3,4,0" fSpeed="15"/></PrefixAIList></AIList></Entity>)");
    CEntity* still = MakeEntity(R"(<Entity Name="Still"><Model FileName="Still.xml"/><AIList><PrefixAIList>
        <AI Name="CAITextureMove" p3Vector="0,0,0"/></PrefixAIList></AIList></Entity>)");
    const std::vector<std::string> log = LogTexts();
    ASSERT_FALSE(log.empty());
    // A zero vector is reported when the entity is created, not on its first tick.
    EXPECT_EQ("Warning: AI->CAITextureMove->Wrong vector p3Vector: (0, 0, 0)", log.back());
    for (int tick = 0; tick < 2; ++tick) {
        scroller->Tick();
        still->Tick();
    }
    const std::vector<tTextureTranslation>& shown = TextureTranslations();
    ASSERT_EQ(4u, shown.size());
    // Speed 0.5 per tick along (0.6, 0.8): two ticks.
    EXPECT_FLOAT_EQ(0.6f, shown[2].u);
    EXPECT_FLOAT_EQ(0.8f, shown[2].v);
    EXPECT_EQ(0.0f, shown[3].u);
    EXPECT_EQ(0.0f, shown[3].v);
    // The still entity still pushes a zero shift each tick, aimed at its own model.
    EXPECT_NE(std::string::npos, shown[3].model.find("Still.xml"));
}
