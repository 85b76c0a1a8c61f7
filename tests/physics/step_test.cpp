// ODEPhysics stepping on real ODE: the game's throw in the arena, the collision query, the
// contacts it makes, and steps that must advance nothing.
#include "engine/state.h"
#include "physics/odephysics.h"
#include "tests/physics/odespy.h"
#include "tests/physics/physicstest.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace Veltrane;

namespace
{

const Quaternion Identity = {0.0f, 0.0f, 0.0f, 1.0f};
const Vector3 Zero = {0.0f, 0.0f, 0.0f};
// One frame at 60 Hz; Run turns a number of seconds into a whole number of these steps.
const float Frame = 1.0f / 60.0f;

// Euclidean length, used below to judge whether a velocity has died down to rest.
float Length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// The arena's floor and walls, as the game builds them.
struct ArenaBox
{
    const char* name;
    Vector3 centre;
    Vector3 size;
};
// The floor's top face is at y = 0 (centre -2.5, height 5). Each wall's inner face is 2.5 in from
// its centre at 27.5, so it lies at 25, which is why the throw test asserts that |x| and |z| stay
// below 25.
const ArenaBox Arena[] = {
    // clang-format off
    {"Ground", {0, -2.5f, 0},    {50, 5, 50}},
    {"Wall_1", {0, 25, 27.5f},   {50, 50, 5}},
    {"Wall_2", {0, 25, -27.5f},  {50, 50, 5}},
    {"Wall_3", {27.5f, 25, 0},   {5, 50, 50}},
    {"Wall_4", {-27.5f, 25, 0},  {5, 50, 50}},
    // clang-format on
};

// Watches the throw as the game's running state would: it allows every pair and reads the box's
// position from inside the query.
class ThrowState : public State
{
public:
    explicit ThrowState(System* system) : State(system, "ThrowState") {}

    // Acts only on the box-and-floor pair, and only the first time. The position read here is
    // where the box was when the pair was offered, before that step's solve. Returning true lets
    // every pair collide.
    bool OnCollision(const std::string& first, const std::string& second) override
    {
        const bool boxOnFloor =
            (first == "Object" && second == "Ground") || (first == "Ground" && second == "Object");
        if (boxOnFloor && !touched)
        {
            touched = true;
            touchStep = steps;
            GetSystem()->GetPhysics()->GetBodyPosition("Object", &touchPosition);
        }
        return true;
    }

    // Set by the test's loop before each Step, so a query can tell which step is running.
    int steps = 0; // the step being run, from 1
    bool touched = false;
    int touchStep = 0;
    Vector3 touchPosition = Zero;
};

TEST(Throw, TheBoxRisesLandsNearTheMiddleAndComesToRestInTheArena)
{
    LogCapture log;
    System system;
    ThrowState* state = new ThrowState(&system);
    system.RegisterState(state);
    // The System is the handler from construction on, and owns the physics from here.
    ODEPhysics* physics = new ODEPhysics(&system);
    system.SetPhysics(physics);

    // The box is thrown from 2 up at 20 upward, so the expected peak of 22 is 20 above the start.
    // Along x it moves at 5, so about 4.1 s in flight puts it near x = -10 + 5 * 4.1 = 10.5, the
    // low end of the touch range checked below.
    const Vector3 start = {-10, 2, 0}, throwVelocity = {5, 20, 0}, boxSize = {2, 1, 1};
    physics->CreateBoxBody("Object", true, &start, &Identity, &throwVelocity, &Zero, &boxSize,
                           20.0f);
    for (const ArenaBox& box : Arena)
    {
        physics->CreateBoxBody(box.name, false, &box.centre, &Identity, nullptr, nullptr, &box.size,
                               20.0f);
    }

    float peak = start.y;
    Vector3 position = start;
    // steps counts from 1 and is updated before Step, so a query during step n records n. The loop
    // runs 1200 frames, which is 20 s.
    for (state->steps = 1; state->steps <= 20 * 60; ++state->steps)
    {
        physics->Step(Frame);
        physics->GetBodyPosition("Object", &position);
        peak = std::max(peak, position.y);
        // Checked after every frame, so a box that passes through a wall or the floor for even one
        // step fails at that step.
        ASSERT_LT(std::fabs(position.x), 25.0f) << "left the arena at step " << state->steps;
        ASSERT_LT(std::fabs(position.z), 25.0f) << "left the arena at step " << state->steps;
        ASSERT_GT(position.y, 0.0f) << "fell through the floor at step " << state->steps;
    }

    EXPECT_NEAR(peak, 22.0f, 0.5f);
    ASSERT_TRUE(state->touched);
    // The query comes in the collision pass, before that step's own time has passed.
    const float touchTime = (state->touchStep - 1) * Frame;
    // For example, a first touch in step 247 gives 246 / 60 = 4.1 s.
    EXPECT_NEAR(touchTime, 4.1f, 0.1f);
    EXPECT_GE(state->touchPosition.x, 10.5f) << state->touchPosition;
    EXPECT_LE(state->touchPosition.x, 10.8f) << state->touchPosition;

    Vector3 linear, angular;
    physics->GetBodyLinearVelocity("Object", &linear);
    physics->GetBodyAngularVelocity("Object", &angular);
    EXPECT_LT(Length(linear), 0.05f) << linear;
    EXPECT_LT(Length(angular), 0.05f) << angular;
    EXPECT_LT(position.y, 1.1f) << "lies on the floor: " << position;
    // The run itself logs nothing.
    EXPECT_EQ(log.Lines(),
              std::vector<std::string>{"Debug:   System - State Registered ThrowState"});
}

// Each test gets its own ODEPhysics reporting to a RecordingHandler. Members are destroyed in
// reverse order, so physics goes first while handler and system still exist, and log goes last so
// it still catches messages from teardown.
class StepTest : public ::testing::Test
{
protected:
    StepTest() : physics(new ODEPhysics(&system))
    {
        physics->SetEventHandler(&handler);
        // Drops what constructing the object recorded, including its world and space, so each
        // test's spy starts empty.
        odeSpy.Clear();
    }

    // Velocity defaults to rest and spin is always zero. Every value is passed by pointer to these
    // local copies.
    void AddBox(const std::string& name, bool dynamic, Vector3 position, Vector3 size,
                Vector3 velocity = Zero, Quaternion orientation = Identity, float mass = 20.0f)
    {
        physics->CreateBoxBody(name, dynamic, &position, &orientation, &velocity, &Zero, &size,
                               mass);
    }
    void AddSphere(const std::string& name, bool dynamic, Vector3 position, float radius,
                   Vector3 velocity = Zero, float mass = 10.0f)
    {
        physics->CreateSphereBody(name, dynamic, &position, &Identity, &velocity, &Zero, radius,
                                  mass);
    }
    // A 50 x 5 x 50 slab whose top is at y = 0, so a box one unit high rests with its centre at
    // 0.5.
    void AddGround() { AddBox("Ground", false, {0, -2.5f, 0}, {50, 5, 50}); }
    Vector3 Position(const std::string& name)
    {
        Vector3 out = Zero;
        physics->GetBodyPosition(name, &out);
        return out;
    }
    Vector3 Linear(const std::string& name)
    {
        Vector3 out = Zero;
        physics->GetBodyLinearVelocity(name, &out);
        return out;
    }
    Vector3 Angular(const std::string& name)
    {
        Vector3 out = Zero;
        physics->GetBodyAngularVelocity(name, &out);
        return out;
    }
    // Rounds to whole frames: 1.0 s gives 60 steps, 0.5 s gives 30 and 2.0 s gives 120.
    void Run(float seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i)
        {
            physics->Step(Frame);
        }
    }

    LogCapture log;
    System system;
    RecordingHandler handler;
    std::unique_ptr<ODEPhysics> physics;
};

// A box lying on a face, on the floor or turned on a pedestal of its own size, where the two
// squares overlap in an octagon of eight corner points. Either is the only pair.
struct RestingCase
{
    const char* what;
    Vector3 size;
    Quaternion orientation;
    bool onPedestal;
};

TEST_F(StepTest, ABoxRestingFaceDownGetsAtMostFourContactsThatLastOneStep)
{
    // turn and keep are the sin and cos of pi/8, the half-angle of a 45-degree turn about y. That
    // sets the unit box diagonally on the unit pedestal, so their faces overlap in the octagon.
    const float turn = std::sin(3.14159265f / 8.0f), keep = std::cos(3.14159265f / 8.0f);
    const std::vector<RestingCase> cases = {
        // clang-format off
        //  what                    size        orientation             onPedestal
        {"on the floor",            {2, 1, 1},  {0, 0, 0, 1},           false},
        {"turned on a pedestal",    {1, 1, 1},  {0, turn, 0, keep},     true},
        // clang-format on
    };
    for (const RestingCase& c : cases)
    {
        // Each row starts from an empty world in the same object, so bodies from the other row add
        // no contacts.
        physics->DestroyWorld();
        physics->CreateWorld();
        float rest = 0.5f;
        if (c.onPedestal)
        {
            // The pedestal's top is at 1, so the unit box rests with its centre at 1.5.
            AddBox("Pedestal", false, {0, 0.5f, 0}, {1, 1, 1});
            rest = 1.5f;
        }
        else
        {
            AddGround();
        }
        AddBox("Object", true, {0, rest, 0}, c.size, Zero, c.orientation);
        int mostContacts = 0;
        for (int i = 0; i < 60; ++i)
        {
            // Cleared before every step, so the counts and the call order cover that step alone.
            odeSpy.Clear();
            physics->Step(Frame);
            const int contacts = odeSpy.Count("contact");
            ASSERT_LE(contacts, 4) << c.what << ", step " << i;
            mostContacts = std::max(mostContacts, contacts);

            // One pass, one solver step of the given size, then the group emptied.
            std::vector<std::string> expected = {"collide"};
            // Each contact is created and attached before the next one. So n contacts give
            // collide, then n contact-attach pairs, then one quickstep and one empty.
            for (int n = 0; n < contacts; ++n)
            {
                expected.push_back("contact");
                expected.push_back("attach");
            }
            expected.push_back("quickstep");
            expected.push_back("empty");
            ASSERT_EQ(odeSpy.calls, expected) << c.what << ", step " << i;
            // The step size reaches ODE unchanged, widened from float to double.
            ASSERT_EQ(odeSpy.stepSizes, std::vector<double>{Frame});

            // Each joint holds the box to the fixed environment, during the solve and no longer.
            for (const OdeSpy::Attachment& attachment : odeSpy.attachments)
            {
                // The environment here is static, so one side of every attachment is null and the
                // other side must be the box.
                const dBodyID box =
                    attachment.first != nullptr ? attachment.first : attachment.second;
                ASSERT_NE(box, nullptr);
                EXPECT_TRUE(attachment.first == nullptr || attachment.second == nullptr);
                // Read after the step, once the group has been emptied: a joint still on the box
                // would mean contacts outlive their step.
                EXPECT_EQ(dBodyGetNumJoints(box), 0) << c.what << ", step " << i;
            }
            for (int joints : odeSpy.jointsAtSolve)
            {
                // Recorded just before the solve, when every contact of this step is on the box;
                // for example, four contacts give four joints.
                EXPECT_EQ(joints, contacts) << c.what << ", step " << i;
            }
        }
        // Both rows must reach four on some step, including the octagon with its eight corners, so
        // the cap is actually met.
        EXPECT_EQ(mostContacts, 4) << c.what;
        EXPECT_NEAR(Position("Object").y, rest, 0.01f) << c.what << ": " << Position("Object");
        EXPECT_LT(Length(Linear("Object")), 0.01f) << c.what << ": " << Linear("Object");
    }
}

TEST_F(StepTest, EveryContactHasTheSameSurface)
{
    AddGround();
    AddBox("Object", true, {0, 0.5f, 0}, {2, 1, 1});
    AddSphere("Sphere", true, {5, 0.5f, 0}, 0.5f);
    // One step is enough, because the box and the ball both already touch the floor.
    physics->Step(Frame);
    ASSERT_FALSE(odeSpy.contacts.empty());
    for (const dContact& contact : odeSpy.contacts)
    {
        // Every contact must carry these constants, whichever pair made it.
        EXPECT_EQ(contact.surface.mode, dContactBounce | dContactSoftCFM);
        EXPECT_EQ(contact.surface.mu, dInfinity);
        EXPECT_EQ(contact.surface.mu2, 1.0);
        EXPECT_EQ(contact.surface.bounce, 0.01);
        EXPECT_EQ(contact.surface.bounce_vel, 0.01);
        EXPECT_EQ(contact.surface.soft_cfm, 0.001);
    }
}

// Two bodies meet head on; the handler's answer decides whether they touch.
struct PassCase
{
    const char* what;
    bool answer;
    bool sphereOnGround; // else two spheres in the air
    bool passes;
};

TEST_F(StepTest, AHandlerAnsweringFalseLetsBodiesPassThroughEachOther)
{
    const std::vector<PassCase> cases = {
        // clang-format off
        //  what                       answer  sphereOnGround  passes
        {"two balls, allowed",         true,   false,          false},
        {"two balls, refused",         false,  false,          true},
        {"ball on the floor, allowed", true,   true,           false},
        {"ball on the floor, refused", false,  true,           true},
        // clang-format on
    };
    for (const PassCase& c : cases)
    {
        physics->DestroyWorld();
        physics->CreateWorld();
        // Replaced in each row so that earlier queries and answers do not carry over.
        handler = RecordingHandler();
        handler.answer = c.answer;
        bool passed = false;
        if (c.sphereOnGround)
        {
            AddGround();
            AddSphere("Sphere", true, {0, 2, 0}, 0.5f);
            Run(2.0f);
            // The floor's bottom face is at -5, so a ball below -5 has gone through it.
            passed = Position("Sphere").y < -5.0f;
        }
        else
        {
            AddSphere("Left", true, {-2, 10, 0}, 0.5f, {5, 0, 0});
            AddSphere("Right", true, {2, 10, 0}, 0.5f, {-5, 0, 0});
            Run(1.0f);
            // The balls start 4 apart and close at 10 per second, so they would meet after 0.4 s.
            // After 1 s, Left is to the right of Right only if they passed through each other.
            passed = Position("Left").x > Position("Right").x;
        }
        EXPECT_EQ(passed, c.passes) << c.what;
        // The answer decides only the contact; the pair is offered either way.
        EXPECT_FALSE(handler.queries.empty()) << c.what << ": the pair is still offered";
    }
}

TEST_F(StepTest, TwoStaticBodiesAreOfferedAndTheirContactsMoveNothing)
{
    // Wall_3 spans x from 25 to 30 and Wall_1 spans z from 25 to 30, so they touch only along the
    // edge at x = 25, z = 25. The block spans x from 25 to 27 and z from -1 to 1, so it sits
    // inside Wall_3 and 24 away from Wall_1.
    AddBox("Wall_3", false, {27.5f, 25, 0}, {5, 50, 50});
    AddBox("Wall_1", false, {0, 25, 27.5f}, {50, 50, 5});
    AddBox("Block", false, {26, 1, 0}, {2, 2, 2}); // sunk into Wall_3
    physics->Step(Frame);
    EXPECT_TRUE(handler.Asked("Wall_3", "Wall_1")) << "boxes that meet along an edge";
    EXPECT_TRUE(handler.Asked("Wall_3", "Block"));
    EXPECT_FALSE(handler.Asked("Wall_1", "Block"));
    ASSERT_GT(odeSpy.Count("contact"), 0);
    // Static bodies have no ODE body, so both sides of every attachment are null.
    for (const OdeSpy::Attachment& attachment : odeSpy.attachments)
    {
        EXPECT_EQ(attachment.first, nullptr);
        EXPECT_EQ(attachment.second, nullptr);
    }
    Run(1.0f);
    // Exact equality: contacts between static bodies must not move them by any amount.
    EXPECT_EQ(Position("Block"), (Vector3{26, 1, 0}));
    EXPECT_EQ(Position("Wall_3"), (Vector3{27.5f, 25, 0}));
}

TEST_F(StepTest, APairWhoseBoundsMeetButShapesDoNotIsOfferedAndGetsNoContact)
{
    AddBox("Block", false, {0, 0, 0}, {2, 2, 2});
    // The ball's bounds overlap the block's corner edge, the ball itself stays 0.07 away.
    AddSphere("Ball", false, {1.4f, 1.4f, 0}, 0.5f);
    // The block's corner edge is the line x = 1, y = 1. The ball's centre is sqrt(0.4^2 + 0.4^2),
    // about 0.57, from that edge, 0.07 more than its radius, while its bounds reach down to 0.9.
    physics->Step(Frame);
    EXPECT_EQ(handler.queries.size(), 1u);
    EXPECT_TRUE(handler.Asked("Block", "Ball"));
    EXPECT_EQ(odeSpy.Count("contact"), 0);
}

// A step size that must not reach ODE, and what it says: the paused frame clock's 0 comes every
// frame and is silent, as are the other sizes that are not positive.
struct RefusedStepCase
{
    float size;
    bool warned; // "ODEPhysics - Step - Invalid step size"
};

TEST_F(StepTest, AStepNotPositiveOrTooLongAdvancesNothingAndAsksNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative zero, negatives, NaN and -inf are refused silently. Anything above
    // MaxStepSize, from the next float up to infinity, is refused with a warning.
    const RefusedStepCase cases[] = {
        // clang-format off
        // size                                     warned
        {0.0f,                                      false},
        {-0.0f,                                     false},
        {-1.0f,                                     false},
        {-Frame,                                    false},
        {std::numeric_limits<float>::quiet_NaN(),   false},
        {-inf,                                      false},
        {std::nextafter(ODEPhysics::MaxStepSize, inf), true},
        {1e9f,                                      true},
        {inf,                                       true},
        // clang-format on
    };
    AddGround();
    // A thrown box, a resting box and a moving ball, so any step that got through would change
    // some position or velocity.
    AddBox("Object", true, {-10, 2, 0}, {2, 1, 1}, {5, 20, 0});
    AddBox("Resting", true, {0, 0.5f, 0}, {2, 1, 1});
    AddSphere("Sphere", true, {0, 1, -20}, 0.5f, {0, 0, 20});
    const char* const names[] = {"Ground", "Object", "Resting", "Sphere"};
    for (const RefusedStepCase& c : cases)
    {
        // Twelve vectors, the position, linear velocity and angular velocity of each of the four
        // bodies, compared exactly after the step.
        std::vector<Vector3> before;
        for (const char* name : names)
        {
            before.insert(before.end(), {Position(name), Linear(name), Angular(name)});
        }
        // Cleared per row so that the spy and the handler show only what this refused step did.
        odeSpy.Clear();
        handler.queries.clear();
        physics->Step(c.size);
        EXPECT_TRUE(odeSpy.calls.empty()) << "step " << c.size;
        EXPECT_TRUE(handler.queries.empty()) << "step " << c.size;
        std::vector<Vector3> after;
        for (const char* name : names)
        {
            after.insert(after.end(), {Position(name), Linear(name), Angular(name)});
        }
        EXPECT_EQ(after, before) << "step " << c.size;
        const std::vector<std::string> expected =
            c.warned ? std::vector<std::string>{"Warning: ODEPhysics - Step - Invalid step size"}
                     : std::vector<std::string>{};
        EXPECT_EQ(log.Take(), expected) << "step " << c.size;
    }
    // A proper step still runs afterwards.
    physics->Step(Frame);
    // After all the refusals, a normal step still reaches ODE once, offers the resting pair and
    // moves the ball along its +20 z velocity.
    EXPECT_EQ(odeSpy.Count("quickstep"), 1);
    EXPECT_TRUE(handler.Asked("Ground", "Resting"));
    EXPECT_GT(Position("Sphere").z, -20.0f);
}

TEST_F(StepTest, TheGivenMassIsTheBodysWholeMass)
{
    // A ball of mass 10 hits a free box of mass 20 head on, both in the air: the momentum along
    // x stays 10 * 10. Density 100 alone would make the box 200 and the ball about 52.
    AddSphere("Sphere", true, {-3, 10, 0}, 0.5f, {10, 0, 0}, 10.0f);
    AddBox("Object", true, {0, 10, 0}, {2, 1, 1}, Zero, Identity, 20.0f);
    Run(0.5f);
    const float ball = Linear("Sphere").x, box = Linear("Object").x;
    // The ball's front starts at -2.5 and the box's face is at -1. At 10 per second they meet
    // after about 0.15 s, well within the 0.5 s run.
    ASSERT_GT(box, 0.5f) << "the ball has hit the box";
    EXPECT_NEAR(10.0f * ball + 20.0f * box, 100.0f, 1.0f) << "ball " << ball << ", box " << box;
}

TEST_F(StepTest, TheOrientationReachesOdeInItsOwnOrder)
{
    // Turned a quarter about z, the (2, 1, 1) box stands on its end, its centre 1 above the floor.
    const float h = std::sqrt(0.5f);
    const Quaternion standing = {0, 0, h, h};
    AddGround();
    AddBox("Object", true, {0, 1.0f, 0}, {2, 1, 1}, Zero, standing);
    Run(1.0f);
    // A box lying flat would rest at 0.5; a centre at 1, half the box's length of 2, shows it
    // stayed on its end.
    EXPECT_NEAR(Position("Object").y, 1.0f, 0.01f) << Position("Object");
    Quaternion orientation;
    physics->GetBodyOrientation("Object", &orientation);
    // Absolute values are compared because q and -q stand for the same turn.
    EXPECT_NEAR(std::fabs(orientation.z), h, 1e-3f) << orientation;
    EXPECT_NEAR(std::fabs(orientation.w), h, 1e-3f) << orientation;
}

TEST_F(StepTest, ABallBarelyReboundsAndRollsWithoutSliding)
{
    AddGround();
    AddSphere("Sphere", true, {0, 3, 0}, 0.5f);
    float rebound = 0.0f;
    bool landed = false;
    for (int i = 0; i < 120; ++i)
    {
        physics->Step(Frame);
        const float y = Position("Sphere").y;
        // Once the ball has come within 0.02 of its resting height of 0.5, its highest point above
        // rest from then on counts as the rebound.
        landed = landed || y < 0.52f;
        if (landed)
        {
            rebound = std::max(rebound, y - 0.5f);
        }
    }
    ASSERT_TRUE(landed);
    EXPECT_LT(rebound, 0.02f);

    // Pushed, it rolls instead of sliding along.
    const Vector3 push = {2, 0, 0};
    physics->SetBodyLinearVelocity("Sphere", &push);
    Run(0.5f);
    const float speed = Linear("Sphere").x, spin = Angular("Sphere").z;
    // Rolling at a speed of 2 needs a spin of -4 about z. So speed + 0.5 * spin is near 0 only
    // once friction has turned the sliding into rolling.
    EXPECT_GT(speed, 1.0f);
    // Where it touches it stands still: v + w x r = 0 with r = (0, -0.5, 0).
    EXPECT_NEAR(speed + 0.5f * spin, 0.0f, 0.1f) << "speed " << speed << ", spin " << spin;
}

// An object of its own holding a floor and a box resting on it, under the given names.
struct RestingPair
{
    // Each pair owns its own ODEPhysics and handler but shares the System. The floor is static,
    // with null velocities and mass 0.
    RestingPair(System* system, const std::string& floor, const std::string& box)
        : physics(new ODEPhysics(system)), box(box)
    {
        physics->SetEventHandler(&handler);
        const Vector3 floorCentre = {0, -2.5f, 0}, floorSize = {50, 5, 50};
        const Vector3 boxCentre = {0, 0.5f, 0}, boxSize = {2, 1, 1};
        physics->CreateBoxBody(floor, false, &floorCentre, &Identity, nullptr, nullptr, &floorSize,
                               0);
        physics->CreateBoxBody(box, true, &boxCentre, &Identity, &Zero, &Zero, &boxSize, 20.0f);
    }
    float BoxHeight()
    {
        Vector3 position = Zero;
        physics->GetBodyPosition(box, &position);
        return position.y;
    }

    RecordingHandler handler;
    std::unique_ptr<ODEPhysics> physics;
    std::string box;
};

TEST(TwoObjects, TheObjectSteppedAnswersItsOwnQueriesAlsoAfterTheOtherIsGone)
{
    LogCapture log;
    System system;
    RestingPair first(&system, "Ground", "Object");
    auto second = std::make_unique<RestingPair>(&system, "Floor", "Crate");
    // s_instance follows the newest object, which is why stepping the older one checks that
    // queries still reach the stepped object's own handler.
    ASSERT_EQ(ODEPhysics::s_instance, second->physics.get()) << "the newest object";

    first.physics->Step(Frame);
    EXPECT_EQ(first.handler.queries.size(), 1u);
    EXPECT_TRUE(first.handler.Asked("Ground", "Object"));
    EXPECT_TRUE(second->handler.queries.empty());

    second->physics->Step(Frame);
    EXPECT_EQ(first.handler.queries.size(), 1u);
    EXPECT_EQ(second->handler.queries.size(), 1u);
    EXPECT_TRUE(second->handler.Asked("Floor", "Crate"));

    // Destroying the newer object must leave the older one working. Its single pair is offered
    // once per step, 60 times over 60 steps.
    second.reset();
    first.handler.queries.clear();
    for (int i = 0; i < 60; ++i)
    {
        first.physics->Step(Frame);
    }
    EXPECT_EQ(first.handler.queries.size(), 60u);
    // The contacts went to the right world: the box still lies on its floor.
    EXPECT_NEAR(first.BoxHeight(), 0.5f, 0.01f);
    // Neither object logs anything, including when the second one is destroyed.
    EXPECT_TRUE(log.Lines().empty());
}

struct NoHandlerCase
{
    const char* what;
    bool noSystem; // else the handler is set to null after construction
};

TEST(NoHandler, EveryPairCollidesAndADroppedBoxLandsOnTheFloor)
{
    // Whether the handler is set to null or never given through a System, every pair collides. So
    // the box dropped from 3 lands at 0.5 within 120 steps, and nothing is logged.
    const std::vector<NoHandlerCase> cases = {
        // clang-format off
        //  what                    noSystem
        {"handler set to null",     false},
        {"built without a System",  true},
        // clang-format on
    };
    for (const NoHandlerCase& c : cases)
    {
        LogCapture log;
        System system;
        // Built on the stack for each row, with a null System when noSystem is set.
        ODEPhysics physics(c.noSystem ? nullptr : &system);
        if (!c.noSystem)
        {
            physics.SetEventHandler(nullptr);
        }
        const Vector3 floorCentre = {0, -2.5f, 0}, floorSize = {50, 5, 50};
        const Vector3 drop = {0, 3, 0}, boxSize = {2, 1, 1};
        physics.CreateBoxBody("Ground", false, &floorCentre, &Identity, nullptr, nullptr,
                              &floorSize, 0);
        physics.CreateBoxBody("Object", true, &drop, &Identity, &Zero, &Zero, &boxSize, 20.0f);
        for (int i = 0; i < 120; ++i)
        {
            physics.Step(Frame);
        }
        Vector3 position = Zero;
        physics.GetBodyPosition("Object", &position);
        EXPECT_NEAR(position.y, 0.5f, 0.01f) << c.what << ": " << position;
        EXPECT_TRUE(log.Lines().empty()) << c.what;
    }
}

// One call made from inside the query of the only pair, the box resting on the floor.
struct InsideQueryCase
{
    const char* what;
    std::function<void(IPhysics&)> call;
    const char* message; // null for a call that is allowed there
    std::function<bool()> tookEffect;
};

TEST_F(StepTest, CallsThatChangeTheSpaceAreRefusedInsideTheQueryAndWorkAfterIt)
{
    const Vector3 place = {3, 5, 0}, size = {1, 1, 1}, up = {0, 10, 0}, spin = {0, 4, 0};
    const float h = std::sqrt(0.5f);
    const Quaternion standing = {0, 0, h, h};
    // True when the getter logs nothing for the name. It also empties the log, so it must not be
    // called where those lines are still needed.
    auto exists = [&](const std::string& name)
    {
        Vector3 out;
        physics->GetBodyPosition(name, &out);
        return log.Take().empty();
    };
    auto orientation = [&]()
    {
        Quaternion out = Identity;
        physics->GetBodyOrientation("Object", &out);
        return out;
    };
    const std::vector<InsideQueryCase> cases = {
        // clang-format off
        {"create a box",      [&](IPhysics& p) { p.CreateBoxBody("New", true, &place, &Identity, &Zero, &Zero, &size, 1.0f); },
                              "ODEPhysics - CreateBoxBody - Not allowed during a step",      [&] { return exists("New"); }},
        {"create a sphere",   [&](IPhysics& p) { p.CreateSphereBody("New", false, &place, &Identity, nullptr, nullptr, 0.5f, 0); },
                              "ODEPhysics - CreateSphereBody - Not allowed during a step",   [&] { return exists("New"); }},
        {"destroy the box",   [&](IPhysics& p) { p.DestroyBody("Object"); },
                              "ODEPhysics - DestroyBody - Not allowed during a step",        [&] { return !exists("Object"); }},
        {"move the box",      [&](IPhysics& p) { p.SetBodyPosition("Object", &place); },
                              "ODEPhysics - SetBodyPosition - Not allowed during a step",    [&] { return Position("Object") == place; }},
        {"turn the box",      [&](IPhysics& p) { p.SetBodyOrientation("Object", &standing); },
                              "ODEPhysics - SetBodyOrientation - Not allowed during a step", [&] { return std::fabs(orientation().z - h) < 1e-6f; }},
        {"destroy the world", [&](IPhysics& p) { p.DestroyWorld(); },
                              "ODEPhysics - DestroyWorld - Not allowed during a step",       [&] { return !exists("Ground"); }},
        {"step again",        [&](IPhysics& p) { p.Step(Frame); },
                              "ODEPhysics - Step - Not allowed during a step",               [&] { return odeSpy.Count("quickstep") == 1; }},
        {"push the box",      [&](IPhysics& p) { p.SetBodyLinearVelocity("Object", &up); },
                              nullptr,                                                       [&] { return Linear("Object") == up; }},
        {"spin the box",      [&](IPhysics& p) { p.SetBodyAngularVelocity("Object", &spin); },
                              nullptr,                                                       [&] { return Angular("Object") == spin; }},
        // clang-format on
    };
    for (const InsideQueryCase& c : cases)
    {
        // A fresh object for each row, so a call made in the previous row leaves nothing behind.
        physics.reset(new ODEPhysics(&system));
        physics->SetEventHandler(&handler);
        log.Take(); // the previous row's object, its world destroyed, says so as it goes
        // Taken now because the new object was built before reset destroyed the old one, so the
        // newest hash space is its own. The Clear before the step below empties spaces too.
        const dSpaceID space = odeSpy.spaces.back();
        AddGround();
        AddBox("Object", true, {0, 0.5f, 0}, {2, 1, 1});
        int calls = 0;
        handler = RecordingHandler();
        // The only pair is the box on the floor, so the row's call runs once, from inside that
        // query, and the pair still collides.
        handler.decide = [&](const std::string&, const std::string&)
        {
            ++calls;
            c.call(*physics);
            return true;
        };
        odeSpy.Clear();
        physics->Step(Frame);
        EXPECT_EQ(calls, 1) << c.what;
        const std::vector<std::string> expected =
            c.message ? std::vector<std::string>{"Warning: " + std::string(c.message)}
                      : std::vector<std::string>{};
        EXPECT_EQ(log.Take(), expected) << "case: " << c.what;
        // The step ran to its end: one pass with its contacts, one solver step, the group emptied.
        EXPECT_EQ(odeSpy.Count("collide"), 1) << c.what;
        EXPECT_GT(odeSpy.Count("contact"), 0) << c.what;
        EXPECT_EQ(odeSpy.Count("quickstep"), 1) << c.what;
        EXPECT_EQ(odeSpy.Count("empty"), 1) << c.what;
        // The space still holds just the floor and the box, so a refused create or destroy changed
        // nothing.
        EXPECT_EQ(dSpaceGetNumGeoms(space), 2) << c.what;
        // A refused row must also leave the box resting at 0.5 and unturned. Allowed rows are
        // checked only through tookEffect after the step.
        if (c.message != nullptr)
        {
            EXPECT_TRUE(exists("Ground") && exists("Object")) << c.what;
            EXPECT_NEAR(Position("Object").y, 0.5f, 0.01f) << c.what << ": " << Position("Object");
            EXPECT_GT(orientation().w, 1.0f - 1e-6f) << c.what << ": " << orientation();
        }

        // Without decide, the handler answers true again. The same call outside a step must log
        // nothing and take effect; for the step row, that is a single quickstep after the spy was
        // cleared.
        handler.decide = nullptr;
        odeSpy.Clear();
        c.call(*physics);
        EXPECT_TRUE(log.Take().empty()) << c.what << ", outside the step";
        EXPECT_TRUE(c.tookEffect()) << c.what << ", outside the step";
    }
}

} // namespace
