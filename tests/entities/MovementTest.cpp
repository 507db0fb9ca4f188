/*
 * Checks the movement and transform behaviours by building each from an XML element and stepping
 * it. Most cases go through the fixture's Make and Step and read the translation a step returns.
 * Two cases tick whole entities from MakeEntity and read their world matrix. The expected numbers
 * pin the conversion of data speeds to per-tick speeds, the clamping rules and the order of the
 * factory table.
 */
#include "entities/behaviours/Movement.h"

#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BehaviourFixture.h"
#include "entities/AIFactory.h"
#include "entities/Entity.h"
#include "support/XmlFixture.h"

// The cases pin the unit rule: a data speed of 30 gives 1 unit per tick and -15 gives -0.5, so
// data speeds are divided by 30. With no fSpeed the step is 1.5 per tick.
TEST_F(BehaviourTest, MoveYAndMoveZSpeedsArePerSecondInDataAndPerTickByDefault) {
    // One XML element and the offset it must add on each tick.
    struct Case {
        const char* xml;
        Vec3 perTick;
    } cases[] = {
        {R"(<AI Name="CAIMoveY" fSpeed="30"/>)", {0.0f, 1.0f, 0.0f}},
        {R"(<AI Name="CAIMoveY"/>)", {0.0f, 1.5f, 0.0f}},
        {R"(<AI Name="CAIMoveY" fSpeed="-15"/>)", {0.0f, -0.5f, 0.0f}},
        {R"(<AI Name="CAIMoveZ" fSpeed="30"/>)", {0.0f, 0.0f, 1.0f}},
        {R"(<AI Name="CAIMoveZ"/>)", {0.0f, 0.0f, 1.5f}},
    };
    // Each case gets its own behaviour, so no position carries over between cases.
    for (const Case& c : cases) {
        std::unique_ptr<C_AI> ai = Make(c.xml);
        // Positions add up across ticks: after tick 3 of fSpeed 30 the offset is 3 along the axis.
        for (int tick = 1; tick <= 3; ++tick)
            ExpectVecNear(c.perTick * static_cast<float>(tick), Step(*ai));
        // Reset must return the behaviour to its start, so the next step is one tick's offset and
        // not four.
        ai->Reset();
        ExpectVecNear(c.perTick, Step(*ai));
    }
}

// The order inside PrefixAIList decides the result: moving first and rotating after turns the
// moved offset, while rotating first leaves the translation on the Y axis.
TEST_F(BehaviourTest, MoveThenRotateSpiralsRotateThenMoveSpinsInPlace) {
    CEntity* spiralEntity = MakeEntity(R"(<Entity Name="Spiral"><AIList><PrefixAIList>
        <AI Name="CAIMoveY" fSpeed="30"/><AI Name="CAIRotateZ" fRotateSpeed="90"/>
        </PrefixAIList></AIList></Entity>)");
    CEntity* spinEntity = MakeEntity(R"(<Entity Name="Spin"><AIList><PrefixAIList>
        <AI Name="CAIRotateZ" fRotateSpeed="90"/><AI Name="CAIMoveY" fSpeed="30"/>
        </PrefixAIList></AIList></Entity>)");

    // After tick n the offset is n along Y and the angle n x 90 degrees.
    const Vec3 spiralPath[] = {{-1, 0, 0}, {0, -2, 0}, {3, 0, 0}, {0, 4, 0}};
    for (int tick = 0; tick < 4; ++tick) {
        spiralEntity->Tick();
        spinEntity->Tick();
        // Tick 2, for example: the offset (0, 2, 0) turned by 180 degrees gives (0, -2, 0).
        ExpectVecNear(spiralPath[tick], spiralEntity->worldMatrix.GetTranslation());
        // When the rotation runs first, the translation only grows along Y, one unit per tick.
        ExpectVecNear({0.0f, static_cast<float>(tick + 1), 0.0f}, spinEntity->worldMatrix.GetTranslation());
        const float angle = static_cast<float>(tick + 1) * kPi / 2.0f;
        // Row 0 of the spin entity is its turned X axis, at (cos, sin) of n quarter turns.
        ExpectVecNear({std::cos(angle), std::sin(angle), 0.0f}, spinEntity->worldMatrix.GetRow(0));
    }
}

// Speed 30 and acceleration -30 bring the speed to zero after about 30 ticks, well inside the 90
// checked. Only the stopping instance may hold it there.
TEST_F(BehaviourTest, MoveByVectorWithStopOnZeroSpeedComesToRestAndNeverBacksUp) {
    std::unique_ptr<C_AI> stopping = Make(
        R"(<AI Name="CAIMoveByVector" p3Vector="0,0,2" fSpeed="30" fAcceleration="-30" bStopOnZeroSpeed="true"/>)");
    std::unique_ptr<C_AI> reversing =
        Make(R"(<AI Name="CAIMoveByVector" p3Vector="0,0,2" fSpeed="30" fAcceleration="-30"/>)");
    // z starts at 0, so the first step must not go below the origin either.
    float last = 0.0f;
    for (int tick = 1; tick <= 90; ++tick) {
        const float z = Step(*stopping).z;
        // Any backwards step shows up as a z below the previous tick's z.
        EXPECT_GE(z, last) << "tick " << tick;
        last = z;
    }
    // The static_cast relies on Make having built a CAIMoveByVector for this element.
    const auto& byVector = static_cast<const CAIMoveByVector&>(*stopping);
    EXPECT_EQ(0.0f, byVector.GetSpeed());
    // About one second of a speed falling from 1 per tick to 0: 14.5 units, along unit z.
    EXPECT_NEAR(14.5f, last, 0.05f);
    // Once stopped, the speed stays at zero, and 30 further steps leave z exactly where it was.
    for (int tick = 1; tick <= 30; ++tick)
        EXPECT_EQ(last, Step(*stopping).z);

    // Without bStopOnZeroSpeed the speed goes past zero and turns negative, so z rises to a peak
    // and then falls.
    float peak = 0.0f;
    for (int tick = 1; tick <= 60; ++tick)
        peak = std::fmax(peak, Step(*reversing).z);
    // Tick 61 has to lie more than one unit below the peak, which shows the motion reversed rather
    // than just stalling.
    EXPECT_LT(Step(*reversing).z, peak - 1.0f);
}

// With no p3Vector there is no direction, so neither speed nor acceleration may move the behaviour
// or make it non-finite.
TEST_F(BehaviourTest, MoveByVectorWithoutDirectionStaysAtTheOrigin) {
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAIMoveByVector" fSpeed="30" fAcceleration="30"/>)");
    for (int tick = 0; tick < 5; ++tick)
        EXPECT_EQ(Vec3{}, Step(*ai));
}

// With stop on, a speed that would cross zero or leave zero lands on 0: 0.2 - 0.25 gives 0, and 0
// + 0.25 stays 0. With stop off, the sum is returned as it is (-0.05 and 0.25). A zero
// acceleration keeps the speed.
TEST_F(BehaviourTest, AccelerateSpeedRule) {
    struct Case {
        float speed, acceleration;
        bool stop;
        float result;
    } cases[] = {
        {1.0f, -0.25f, true, 0.75f}, {0.2f, -0.25f, true, 0.0f},   {0.0f, -0.25f, true, 0.0f},
        {0.0f, 0.25f, true, 0.0f},   {-1.0f, 0.25f, true, -0.75f}, {0.2f, -0.25f, false, -0.05f},
        {0.0f, 0.25f, false, 0.25f}, {1.0f, 0.0f, true, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.result, AccelerateSpeed(c.speed, c.acceleration, c.stop))
            << c.speed << " " << c.acceleration << " " << c.stop;
}

// The box runs over x -20..20, y -10..10 and z 0..10. The start (30, -12, 5) lies outside it in x
// and y, so the first step already has those speeds turned towards the box: x by -0.5 and y by
// +0.5.
TEST_F(BehaviourTest, PingPongStartingOutsideTheBoxTurnsBackAtOnce) {
    std::unique_ptr<C_AI> ai =
        Make(R"(<AI Name="CAIVolumePingPong" p3BoundsP1="20,10,10" p3BoundsP2="-20,-10,0"
        p3InitialPosition="30,-12,5" p3InitialSpeedVector="0.5,-0.5,2"/>)");
    // z moves 5 -> 7 with speed 2, while x and y each take half a unit towards the box.
    ExpectVecNear({29.5f, -11.5f, 7.0f}, Step(*ai));
    ExpectVecNear({29.0f, -11.0f, 9.0f}, Step(*ai));
    // z crossed the top at 11 and comes back.
    ExpectVecNear({28.5f, -10.5f, 11.0f}, Step(*ai));
    // The turn happens only after z has passed 10. z is not clamped back to the top, it simply
    // heads down by 2.
    ExpectVecNear({28.0f, -10.0f, 9.0f}, Step(*ai));
    // Reset restores the starting position but keeps the turned speeds: x -0.5, y +0.5, z -2.
    ai->Reset();
    // Back at the start, with the speeds it had turned to.
    ExpectVecNear({29.5f, -11.5f, 3.0f}, Step(*ai));
}

// The cases pin the default field. y is clamped to the range -35..2. The x half-width grows
// linearly from 12.5 at y 2 to 24 at y -35, so at y -16.5, halfway, it is 18.25. z passes through
// unchanged.
TEST_F(BehaviourTest, MovementFieldClampsToTheTrapezoid) {
    std::unique_ptr<C_AI> field = Make(R"(<AI Name="CAILimitMovementField"/>)");
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{100.0f, 10.0f, 3.0f}, {12.5f, 2.0f, 3.0f}},      {{-100.0f, 10.0f, 0.0f}, {-12.5f, 2.0f, 0.0f}},
        {{-100.0f, -50.0f, 0.0f}, {-24.0f, -35.0f, 0.0f}}, {{100.0f, -16.5f, 0.0f}, {18.25f, -16.5f, 0.0f}},
        {{5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}},
    };
    // The second Step argument serves as the entity's incoming matrix; the returned translation is
    // the clamped one.
    for (const Case& c : cases)
        ExpectVecNear(c.out, Step(*field, Matrix4::Translation(c.in)));

    // A field of one depth keeps the near width instead of dividing by zero.
    std::unique_ptr<C_AI> flat =
        Make(R"(<AI Name="CAILimitMovementField" fNearLimit="0" fFarLimit="0" fNearLimitWidth="10"/>)");
    // A width of 10 allows x up to 5, which is half of it, and y is pulled to the single depth 0.
    ExpectVecNear({5.0f, 0.0f, 0.0f}, Step(*flat, Matrix4::Translation(100.0f, 7.0f, 0.0f)));
}

// Step is given a matrix raised to z 1. The expected z falls 1, 0.75, 0.5 and then lands at 0.
TEST_F(BehaviourTest, ReturnToGroundHoldsZeroOnceLanded) {
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAIReturnToGround" fSpeed="-0.25"/>)");
    const Matrix4 raised = Matrix4::Translation(0.0f, 0.0f, 1.0f);
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.0f};
    for (float z : expected)
        EXPECT_FLOAT_EQ(z, Step(*ai, raised).z);
    // Once landed, z stays 0 whatever height the incoming matrix carries, whether above or below
    // the ground.
    for (float base : {1.0f, -40.0f, 1000.0f})
        EXPECT_EQ(0.0f, Step(*ai, Matrix4::Translation(0.0f, 0.0f, base)).z);
}

// A right-turning circle of radius 2 has its centre at (2, 0, 0) and a left-turning one at (-2, 0,
// 0). sDirection is matched regardless of case, as "lEFT" shows.
TEST_F(BehaviourTest, CircleAroundTheCentreAndAPointCircleStaysFinite) {
    std::unique_ptr<C_AI> right = Make(R"(<AI Name="CAIMoveByCircle" fRadius="2" fSpeed="3"/>)");
    std::unique_ptr<C_AI> left =
        Make(R"(<AI Name="CAIMoveByCircle" fRadius="2" fSpeed="3" sDirection="lEFT"/>)");
    for (int tick = 0; tick < 20; ++tick) {
        // Every point over 20 ticks must stay at the radius from its centre, to within 1e-4.
        EXPECT_NEAR(2.0f, Length(Step(*right) - Vec3{2.0f, 0.0f, 0.0f}), 1e-4f);
        EXPECT_NEAR(2.0f, Length(Step(*left) - Vec3{-2.0f, 0.0f, 0.0f}), 1e-4f);
    }
    // A radius of 0 leaves nothing to turn around; the trajectory matrix must still contain no NaN
    // or infinity.
    std::unique_ptr<C_AI> point = Make(R"(<AI Name="CAIMoveByCircle" fRadius="0"/>)");
    Step(*point);
    ExpectFinite(entity->trajectoryMatrix);
}

// An fAngleSpeed of 45 is divided by 30, giving 1.5 radians per tick. By tick 5 the phase has
// passed 2 pi, so the values check that wrapping keeps sin unchanged.
TEST_F(BehaviourTest, SineSwingWrapsItsPhaseUpwardsOnly) {
    std::unique_ptr<C_AI> ai = Make(R"(<AI Name="CAIMoveSinX" fAmplitude="2" fAngleSpeed="45"/>)");
    // 1.5 radians per tick.
    for (int tick = 1; tick <= 10; ++tick)
        EXPECT_NEAR(2.0f * std::sin(1.5f * static_cast<float>(tick)), Step(*ai).x, 1e-4f);
}

TEST_F(BehaviourTest, EveryMovementAndTransformClassIsRegisteredInTableOrder) {
    // The factory has to list exactly these 20 names at indices 0..19, in this order.
    const char* family[] = {"CAIIdentityMatrix",
                            "CAITilt",
                            "CAIMoveY",
                            "CAIMoveZ",
                            "CAIMoveByVector",
                            "CAIMoveSinX",
                            "CAIMoveWithParent",
                            "CAIRandomMoveRotate",
                            "CAILimitMovementField",
                            "CAIReturnToGround",
                            "CAIRotateX",
                            "CAIRotateY",
                            "CAIRotateZ",
                            "CAIRotateAroundAxis",
                            "CAIScale",
                            "CAIVolumePingPong",
                            "CAIBillBoard",
                            "CAIPosition",
                            "CAITextureMove",
                            "CAIAnimateTextureCoordinates"};
    for (int i = 0; i < 20; ++i)
        EXPECT_STREQ(family[i], GetAIFactoryEntry(i).name);
    // -1 marks a name that was not found.
    int circle = -1, defaultLifeTime = -1;
    for (int i = 0; i < GetAIFactorySize(); ++i) {
        const std::string name = GetAIFactoryEntry(i).name;
        // Each entry is scanned in turn, so if a name appeared twice the last index would win.
        circle = name == "CAIMoveByCircle" ? i : circle;
        defaultLifeTime = name == "CAIDefaultLifeTime" ? i : defaultLifeTime;
    }
    // CAIMoveByCircle must come after CAIDefaultLifeTime, and both must come after the first 20
    // entries.
    EXPECT_GT(circle, defaultLifeTime);
    EXPECT_GE(defaultLifeTime, 20);
    for (const char* name : family) {
        // Each of the 20 names must build from a bare element with no attributes.
        std::unique_ptr<C_AI> ai = Make(std::string("<AI Name=\"") + name + "\"/>");
        // A failed build gives nullptr, which fails the comparison against the fixture's entity
        // and names the class.
        EXPECT_EQ(entity, ai ? ai->GetEntity() : nullptr) << name;
    }
}
